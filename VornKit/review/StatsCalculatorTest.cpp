#include "VornKit/review/StatsCalculator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;
using Stats = StatsCalculator;

Date at(std::string_view iso) { return *platform::parseIso8601(iso); }

Word word(WordStatus status, Date createdAt = at("2023-01-01T00:00:00Z")) {
  Word w;
  w.id = platform::Uuid::random();
  w.status = status;
  w.createdAt = createdAt;
  return w;
}

WordProgress row(const Word& w, Date dueAt, std::int64_t intervalDays,
                 std::optional<Date> lastReviewedAt, std::int64_t total = 0,
                 std::int64_t correct = 0) {
  WordProgress p;
  p.wordId = w.id;
  p.dueAt = dueAt;
  p.intervalDays = intervalDays;
  p.lastReviewedAt = lastReviewedAt;
  p.totalReviews = total;
  p.correctReviews = correct;
  return p;
}

Review review(Date reviewedAt) {
  Review r;
  r.id = platform::Uuid::random();
  r.reviewedAt = reviewedAt;
  return r;
}

// Berlin, weeks from Monday. "Now" is on Sunday 2024-03-31, the 23-hour day on which the
// clocks go from 02:00 to 03:00: it starts at 00:00 CET (23:00Z) and ends at 00:00 CEST (22:00Z).
class StatsFixture : public ::testing::Test {
 protected:
  const Calendar calendar = Calendar::gregorian("Europe/Berlin")->withFirstWeekday(2);
  const Date now = at("2024-03-31T20:00:00+02:00");
  const Date weekStart = at("2024-03-25T00:00:00+01:00");
};

TEST_F(StatsFixture, EveryFigureOfASmallFixture) {
  const Word noRow = word(WordStatus::ready, weekStart);
  const Word neverReviewed = word(WordStatus::ready, now + 1);
  const Word learningDueTonight = word(WordStatus::ready, weekStart - 1);
  const Word masteredThisWeek = word(WordStatus::ready, now);
  const Word masteredLongAgo = word(WordStatus::ready);
  const Word enriching = word(WordStatus::pendingAI);
  const Word failed = word(WordStatus::aiFailed);
  const Word overdue = word(WordStatus::ready);
  const Word notListed = word(WordStatus::ready);

  const std::vector<Word> words{
      noRow,  neverReviewed, learningDueTonight, masteredThisWeek, masteredLongAgo, enriching,
      failed, overdue};
  const std::vector<WordProgress> rows{
      row(neverReviewed, at("2024-04-02T09:00:00+02:00"), 30, std::nullopt),
      row(learningDueTonight, at("2024-03-31T23:59:59+02:00"), 20, at("2024-03-20T10:00:00+01:00")),
      row(masteredThisWeek, at("2024-04-13T12:00:00+02:00"), 21, at("2024-03-27T10:00:00+01:00")),
      row(masteredLongAgo, at("2024-04-14T00:00:00+02:00"), 25, at("2024-03-13T10:00:00+01:00"), 8,
          6),
      row(masteredLongAgo, at("2024-03-31T08:00:00+02:00"), 1, at("2024-03-30T10:00:00+01:00"), 2,
          1),
      row(failed, at("2024-03-24T10:00:00+01:00"), 5, at("2024-03-20T10:00:00+01:00")),
      row(overdue, at("2024-03-24T10:00:00+01:00"), 2, at("2024-03-20T10:00:00+01:00")),
      row(notListed, now, 40, now, 10, 8),
  };
  const std::vector<Review> reviews{
      review(at("2024-03-31T00:00:00+01:00")),  // today's first moment
      review(at("2024-03-31T23:59:59+02:00")),  // today's last second, after now
      review(at("2024-03-30T23:59:59+01:00")),  // yesterday's last second
      review(weekStart),
      review(weekStart - 1),
  };

  const Stats::Result result = Stats::compute(words, rows, reviews, now, calendar);

  EXPECT_EQ(result.composition, (Stats::Composition{.new_ = 3, .learning = 3, .mastered = 2}));
  EXPECT_EQ(result.composition.total(), 8);
  EXPECT_EQ(result.totalWords, 8);
  // Review days: today, yesterday, the 25th and the 24th. Words are still due today, so the
  // run ends yesterday and the 29th has none.
  EXPECT_EQ(result.streakDays, 1);
  EXPECT_EQ(result.weeklyNewWords, 2);  // created at the week's first moment and at now
  EXPECT_EQ(result.weeklyReviews, 3);   // not the one later tonight, not the one before Monday
  EXPECT_EQ(result.totalReviews, 20);
  EXPECT_EQ(result.accuracy, 0.75);

  EXPECT_EQ(result.masteryCurve, (std::vector<Stats::WeekPoint>{
                                     {at("2024-03-11T00:00:00+01:00"), 1},
                                     {at("2024-03-18T00:00:00+01:00"), 1},
                                     {at("2024-03-25T00:00:00+01:00"), 2},
                                 }));

  ASSERT_EQ(result.checkins.size(), 30u);
  EXPECT_EQ(result.checkins.front().day, at("2024-03-02T00:00:00+01:00"));
  EXPECT_EQ(result.checkins.back(), (Stats::DayCheckin{at("2024-03-31T00:00:00+01:00"), 2}));
  EXPECT_EQ(result.checkins[28], (Stats::DayCheckin{at("2024-03-30T00:00:00+01:00"), 1}));
  EXPECT_EQ(result.checkins[23], (Stats::DayCheckin{at("2024-03-25T00:00:00+01:00"), 1}));
  EXPECT_EQ(result.checkins[22], (Stats::DayCheckin{at("2024-03-24T00:00:00+01:00"), 1}));
  EXPECT_FALSE(result.checkins[21].didReview());

  ASSERT_EQ(result.futureDue.size(), 14u);
  EXPECT_EQ(result.futureDue[0],
            (Stats::DayLoad{at("2024-03-31T00:00:00+01:00"), 3}));  // no row, tonight, overdue
  EXPECT_EQ(result.futureDue[1].day, at("2024-04-01T00:00:00+02:00"));
  EXPECT_EQ(result.futureDue[2], (Stats::DayLoad{at("2024-04-02T00:00:00+02:00"), 1}));
  EXPECT_EQ(result.futureDue[13], (Stats::DayLoad{at("2024-04-13T00:00:00+02:00"), 1}));
  std::int64_t due = 0;
  for (const auto& load : result.futureDue) due += load.dueCount;
  EXPECT_EQ(due, 5);  // the word due in exactly 14 days and the unready ones are left out
}

