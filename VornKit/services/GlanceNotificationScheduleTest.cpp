#include "VornKit/services/GlanceNotificationSchedule.h"
#include "VornKit/services/GlanceNotificationSteps.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;

const Calendar shanghai = *Calendar::gregorian("Asia/Shanghai");

Date at(int day, int hour, int minute, int second = 0, const Calendar& calendar = shanghai) {
  return *calendar.date(platform::DateComponents{2024, 3, day, hour, minute, second});
}

TEST(GlanceNotificationSchedule, QuietHoursGoByTheHourInTheCalendarsZone) {
  struct Case {
    int hour, minute, second;
    bool quiet;
  };
  for (const Case c : {Case{22, 59, 59, false}, Case{23, 0, 0, true}, Case{0, 0, 0, true},
                       Case{7, 59, 59, true}, Case{8, 0, 0, false}, Case{12, 0, 0, false}}) {
    EXPECT_EQ(GlanceNotificationSchedule::isQuiet(at(5, c.hour, c.minute, c.second), shanghai),
              c.quiet)
        << c.hour << ":" << c.minute << ":" << c.second;
  }
  // 23:00 in Shanghai is 15:00 in UTC.
  EXPECT_FALSE(GlanceNotificationSchedule::isQuiet(at(5, 23, 0), *Calendar::gregorian("UTC")));
}

TEST(GlanceNotificationSchedule, KeepsStepsAfterNowOutsideTheQuietHoursInStepOrder) {
  const auto& standard = GlanceNotificationSteps::standard();
  ASSERT_EQ(standard, (std::vector<double>{300, 1800}));
  const Date noon = at(5, 12, 0);
  struct Case {
    const char* name;
    Date base;
    Date now;
    std::vector<double> steps;
    std::vector<Date> expected;
  };
  const Case cases[] = {
      {"both ahead", noon, noon - 1, standard, {noon + 300, noon + 1800}},
      {"23:10 is quiet", at(5, 22, 40), at(5, 22, 40), standard, {at(5, 22, 45)}},
      {"07:40 is quiet", at(5, 7, 35), at(5, 7, 35), standard, {at(5, 8, 5)}},
      {"saved 10 minutes ago", noon - 600, noon, standard, {noon + 1200}},
      {"saved 40 minutes ago", noon - 2400, noon, standard, {}},
      {"a step landing on now is dropped", noon - 300, noon, standard, {noon + 1500}},
      {"steps out of order stay so", noon, noon, {1800, 300}, {noon + 1800, noon + 300}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlanceNotificationSchedule::notificationTimes(c.base, c.now, c.steps, shanghai),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace vorn
