// headwordMatchRanges over 5000 example sentences: the work of building fill-in-the-blank cards
// for a large word list. Target: under 20 ms for the whole set.
// Then hostile captured text of 100 KB and 1 MB: a word repeated as often as it fits, and one
// letter carrying marks of alternating combining classes. Target: under 50 ms per call.

#include "VornKit/model/CapturedWordText.h"
#include "VornKit/model/HeadwordMatch.h"
#include "VornKit/model/WordFormVariants.h"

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
  const char* openings[] = {"Yesterday the old teacher", "My sister never", "They will",
                            "Nobody in the village",
                            "\xE2\x80\x9CI think we should\xE2\x80\x9D, she said, and"};
  const char* closings[] = {"near the quiet river before dinner.", "every morning without fail!",
                            "because the weather was terrible.",
                            "while the children watched \xF0\x9F\x98\x80.",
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
      pairs.emplace_back(
          word, std::string(openings[random() % 5]) + " " + form + " " + closings[random() % 5]);
    }
  }
  return pairs;
}

void BM_HeadwordMatchRanges5000Sentences(benchmark::State& state) {
  const auto pairs = exampleSentences();
  std::size_t found = 0;
  for (auto _ : state) {
    for (const auto& [word, sentence] : pairs)
      found += vorn::headwordMatchRanges(sentence, word).size();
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

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string out;
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

// "run run run ...": every word a match.
void BM_HeadwordMatchRangesRepeatedWord(benchmark::State& state) {
  const std::string text = repeated("run ", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vorn::headwordMatchRanges(text, "run"));
}
BENCHMARK(BM_HeadwordMatchRangesRepeatedWord)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_MaskHeadwordRepeatedWord(benchmark::State& state) {
  const std::string text = repeated("run ", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vorn::maskHeadword(text, "run"));
}
BENCHMARK(BM_MaskHeadwordRepeatedWord)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// "a" and then U+0316 U+0301 (combining classes 220 and 230) over and over.
std::string alternatingMarks(benchmark::State& state) {
  return "a" + repeated("\xCC\x96\xCC\x81", static_cast<std::size_t>(state.range(0)));
}

void BM_WordFormVariantsAlternatingMarks(benchmark::State& state) {
  const std::string text = alternatingMarks(state);
  for (auto _ : state) benchmark::DoNotOptimize(vorn::wordFormVariants(text));
}
BENCHMARK(BM_WordFormVariantsAlternatingMarks)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_HeadwordMatchRangesAlternatingMarks(benchmark::State& state) {
  const std::string text = alternatingMarks(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::headwordMatchRanges(text, "run"));
    benchmark::DoNotOptimize(vorn::headwordMatchRanges("a run", text));
  }
}
BENCHMARK(BM_HeadwordMatchRangesAlternatingMarks)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_CleanWordInputAlternatingMarks(benchmark::State& state) {
  const std::string text = alternatingMarks(state);
  for (auto _ : state) benchmark::DoNotOptimize(vorn::cleanWordInput(text));
}
BENCHMARK(BM_CleanWordInputAlternatingMarks)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_IsLikelyEnglishWordInputAlternatingMarks(benchmark::State& state) {
  const std::string text = alternatingMarks(state);
  for (auto _ : state) benchmark::DoNotOptimize(vorn::isLikelyEnglishWordInput(text));
}
BENCHMARK(BM_IsLikelyEnglishWordInputAlternatingMarks)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