TEST_F(StatsFixture, EmptyListsGiveZeroSeries) {
  const Stats::Result result = Stats::compute({}, {}, {}, now, calendar);
  EXPECT_EQ(result.streakDays, 0);
  EXPECT_EQ(result.composition, Stats::Composition{});
  EXPECT_EQ(result.totalReviews, 0);
  EXPECT_FALSE(result.accuracy.has_value());
  EXPECT_TRUE(result.masteryCurve.empty());
  ASSERT_EQ(result.checkins.size(), 30u);
  EXPECT_EQ(result.checkins.back().day, at("2024-03-31T00:00:00+01:00"));
  ASSERT_EQ(result.futureDue.size(), 14u);
  EXPECT_EQ(result.futureDue.front().day, at("2024-03-31T00:00:00+01:00"));
  for (const auto& c : result.checkins) EXPECT_EQ(c.reviewCount, 0);
  for (const auto& d : result.futureDue) EXPECT_EQ(d.dueCount, 0);
}

TEST_F(StatsFixture, ClearedDayCountsTodayInTheStreak) {
  const Word done = word(WordStatus::ready);
  const Word enriching = word(WordStatus::pendingAI);
  const std::vector<WordProgress> rows{row(done, at("2024-04-03T10:00:00+02:00"), 3, now)};
  const std::vector<Review> reviews{review(now - 60), review(at("2024-03-30T12:00:00+01:00"))};
  EXPECT_EQ(Stats::compute({done, enriching}, rows, reviews, now, calendar).streakDays, 2);
}

TEST_F(StatsFixture, CountersSaturateAndAccuracyNeedsAReview) {
  const Word w = word(WordStatus::ready);
  const auto max = std::numeric_limits<std::int64_t>::max();
  const Stats::Result big = Stats::compute(
      {}, {row(w, now, 1, now, max, max), row(w, now, 1, now, 5, 5)}, {}, now, calendar);
  EXPECT_EQ(big.totalReviews, max);
  EXPECT_EQ(big.accuracy, 1.0);
  // Held at a limit only where the true sum lies beyond it: a later row may bring it back.
  const auto min = std::numeric_limits<std::int64_t>::min();
  const auto total = [&](std::vector<std::int64_t> counts) {
    std::vector<WordProgress> rows;
    for (auto count : counts) rows.push_back(row(w, now, 1, now, count, 0));
    return Stats::compute({}, rows, {}, now, calendar).totalReviews;
  };
  EXPECT_EQ(total({max, 1, -1}), max);
  EXPECT_EQ(total({max, max, min, min}), -2);
  EXPECT_EQ(total({min, -1}), min);
  EXPECT_FALSE(
      Stats::compute({}, {row(w, now, 1, now, 0, 0)}, {}, now, calendar).accuracy.has_value());
}

TEST_F(StatsFixture, MasteryCurveRunsWeekByWeekToThisWeek) {
  const Word a = word(WordStatus::ready);
  const Word b = word(WordStatus::ready);
  const Stats::Result result = Stats::compute(
      {a, b}, {row(a, now, 30, now - 3 * 7 * 86400.0), row(b, now, 30, now - 7 * 86400.0)}, {}, now,
      calendar);
  ASSERT_EQ(result.masteryCurve.size(), 4u);
  EXPECT_EQ(result.masteryCurve.front().weekStart, at("2024-03-04T00:00:00+01:00"));
  EXPECT_EQ(result.masteryCurve.back().weekStart, weekStart);
  std::vector<std::int64_t> counts;
  for (const auto& point : result.masteryCurve) counts.push_back(point.cumulativeMastered);
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 1, 2, 2}));

  // Only mastered words last reviewed in the future: nothing to draw.
  EXPECT_TRUE(Stats::compute({a}, {row(a, now, 30, now + 30 * 86400.0)}, {}, now, calendar)
                  .masteryCurve.empty());
}

