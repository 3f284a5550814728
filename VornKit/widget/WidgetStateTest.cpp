#include "VornKit/widget/WidgetState.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Calendar.h"

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;

TEST(WidgetState, RawValuesAndFills) {
  const struct {
    WidgetState state;
    const char* raw;
    int fill;
  } cases[] = {{WidgetState::due, "due", 0},
               {WidgetState::progress, "progress", 55},
               {WidgetState::done, "done", 100},
               {WidgetState::risk, "risk", 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.state.rawValue(), c.raw);
    EXPECT_EQ(c.state.fill(), c.fill);
    EXPECT_EQ(WidgetState::fromRawValue(c.raw), c.state);
  }
  for (const char* raw : {"Due", "", "risk ", "DONE"}) {
    EXPECT_FALSE(WidgetState::fromRawValue(raw).has_value()) << raw;
  }
}

// Moments of one day in Asia/Shanghai (UTC+8, no daylight saving).
Date shanghai(int hour, int minute) {
  const auto calendar = *Calendar::gregorian("Asia/Shanghai");
  return *calendar.date(platform::DateComponents{2024, 5, 14, hour, minute, 0, 0});
}

TEST(WidgetStateDerive, FollowsTheRulesInOrder) {
  const auto calendar = *Calendar::gregorian("Asia/Shanghai");
  const struct {
    std::int64_t total, due, reviewed;
    int hour, minute, riskHour;
    WidgetState expected;
  } cases[] = {
      // Nothing today, or nothing left: done at any hour, whatever else the counts say.
      {0, 5, 3, 9, 0, 21, WidgetState::done},
      {0, 5, 0, 23, 59, 21, WidgetState::done},
      {5, 0, 5, 8, 0, 21, WidgetState::done},
      {5, 0, 0, 22, 0, 21, WidgetState::done},
      // Across the risk hour.
      {5, 2, 3, 20, 59, 21, WidgetState::progress},
      {5, 2, 3, 21, 0, 21, WidgetState::risk},
      {5, 5, 0, 20, 59, 21, WidgetState::due},
      {5, 5, 0, 21, 0, 21, WidgetState::risk},
      {5, 5, 0, 23, 59, 21, WidgetState::risk},
      {5, 5, 0, 0, 0, 21, WidgetState::due},
      // Only equality with 0 gives done; negative counts fall through.
      {5, 5, -1, 10, 0, 21, WidgetState::due},
      {3, -1, 1, 10, 0, 21, WidgetState::progress},
      {-2, 4, 0, 10, 0, 21, WidgetState::due},
      // Risk hours outside the day.
      {5, 5, 0, 23, 59, 24, WidgetState::due},
      {5, 5, 1, 23, 59, 30, WidgetState::progress},
      {5, 5, 0, 0, 0, 0, WidgetState::risk},
      {5, 5, 0, 0, 0, -3, WidgetState::risk},
      {0, 5, 0, 0, 0, 0, WidgetState::done},
  };
  for (const auto& c : cases) {
    const WidgetSnapshot snapshot(c.due, 0, c.reviewed, c.total, std::nullopt, Date{0});
    EXPECT_EQ(WidgetState::derive(snapshot, shanghai(c.hour, c.minute), calendar, c.riskHour),
              c.expected)
        << "total " << c.total << " due " << c.due << " reviewed " << c.reviewed << " at " << c.hour
        << ":" << c.minute << " risk hour " << c.riskHour;
  }
}

TEST(WidgetStateDerive, TakesTheHourInTheCalendarsZone) {
  // 13:30 UTC is 21:30 in Shanghai and 14:30 in London (summer time).
  const Date moment = *platform::parseIso8601("2024-05-14T13:30:00Z");
  const WidgetSnapshot snapshot(5, 0, 0, 5, std::nullopt, Date{0});
  EXPECT_EQ(WidgetState::derive(snapshot, moment, *Calendar::gregorian("Asia/Shanghai"), 21),
            WidgetState::risk);
  EXPECT_EQ(WidgetState::derive(snapshot, moment, *Calendar::gregorian("Europe/London"), 21),
            WidgetState::due);
}

}  // namespace
}  // namespace vorn
