#include "VornKit/review/StreakCalculator.h"

#include <unordered_set>

namespace vorn {

std::int64_t StreakCalculator::compute(const std::vector<platform::Date>& reviewDates,
                                       bool dueClearedToday, platform::Date now,
                                       const platform::Calendar& calendar) {
  std::unordered_set<platform::Date> days;
  for (platform::Date date : reviewDates) {
    if (const auto day = calendar.startOfDay(date)) days.insert(*day);
  }
  if (days.empty()) return 0;
  return compute([&days](platform::Date day) { return days.contains(day); }, dueClearedToday, now,
                 calendar);
}

std::int64_t StreakCalculator::compute(const std::function<bool(platform::Date)>& isReviewDay,
                                       bool dueClearedToday, platform::Date now,
                                       const platform::Calendar& calendar) {
  std::optional<platform::Date> cursor = calendar.startOfDay(now);
  if (!cursor) return 0;
  // An unfinished today neither counts nor breaks the run that ended yesterday.
  if (!(dueClearedToday && isReviewDay(*cursor))) {
    cursor = calendar.startOfDayAfter(*cursor, -1);
    if (!cursor) return 0;
  }
  std::int64_t count = 0;
  while (isReviewDay(*cursor)) {
    ++count;
    cursor = calendar.startOfDayAfter(*cursor, -1);
    if (!cursor) break;
  }
  return count;
}

}  // namespace vorn
