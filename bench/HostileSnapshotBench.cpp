// One picture of each family from snapshots under the store's 1 MiB that no app writes, against
// the same picture of the sample: the host command in a process of its own, as the host runs it.
// Reports the process's CPU time (user + system) and its ratio to the sample's, which should stay
// at most 3.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VornKit/widget/VornAppGroup.h"
#include "VornKit/widget/WidgetSnapshot.h"
#include "bench/HostProcess.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "testing/TemporaryDirectory.h"

namespace {

using FocusWord = vorn::WidgetSnapshot::FocusWord;

FocusWord sampleWord() {
  const std::string json = platform::readFile(std::filesystem::path(VORN_SOURCE_DIR) /
                                              "resources/sample/widget_snapshot.json");
  return *platform::json::decode<vorn::WidgetSnapshot>(json,
                                                       platform::json::DateForm::secondsSince2001)
              .focusWord;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Case {
  const char* name;
  FocusWord word;
};

std::vector<Case> cases() {
  const auto with = [](auto change) {
    FocusWord word = sampleWord();
    change(word);
    return word;
  };
  return {
      {"sample", sampleWord()},
      {"word_of_64000_marks", with([](FocusWord& w) { w.text = "e" + repeated("\u0301", 64000); })},
      {"word_of_1000000_letters", with([](FocusWord& w) { w.text = std::string(1000000, 'a'); })},
      {"pronunciation_of_32000_marks",
       with([](FocusWord& w) { w.ipaUk = "/" + repeated("\u0301", 32000) + "/"; })},
      {"pronunciation_of_900000_letters",
       with([](FocusWord& w) { w.ipaUs = std::string(900000, 'a'); })},
      {"senses_35000", with([](FocusWord& w) {
         w.senses.assign(35000, {"n", "短"});
       })},
      {"gloss_of_300000_characters", with([](FocusWord& w) { w.gloss = repeated("短", 300000); })},
      {"example_of_180000_words",
       with([](FocusWord& w) { w.examples[0].en = repeated("word ", 180000); })},
      {"word_after_340000_zero_width_spaces",
       with([](FocusWord& w) { w.text = repeated("\u200B", 340000) + w.text; })},
      {"gloss_among_340000_word_joiners_and_non_joiners", with([](FocusWord& w) {
         const std::string joiners = repeated("\u2060\u200C", 85000);
         w.gloss = joiners + w.gloss + joiners;
       })},
      {"example_between_340000_zero_width_spaces", with([](FocusWord& w) {
         w.examples[0].en = "Fame" + repeated("\u200B", 340000) + "is fleeting.";
       })},
      {"part_of_speech_of_900000_letters",
       with([](FocusWord& w) { w.senses[0].pos = std::string(900000, 'a'); })},
  };
}

// Runs the host once; the CPU seconds it took, or a negative number when it failed.
double runHost(const std::vector<std::string>& arguments) {
  rusage usage{};
  if (!bench::runHost(arguments, usage)) return -1;
  return bench::seconds(usage.ru_utime) + bench::seconds(usage.ru_stime);
}

// The CPU seconds of rendering `word` in `family` (light), the least of `runs` runs.
double renderCpu(const FocusWord& word, const std::string& family, int runs) {
  const platform::testing::TemporaryDirectory root;
  const auto container = root.path() / std::string(vorn::VornAppGroup::current);
  std::filesystem::create_directories(container);
  const vorn::WidgetSnapshot snapshot(7, 12, 5, 12, word, platform::Date{763954200});
  platform::writeFileAtomically(
      container / "widget_snapshot.json",
      platform::json::encode(snapshot, platform::json::DateForm::secondsSince2001));
  const auto arguments = bench::renderArguments(root.path(), family, "light");
  double least = -1;
  for (int i = 0; i < runs; ++i) {
    const double cpu = runHost(arguments);
    if (cpu < 0) return -1;
    if (least < 0 || cpu < least) least = cpu;
  }
  return least;
}

void BM_HostilePictureAgainstTheSample(benchmark::State& state, std::string family,
                                       FocusWord word) {
  // The least of several runs of each, so that other programs on the machine weigh less.
  constexpr int runs = 3;
  double cpu = 0, sample = 0;
  for (auto _ : state) {
    sample = renderCpu(sampleWord(), family, runs);
    cpu = renderCpu(word, family, runs);
    if (cpu < 0 || sample <= 0) {
      state.SkipWithError("the host did not render");
      break;
    }
  }
  state.counters["cpu_ms"] = cpu * 1000;
  state.counters["sample_cpu_ms"] = sample * 1000;
  state.counters["ratio"] = cpu / sample;
}

const bool registered = [] {
  for (const char* family : {"systemSmall", "systemMedium", "systemLarge", "systemExtraLarge"}) {
    for (auto& c : cases()) {
      if (std::string(c.name) == "sample") continue;
      benchmark::RegisterBenchmark((std::string(family) + "/" + c.name).c_str(),
                                   BM_HostilePictureAgainstTheSample, std::string(family), c.word)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
