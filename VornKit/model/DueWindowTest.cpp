#include "VornKit/model/DueWindow.h"
#include "VornKit/model/WordGroup.h"
#include "VornKit/model/WordLifecycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;

Calendar zone(const char* id) { return *Calendar::gregorian(id); }

Date at(const Calendar& calendar, int year, int month, int day, int hour = 0, int minute = 0,
        int second = 0) {
  return *calendar.date(platform::DateComponents{year, month, day, hour, minute, second});
}

// A moment whose day the calendar can still start but whose next day it cannot form: the
// last moment whose next day still forms, plus a little.
Date edgeOfCalendar(const Calendar& calendar) {
  auto nextDayForms = [&](double seconds) {
    return calendar.startOfDay(Date{seconds}) && calendar.startOfDayAfter(Date{seconds}, 1);
  };
  double lo = 0, hi = 1e300;
  for (int i = 0; i < 2000 && hi - lo > 1; ++i) {
    const double mid = lo + (hi - lo) / 2;
    (nextDayForms(mid) ? lo : hi) = mid;
  }
  return Date{hi};
}

TEST(DueWindow, TodayEndsAtTheNextLocalMidnight) {
  const Calendar shanghai = zone("Asia/Shanghai");
  const Date now = at(shanghai, 2024, 3, 5, 23, 59, 59);
  const Date midnight = at(shanghai, 2024, 3, 6);
  EXPECT_EQ(DueWindow::endOfToday(now, shanghai), midnight);
  EXPECT_EQ(DueWindow::endOfToday(at(shanghai, 2024, 3, 5), shanghai), midnight);

  struct Case {
    Date due;
    bool isDue;
  };
  const Case cases[] = {
      {midnight - 1, true},
      {midnight, false},
      {midnight + 1, false},
      {now, true},
      {at(shanghai, 2023, 3, 5, 12), true},  // a year overdue
      {Date::distantPast(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DueWindow::isDueToday(c.due, now, shanghai), c.isDue)
        << c.due.secondsSinceReferenceDate;
  }
  // In Tokyo the same moment is already in the next day, which ends 23 hours after midnight
  // in Shanghai: the calendar's zone decides.
  const Calendar tokyo = zone("Asia/Tokyo");
  EXPECT_EQ(DueWindow::endOfToday(now, tokyo), midnight + 23 * 3600);
  EXPECT_TRUE(DueWindow::isDueToday(midnight, now, tokyo));
}

// Today ends at the first moment of the next local date, however long today is: 23 or 25 hours
// at a daylight-saving change, 23 on a day that starts at 01:00 because its own midnight was
// skipped (Havana), and at 00:00 of 31 Dec where 30 Dec was skipped whole (Apia, 2011).
TEST(DueWindow, TodayEndsWhereTheNextLocalDateBegins) {
  const struct {
    const char* zone;
    const char* now;
    const char* end;
    double hours;  // from the start of today
  } cases[] = {
      {"America/New_York", "2024-03-10T12:00:00-04:00", "2024-03-11T00:00:00-04:00", 23},
      {"America/New_York", "2024-11-03T01:30:00-05:00", "2024-11-04T00:00:00-05:00", 25},
      {"America/New_York", "2024-06-01T12:00:00-04:00", "2024-06-02T00:00:00-04:00", 24},
      {"America/Havana", "2024-03-10T12:00:00-04:00", "2024-03-11T00:00:00-04:00", 23},
      {"America/Havana", "2024-03-09T12:00:00-05:00", "2024-03-10T01:00:00-04:00", 24},
      {"America/Havana", "2024-11-02T12:00:00-04:00", "2024-11-03T00:00:00-04:00", 24},
      {"America/Havana", "2024-11-03T00:30:00-05:00", "2024-11-04T00:00:00-05:00", 25},
      {"America/Nuuk", "2024-03-30T12:00:00-02:00", "2024-03-31T00:00:00-01:00", 23},
      {"Pacific/Apia", "2011-12-29T12:00:00-10:00", "2011-12-31T00:00:00+14:00", 24},
  };
  for (const auto& c : cases) {
    const Calendar calendar = zone(c.zone);
    const Date now = *platform::parseIso8601(c.now);
    const Date end = *platform::parseIso8601(c.end);
    EXPECT_EQ(DueWindow::endOfToday(now, calendar), end) << c.zone << " " << c.now;
    EXPECT_EQ(end - *calendar.startOfDay(now), c.hours * 3600) << c.zone << " " << c.now;
    EXPECT_TRUE(DueWindow::isDueToday(end - 1, now, calendar)) << c.zone << " " << c.now;
    EXPECT_FALSE(DueWindow::isDueToday(end, now, calendar)) << c.zone << " " << c.now;
  }
}

TEST(DueWindow, WithoutAFormableNextDayTheEndIsNowItself) {
  const Calendar utc = zone("UTC");
  const Date edge = edgeOfCalendar(utc);
  ASSERT_TRUE(utc.startOfDay(edge).has_value());
  EXPECT_EQ(DueWindow::endOfToday(edge, utc), edge);
  EXPECT_TRUE(DueWindow::isDueToday(edge - 1, edge, utc));
  EXPECT_FALSE(DueWindow::isDueToday(edge, edge, utc));

  const Date never{std::numeric_limits<double>::infinity()};
  EXPECT_EQ(DueWindow::endOfToday(never, utc), never);
  EXPECT_FALSE(DueWindow::isDueToday(never, never, utc));
}

WordProgress row(std::optional<Date> lastReviewedAt, std::int64_t intervalDays,
                 Date dueAt = Date{}) {
  WordProgress progress;
  progress.lastReviewedAt = lastReviewedAt;
  progress.intervalDays = intervalDays;
  progress.dueAt = dueAt;
  return progress;
}

TEST(WordLifecycle, NewUntilReviewedThenMasteredFromTwentyOneDays) {
  struct Case {
    std::optional<WordProgress> progress;
    WordLifecycle expected;
  };
  const Case cases[] = {
      {std::nullopt, WordLifecycle::new_},          {row(std::nullopt, 30), WordLifecycle::new_},
      {row(Date{1}, 20), WordLifecycle::learning},  {row(Date{1}, 0), WordLifecycle::learning},
      {row(Date{1}, -3), WordLifecycle::learning},  {row(Date{1}, 21), WordLifecycle::mastered},
      {row(Date{1}, 400), WordLifecycle::mastered},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wordLifecycleOf(c.progress), c.expected);
    EXPECT_EQ(wordLifecycleOf(c.progress ? &*c.progress : nullptr), c.expected);
  }
  EXPECT_EQ(masteredIntervalDays, 21);
}

