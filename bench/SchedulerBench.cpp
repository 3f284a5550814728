#include <benchmark/benchmark.h>

#include "VornKit/review/ReviewScheduler.h"
#include "VornKit/review/SM2.h"
#include "platform/foundation/Calendar.h"

namespace {

using platform::Date;
using vorn::ReviewRating;
using vorn::ReviewScheduler;

const Date now = Date::fromUnixTime(1714550400);

vorn::WordProgress reviewedRow() {
  vorn::WordProgress row;
  row.easeFactor = 2.5;
  row.intervalDays = 10;
  row.repetitions = 4;
  row.stability = 10;
  row.difficulty = 5.282434422319005;
  row.lastReviewedAt = now - 10 * 86400.0;
  row.fsrsState = vorn::FSRSCardState::review;
  return row;
}

// Both steps run in a zone with daylight saving, so the due-date arithmetic takes its real path.
void BM_FsrsStep(benchmark::State& state) {
  const platform::ScopedCurrentTimeZone zone("Europe/Berlin");
  const vorn::WordProgress row = reviewedRow();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReviewScheduler::fsrsNext(row, ReviewRating::good, now));
  }
}
BENCHMARK(BM_FsrsStep);

void BM_Sm2Step(benchmark::State& state) {
  const platform::ScopedCurrentTimeZone zone("Europe/Berlin");
  double ease = 2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ease);
    benchmark::DoNotOptimize(vorn::SM2::nextState(ease, 10, 4, ReviewRating::good, now));
  }
}
BENCHMARK(BM_Sm2Step);

}  // namespace
