#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// The review-day streak: the run of consecutive calendar days with at least one review that
// ends today, when today has reviews and nothing is left due, or else yesterday. Days are those
// of `calendar` (its time zone); a date the zone never had (Pacific/Apia's 2011-12-30) is passed
// over, as no review day was missed on it. `now` is the only clock. Pure; any thread.
struct StreakCalculator {
  StreakCalculator() = delete;

  static std::int64_t compute(const std::vector<platform::Date>& reviewDates, bool dueClearedToday,
                              platform::Date now, const platform::Calendar& calendar);

  // The same count over review days already reduced to their starts of day: `isReviewDay` is
  // asked about starts of day only.
  static std::int64_t compute(const std::function<bool(platform::Date)>& isReviewDay,
                              bool dueClearedToday, platform::Date now,
                              const platform::Calendar& calendar);
};

}  // namespace vorn
