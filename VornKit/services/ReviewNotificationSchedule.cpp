#include "VornKit/services/ReviewNotificationSchedule.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace vorn {
namespace {

// The calendar takes int fields; a time beyond them forms no date, as any other out-of-range one.
std::optional<platform::Date> dateAt(const NotificationTime& time, platform::Date day,
                                     const platform::Calendar& calendar) {
  constexpr std::int64_t limit = std::numeric_limits<int>::max();
  if (time.hour < 0 || time.hour > limit || time.min < 0 || time.min > limit) {
    return std::nullopt;
  }
  return calendar.date(static_cast<int>(time.hour), static_cast<int>(time.min), 0, day);
}

}  // namespace

std::vector<ReviewNotificationSchedule::Slot> ReviewNotificationSchedule::aggregate(
    const std::vector<platform::Date>& dueDates, const std::vector<NotificationTime>& dailyTimes,
    platform::Date now, const platform::Calendar& calendar) {
  const std::vector<NotificationTime> times =
      dailyTimes.empty() ? std::vector{defaultFireTime} : dailyTimes;
  const std::optional<platform::Date> today = calendar.startOfDay(now);
  if (!today) {
    return {};
  }
  std::map<platform::Date, std::int64_t> countByDay;
  for (const platform::Date due : dueDates) {
    const std::optional<platform::Date> day = calendar.startOfDay(due);
    if (!day) {
      continue;  // a due date the calendar cannot place (not a number, or ages away) is no day's
    }
    ++countByDay[std::max(*day, *today)];
  }
  std::vector<Slot> slots;
  for (const auto& [day, count] : countByDay) {
    for (const NotificationTime& time : times) {
      const std::optional<platform::Date> date = dateAt(time, day, calendar);
      if (date && *date > now) {
        slots.push_back(Slot{*date, count});
      }
    }
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot& a, const Slot& b) { return a.date < b.date; });
  return slots;
}

}  // namespace vorn
