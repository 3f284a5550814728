// Decoding and encoding a list of 5000 fully enriched words (about 5 MB of JSON), the size of a
// full word list read from the backend or kept in the offline snapshot.

#include "VornKit/model/Word.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using platform::json::DateForm;

vorn::Word enrichedWord(int index) {
  const std::string n = std::to_string(index);
  vorn::Word word;
  word.id = platform::Uuid::random();
  word.userId = platform::Uuid::random();
  word.text = "postpone" + n;
  word.rawText = "Postpone" + n;
  word.originalSentence = "We had to postpone the meeting until next week.";
  word.sourceUrl = "https://example.org/articles/" + n;
  word.sourceApp = "Browser";
  word.gist = "推迟，延期";
  word.ipaUk = "/pəˈspəʊn/";
  word.ipaUs = "/poʊstˈpoʊn/";
  word.audioUrl = "audio/words/" + n + ".mp3";
  for (int i = 0; i < 2; ++i) {
    word.meanings.push_back(
        {"verb", "推迟；延期；延缓", "to arrange for an event to happen later"});
  }
  for (int i = 0; i < 2; ++i) word.collocations.push_back({"postpone a decision", "推迟做决定"});
  for (int i = 0; i < 2; ++i) {
    word.exampleSentences.push_back({"The match was postponed because of rain.", "比赛因雨推迟了。",
                                     "audio/examples/" + n + "-" + std::to_string(i) + ".mp3"});
  }
  word.morphemes = {{"post", vorn::MorphemeType::prefix, "after, behind", "post"},
                    {"pon", vorn::MorphemeType::root, "put, place", "pon"},
                    {"e", vorn::MorphemeType::suffix, "(silent ending)", std::nullopt}};
  word.aiProvider = "deepseek-chat";
  word.aiGeneratedAt = platform::Date{730000000.125 + index};
  word.status = vorn::WordStatus::ready;
  word.createdAt = platform::Date{729000000.5 + index};
  word.updatedAt = platform::Date{730000001.75 + index};
  return word;
}

const std::vector<vorn::Word>& fiveThousandWords() {
  static const std::vector<vorn::Word> words = [] {
    std::vector<vorn::Word> list;
    for (int i = 0; i < 5000; ++i) list.push_back(enrichedWord(i));
    return list;
  }();
  return words;
}

void decodeWords(benchmark::State& state, DateForm form) {
  const std::string json = platform::json::encode(fiveThousandWords(), form);
  for (auto _ : state) {
    auto words = platform::json::decode<std::vector<vorn::Word>>(json, form);
    benchmark::DoNotOptimize(words.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
  state.counters["json_bytes"] = static_cast<double>(json.size());
}

void encodeWords(benchmark::State& state, DateForm form) {
  const auto& words = fiveThousandWords();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string json = platform::json::encode(words, form);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK_CAPTURE(decodeWords, backendIso8601, DateForm::iso8601)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWords, localSeconds, DateForm::secondsSince2001)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeWords, backendIso8601, DateForm::iso8601)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeWords, localSeconds, DateForm::secondsSince2001)
    ->Unit(benchmark::kMillisecond);

}  // namespace