TEST_F(StatsFixture, MasteryCurveStopsAfter520Weeks) {
  const Word a = word(WordStatus::ready);
  const Date elevenYearsAgo = at("2013-03-20T10:00:00+01:00");
  const auto curve =
      Stats::compute({a}, {row(a, now, 30, elevenYearsAgo)}, {}, now, calendar).masteryCurve;
  ASSERT_EQ(curve.size(), 520u);
  EXPECT_EQ(curve.front().weekStart, at("2013-03-18T00:00:00+01:00"));
  EXPECT_LT(curve.back().weekStart, weekStart);
  // Every point is a Monday's first moment, summer time or not.
  for (const auto& point : curve) {
    EXPECT_EQ(calendar.startOfWeek(point.weekStart), point.weekStart);
    EXPECT_EQ(point.cumulativeMastered, 1);
  }
}

// Each entry the first moment of its day and one local date after the one before it: none left
// out, none twice.
template <typename Series>
void expectSuccessiveDays(const Series& series, const Calendar& calendar) {
  for (std::size_t i = 0; i < series.size(); ++i) {
    EXPECT_EQ(calendar.startOfDay(series[i].day), series[i].day) << i;
    if (i == 0) continue;
    const double hours = (series[i].day - series[i - 1].day) / 3600;
    EXPECT_TRUE(hours >= 23 && hours <= 25) << i << ": " << hours << " hours after the one before";
  }
}

// Today's end, yesterday and tomorrow are the neighbouring local dates, however long the days
// are: a word due at tomorrow's first moment leaves today cleared, and a review today and one
// yesterday make a streak of 2. Where a day starts at 01:00 (Havana, midnight skipped) tomorrow
// still starts at 00:00; where a whole date was skipped (Apia, 30 Dec 2011) it is passed over.
TEST(StatsDayBoundaries, StreakAndSeriesStepByLocalDates) {
  const struct {
    const char* zone;
    const char* now;
    const char* yesterday;  // its first moment, as the tomorrow below
    const char* tomorrow;
  } cases[] = {
      {"America/New_York", "2024-03-10T12:00:00-04:00", "2024-03-09T00:00:00-05:00",
       "2024-03-11T00:00:00-04:00"},  // 23 hours
      {"America/New_York", "2024-11-03T12:00:00-05:00", "2024-11-02T00:00:00-04:00",
       "2024-11-04T00:00:00-05:00"},  // 25 hours
      {"America/Havana", "2025-03-09T12:00:00-04:00", "2025-03-08T00:00:00-05:00",
       "2025-03-10T00:00:00-04:00"},  // today's midnight skipped
      {"America/Havana", "2024-11-03T12:00:00-05:00", "2024-11-02T00:00:00-04:00",
       "2024-11-04T00:00:00-05:00"},  // today's midnight repeated
      {"America/Nuuk", "2024-03-30T12:00:00-02:00", "2024-03-29T00:00:00-02:00",
       "2024-03-31T00:00:00-01:00"},  // today's 23:00 skipped
      {"Pacific/Apia", "2011-12-31T12:00:00+14:00", "2011-12-29T00:00:00-10:00",
       "2012-01-01T00:00:00+14:00"},
      {"Pacific/Apia", "2011-12-29T12:00:00-10:00", "2011-12-28T00:00:00-10:00",
       "2011-12-31T00:00:00+14:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.now);
    const Calendar calendar = *Calendar::gregorian(c.zone);
    const Date now = at(c.now);
    const Date today = *calendar.startOfDay(now);
    const Date yesterday = at(c.yesterday);
    const Date tomorrow = at(c.tomorrow);
    const Word done = word(WordStatus::ready);
    const Stats::Result result = Stats::compute({done}, {row(done, tomorrow, 1, now)},
                                                {review(now), review(yesterday)}, now, calendar);
    EXPECT_EQ(result.streakDays, 2);
    ASSERT_EQ(result.checkins.size(), 30u);
    EXPECT_EQ(result.checkins[28], (Stats::DayCheckin{yesterday, 1}));
    EXPECT_EQ(result.checkins[29], (Stats::DayCheckin{today, 1}));
    expectSuccessiveDays(result.checkins, calendar);
    ASSERT_EQ(result.futureDue.size(), 14u);
    EXPECT_EQ(result.futureDue[0], (Stats::DayLoad{today, 0}));
    EXPECT_EQ(result.futureDue[1], (Stats::DayLoad{tomorrow, 1}));
    expectSuccessiveDays(result.futureDue, calendar);
  }
}

}  // namespace
}  // namespace vorn