TEST(WordLifecycle, NamesLabelsAndRawValues) {
  EXPECT_EQ(allCases<WordLifecycle>(),
            (std::array{WordLifecycle::new_, WordLifecycle::learning, WordLifecycle::mastered}));
  EXPECT_EQ(id(WordLifecycle::new_), "new");
  EXPECT_EQ(label(WordLifecycle::new_), "生词");
  EXPECT_EQ(label(WordLifecycle::learning), "学习中");
  EXPECT_EQ(label(WordLifecycle::mastered), "已掌握");
  EXPECT_EQ(fromRawValue<WordLifecycle>("mastered"), WordLifecycle::mastered);
  EXPECT_EQ(fromRawValue<WordLifecycle>("Mastered"), std::nullopt);

  EXPECT_EQ(allCases<WordGroup>(), (std::array{WordGroup::today, WordGroup::new_, WordGroup::all}));
  EXPECT_EQ(id(WordGroup::new_), "new");
  EXPECT_EQ(label(WordGroup::today), "今日复习");
  EXPECT_EQ(label(WordGroup::new_), "生词");
  EXPECT_EQ(label(WordGroup::all), "全部");
  EXPECT_EQ(systemImage(WordGroup::today), "calendar.badge.clock");
  EXPECT_EQ(systemImage(WordGroup::new_), "sparkles");
  EXPECT_EQ(systemImage(WordGroup::all), "tray.full");
  for (const char* raw : {"Today", "", "today "})
    EXPECT_EQ(fromRawValue<WordGroup>(raw), std::nullopt) << raw;
}

TEST(WordGroup, OnlyTheProgressRowDecides) {
  const Calendar shanghai = zone("Asia/Shanghai");
  const Date now = at(shanghai, 2024, 3, 5, 9);
  const Word word{};
  const WordProgress neverReviewedDueLater = row(std::nullopt, 0, at(shanghai, 2024, 3, 9));
  const WordProgress reviewedOverdue = row(now - 86400 * 3, 2, now - 86400);
  const WordProgress reviewedDueTonight = row(now - 3600, 1, at(shanghai, 2024, 3, 5, 23, 59, 59));
  const WordProgress reviewedDueTomorrow = row(now - 3600, 1, at(shanghai, 2024, 3, 6));
  struct Case {
    const WordProgress* progress;
    bool today, isNew, all;
  };
  const Case cases[] = {
      {nullptr, true, true, true},
      {&neverReviewedDueLater, false, true, true},
      {&reviewedOverdue, true, false, true},
      {&reviewedDueTonight, true, false, true},
      {&reviewedDueTomorrow, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches(WordGroup::today, word, c.progress, now, shanghai), c.today);
    EXPECT_EQ(matches(WordGroup::new_, word, c.progress, now, shanghai), c.isNew);
    EXPECT_EQ(matches(WordGroup::all, word, c.progress, now, shanghai), c.all);
  }
  // The clock-reading form: a row due long ago is due now, one due far ahead is not.
  EXPECT_TRUE(matches(WordGroup::today, word, std::optional<WordProgress>(reviewedOverdue)));
  EXPECT_FALSE(matches(WordGroup::today, word, row(now, 1, Date::distantFuture())));
  EXPECT_TRUE(matches(WordGroup::today, word, std::optional<WordProgress>()));
}

}  // namespace
}  // namespace vorn
