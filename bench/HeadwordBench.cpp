// headwordMatchRanges over 5000 example sentences: the work of building fill-in-the-blank cards
// for a large word list. Target: under 20 ms for the whole set.

#include "VornKit/model/HeadwordMatch.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// 1000 headwords with five sentences each, so that words come and go as in a real review queue:
// more words than a thread keeps compiled, every word meets its sentences in a row.
std::vector<std::pair<std::string, std::string>> exampleSentences() {
  std::mt19937 random(42);
  const std::string consonants = "bcdfghklmnprstvw";
  const std::string vowels = "aeiou";
  const char* endings[] = {"", "s", "ed", "ing", "es"};
  const char* openings[] = {"Yesterday the old teacher", "My sister never", "They will", "Nobody in the village",
                            "\xE2\x80\x9CI think we should\xE2\x80\x9D, she said, and"};
  const char* closings[] = {"near the quiet river before dinner.", "every morning without fail!",
                            "because the weather was terrible.", "while the children watched \xF0\x9F\x98\x80.",
                            "and nobody asked why."};
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int w = 0; w < 1000; ++w) {
    std::string word;
    const int syllables = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < syllables; ++s) {
      word += consonants[random() % consonants.size()];
      word += vowels[random() % vowels.size()];
    }
    word += consonants[random() % consonants.size()];
    for (int e = 0; e < 5; ++e) {
      // Four sentences in five hold a form of the word; the fifth holds only a look-alike.
      const std::string form = e == 4 ? "re" + word + "x" : word + endings[random() % 5];
      pairs.emplace_back(word, std::string(openings[random() % 5]) + " " + form + " " + closings[random() % 5]);
    }
  }
  return pairs;
}

void BM_HeadwordMatchRanges5000Sentences(benchmark::State& state) {
  const auto pairs = exampleSentences();
  std::size_t found = 0;
  for (auto _ : state) {
    for (const auto& [word, sentence] : pairs) found += vorn::headwordMatchRanges(sentence, word).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["sentences"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_HeadwordMatchRanges5000Sentences)->Unit(benchmark::kMillisecond);

// One compiled matcher per word, held by the caller across its sentences.
void BM_HeadwordMatcher5000Sentences(benchmark::State& state) {
  const auto pairs = exampleSentences();
  std::size_t found = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pairs.size(); i += 5) {
      const vorn::HeadwordMatcher matcher(pairs[i].first);
      for (std::size_t j = i; j < i + 5; ++j) found += matcher.ranges(pairs[j].second).size();
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HeadwordMatcher5000Sentences)->Unit(benchmark::kMillisecond);

}  // namespace
