// The calendar calls on the review scheduler's hot path: each must stay far below the 100 ns
// that a whole scheduling step may take.
#include <benchmark/benchmark.h>

#include "platform/foundation/Calendar.h"

namespace {

using platform::Calendar;
using platform::Date;

const Calendar& newYork() {
  static const Calendar calendar = *Calendar::gregorian("America/New_York");
  return calendar;
}

void BM_AddingDays(benchmark::State& state) {
  Date date{732000000.5};
  long long days = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(newYork().addingDays(date, days));
    days = days % 400 + 7;
  }
}
BENCHMARK(BM_AddingDays);

void BM_StartOfDay(benchmark::State& state) {
  Date date{732000000.5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(newYork().startOfDay(date));
    // Walk through a year and back, so every hour and both clock changes are met.
    date = date.secondsSinceReferenceDate > 764000000.0 ? Date{732000000.5} : date + 3601.0;
  }
}
BENCHMARK(BM_StartOfDay);

void BM_IsDateInSameDay(benchmark::State& state) {
  Date date{732000000.5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(newYork().isDateInSameDay(date, date + 40000.0));
    // Walk through a year and back, so every hour and both clock changes are met.
    date = date.secondsSinceReferenceDate > 764000000.0 ? Date{732000000.5} : date + 3601.0;
  }
}
BENCHMARK(BM_IsDateInSameDay);

void BM_CopyCalendar(benchmark::State& state) {
  for (auto _ : state) {
    Calendar copy = newYork();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyCalendar);

void BM_CurrentCalendar(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Calendar::current());
}
BENCHMARK(BM_CurrentCalendar);

}  // namespace
