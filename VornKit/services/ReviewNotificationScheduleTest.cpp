#include "VornKit/services/ReviewNotificationSchedule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;
using Slot = ReviewNotificationSchedule::Slot;

Date at(const Calendar& calendar, int month, int day, int hour, int minute = 0) {
  return *calendar.date(platform::DateComponents{2024, month, day, hour, minute, 0});
}

TEST(ReviewNotificationSchedule, CountsEachDaysDueWordsAtEveryDailyTimeThatIsStillAhead) {
  const Calendar shanghai = *Calendar::gregorian("Asia/Shanghai");
  auto on = [&](int day, int hour, int minute = 0) { return at(shanghai, 3, day, hour, minute); };
  const Date now = on(5, 13);
  // Three overdue, one earlier today, two tomorrow: today's 12:30 has passed and is not carried.
  const std::vector<Date> due{on(1, 9), on(4, 23, 59), on(2, 0), on(5, 9), on(6, 8), on(6, 22)};
  const std::vector<NotificationTime> times{{12, 30}, {21, 0}};

  struct Case {
    const char* name;
    std::vector<Date> due;
    std::vector<NotificationTime> times;
    Date now;
    std::vector<Slot> expected;
  };
  const Case cases[] = {
      {"worked example", due, times, now, {{on(5, 21), 4}, {on(6, 12, 30), 2}, {on(6, 21), 2}}},
      {"no daily times means 21:00", due, {}, now, {{on(5, 21), 4}, {on(6, 21), 2}}},
      {"no due dates", {}, times, now, {}},
      {"only overdue, after today's last time", {on(1, 9), on(4, 9)}, times, on(5, 21, 30), {}},
      {"a slot exactly at now is dropped", {on(5, 9)}, {{21, 0}}, on(5, 21), {}},
      {"a time listed twice", {on(6, 9)}, {{8, 0}, {8, 0}}, now, {{on(6, 8), 1}, {on(6, 8), 1}}},
      {"times the calendar cannot form",
       {on(6, 9)},
       {{24, 0}, {-1, 0}, {8, 60}, {1LL << 40, 0}, {9, 15}},
       now,
       {{on(6, 9, 15), 1}}},
      {"a due date that is no date",
       {Date{std::nan("")}, on(6, 9)},
       {{9, 0}},
       now,
       {{on(6, 9), 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReviewNotificationSchedule::aggregate(c.due, c.times, c.now, shanghai), c.expected)
        << c.name;
  }
}

TEST(ReviewNotificationSchedule, KeepsTheWallClockTimeAcrossClockChanges) {
  const Calendar newYork = *Calendar::gregorian("America/New_York");
  const Date spring = Date::fromUnixTime(1710054000);  // 2024-03-10 07:00Z, 03:00 EDT
  const Date autumn = Date::fromUnixTime(1730611800);  // 2024-11-03 05:30Z, the first 01:30 (EDT)
  struct Case {
    const char* name;
    int month, day;
    NotificationTime time;
    std::vector<Date> expected;
  };
  const Case cases[] = {
      // 02:30 does not exist on the spring day: the first moment after the gap.
      {"skipped hour", 3, 10, {2, 30}, {spring}},
      {"repeated hour", 11, 3, {1, 30}, {autumn}},
      // 21:00 every evening around the change, 23 hours apart across it.
      {"evenings around spring",
       3,
       9,
       {21, 0},
       {at(newYork, 3, 9, 21), at(newYork, 3, 10, 21), at(newYork, 3, 11, 21)}},
  };
  for (const auto& c : cases) {
    const Date dayBefore = at(newYork, c.month, c.day, 0) - 3600;
    std::vector<Date> due;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      due.push_back(at(newYork, c.month, c.day + static_cast<int>(i), 12));
    }
    std::vector<Date> dates;
    for (const Slot& slot :
         ReviewNotificationSchedule::aggregate(due, {c.time}, dayBefore, newYork)) {
      dates.push_back(slot.date);
    }
    EXPECT_EQ(dates, c.expected) << c.name;
  }
  EXPECT_EQ(at(newYork, 3, 10, 21) - at(newYork, 3, 9, 21), 23 * 3600);
}

}  // namespace
}  // namespace vorn
