#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "VornKit/review/WordSearch.h"

namespace {

// 5000 words of 4 to 11 letters, each with a Chinese gist and two senses.
std::vector<vorn::Word> wordBook() {
  std::mt19937_64 random(11);
  const std::vector<std::string> hanzi{"放", "弃", "离", "开", "学", "习", "记",
                                       "忆", "港", "口", "运", "输", "看", "说"};
  std::vector<vorn::Word> words;
  for (int i = 0; i < 5000; ++i) {
    vorn::Word word;
    word.id = platform::Uuid::random();
    const std::size_t length = 4 + random() % 8;
    for (std::size_t c = 0; c < length; ++c) word.text += static_cast<char>('a' + random() % 26);
    std::string gist;
    for (int c = 0; c < 3; ++c) gist += hanzi[random() % hanzi.size()];
    word.gist = gist;
    for (int m = 0; m < 2; ++m) {
      std::string zh;
      for (int c = 0; c < 4; ++c) zh += hanzi[random() % hanzi.size()];
      zh += "；";
      word.meanings.push_back(vorn::Meaning{"v.", zh, "to do"});
    }
    words.push_back(word);
  }
  return words;
}

// Budget: under 1 ms per search.
void BM_SearchFiveThousandWords(benchmark::State& state, std::string query) {
  const std::vector<vorn::Word> words = wordBook();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::WordSearch::search(query, words, std::nullopt));
  }
}
BENCHMARK_CAPTURE(BM_SearchFiveThousandWords, shortQuery, std::string("ab"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFiveThousandWords, longQuery, std::string("Recieve "))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFiveThousandWords, chineseQuery, std::string("学习"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
