#include <benchmark/benchmark.h>

#include <string>

#include "VornKit/review/AnswerGrading.h"
#include "VornKit/review/DictationDiff.h"

namespace {

// A ten-letter answer one letter off its headword: the full grading path, distance included.
void BM_GradeTenLetterAnswer(benchmark::State& state) {
  const std::string input = "Acomodate\n";
  const std::string target = "accomodate";
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::evaluateDictation(input, target, 1));
  }
}
BENCHMARK(BM_GradeTenLetterAnswer);

void BM_GradeTenLetterAnswerWithAccents(benchmark::State& state) {
  const std::string input = "de\u0301ja\u0300 vu ";
  const std::string target = "d\u00E9j\u00E0 vu";
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::evaluateDictation(input, target, 1));
  }
}
BENCHMARK(BM_GradeTenLetterAnswerWithAccents);

void BM_DiffTenLetterAnswer(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::dictationDiff("acomodatte", "accomodate"));
  }
}
BENCHMARK(BM_DiffTenLetterAnswer);

}  // namespace
