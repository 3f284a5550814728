#include "VornKit/review/StreakCalculator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;

Date at(std::string_view iso) { return *platform::parseIso8601(iso); }

Calendar zone(std::string_view id) { return *Calendar::gregorian(id); }

TEST(StreakCalculator, CountsTheRunEndingTodayOrYesterday) {
  const Calendar calendar = zone("Asia/Shanghai");
  const Date now = at("2024-06-10T12:00:00+08:00");
  const Date today = at("2024-06-10T09:00:00+08:00");
  const Date yesterday = at("2024-06-09T20:00:00+08:00");
  const Date twoDaysAgo = at("2024-06-08T08:00:00+08:00");
  const Date threeDaysAgo = at("2024-06-07T08:00:00+08:00");
  struct Case {
    const char* name;
    std::vector<Date> dates;
    bool cleared;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"three days, cleared", {today, yesterday, twoDaysAgo}, true, 3},
      {"three days, today unfinished", {today, yesterday, twoDaysAgo}, false, 2},
      {"today only, unfinished", {today}, false, 0},
      {"today only, cleared", {today}, true, 1},
      {"nothing since the day before yesterday", {twoDaysAgo, threeDaysAgo}, true, 0},
      {"a gap breaks the run", {today, yesterday, threeDaysAgo}, true, 2},
      {"several reviews a day count once",
       {yesterday, yesterday - 3600, twoDaysAgo, twoDaysAgo + 60},
       false,
       2},
      {"later today still counts today", {today + 36000, yesterday}, true, 2},
      {"no reviews", {}, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreakCalculator::compute(c.dates, c.cleared, now, calendar), c.expected) << c.name;
  }
}

TEST(StreakCalculator, DaysEndAtTheCalendarsMidnight) {
  const Date now = at("2024-06-10T00:00:30+08:00");
  const std::vector<Date> dates{at("2024-06-10T00:00:00+08:00"), at("2024-06-09T23:59:59+08:00"),
                                at("2024-06-08T23:59:59+08:00")};
  EXPECT_EQ(StreakCalculator::compute(dates, true, now, zone("Asia/Shanghai")), 3);
  // In UTC the same moments fall on the 9th (two of them) and the 8th, and "now" is the 9th.
  EXPECT_EQ(StreakCalculator::compute(dates, true, now, zone("UTC")), 2);
  EXPECT_EQ(StreakCalculator::compute(dates, false, now, zone("UTC")), 1);
}

TEST(StreakCalculator, RunsThroughADayWhoseMidnightIsSkipped) {
  // In Santiago the clocks jump from 00:00 to 01:00 on 2024-09-08, so that day starts at 01:00.
  const Calendar calendar = zone("America/Santiago");
  const std::vector<Date> dates{at("2024-09-06T10:00:00-04:00"), at("2024-09-07T00:10:00-04:00"),
                                at("2024-09-08T12:00:00-03:00"), at("2024-09-09T23:00:00-03:00"),
                                at("2024-09-10T08:00:00-03:00")};
  EXPECT_EQ(StreakCalculator::compute(dates, true, at("2024-09-10T12:00:00-03:00"), calendar), 5);
  EXPECT_EQ(StreakCalculator::compute(dates, false, at("2024-09-10T12:00:00-03:00"), calendar), 4);
}

}  // namespace
}  // namespace vorn
