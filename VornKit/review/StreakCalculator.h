#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// The review-day streak: the run of consecutive calendar days with at least one review that
// ends today, when today has reviews and nothing is left due, or else yesterday. Days are those
// of `calendar` (its time zone); `now` is the only clock. Pure; any thread.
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

// The start of the day `days` calendar days from `day`. Taking the start of the day again
// matters where a clock change skips midnight: stepping a day from such a day's first moment
// (01:00) would otherwise land at 01:00 on a day that starts at 00:00, and miss it as a key.
std::optional<platform::Date> dayStepped(const platform::Calendar& calendar, platform::Date day,
                                         long long days);

}  // namespace vorn
