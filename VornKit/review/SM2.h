#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "VornKit/model/ReviewRating.h"
#include "platform/foundation/Date.h"

namespace vorn {

// The result of one SM-2 step.
struct SM2NextState {
  double easeFactor;
  std::int64_t intervalDays;  // 0 after again
  std::int64_t repetitions;   // ratings other than again since the last again
  platform::Date dueAt;

  SM2NextState(double easeFactor, std::int64_t intervalDays, std::int64_t repetitions,
               platform::Date dueAt)
      : easeFactor(easeFactor),
        intervalDays(intervalDays),
        repetitions(repetitions),
        dueAt(dueAt) {}

  friend bool operator==(const SM2NextState&, const SM2NextState&) = default;
};

// The classic SM-2 spaced-repetition step over plain values.
struct SM2 {
  SM2() = delete;

  static constexpr double minEaseFactor = 1.3;      // floor after again and hard
  static constexpr double defaultEaseFactor = 2.5;  // a new card's ease; the step does not read it
  static constexpr std::int64_t firstIntervalGood = 1;
  static constexpr std::int64_t secondIntervalGood = 6;
  static constexpr std::int64_t firstIntervalEasy = 4;

  // The card's state after `rating` at `now`. The due moment is `now` plus the new interval in
  // calendar days of the Gregorian calendar of the current time zone (the wall-clock time stays
  // across daylight-saving changes), or `now` when the calendar gives no date. Pure apart from
  // reading the current time zone; callable from any thread. Inputs no real history produces
  // (a non-finite ease, a product beyond 64 bits, the largest repetition count) saturate.
  static SM2NextState nextState(double easeFactor, std::int64_t intervalDays,
                                std::int64_t repetitions, ReviewRating rating, platform::Date now);
};

}  // namespace vorn

template <>
struct std::hash<vorn::SM2NextState> {
  std::size_t operator()(const vorn::SM2NextState& s) const noexcept;
};
