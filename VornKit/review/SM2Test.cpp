#include "VornKit/review/SM2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Calendar.h"

namespace vorn {
namespace {

using platform::Date;

constexpr double day = 86400;
const Date now = Date::fromUnixTime(1714550400);  // 2024-05-01T08:00:00Z
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

struct StepCase {
  double ease;
  std::int64_t interval;
  std::int64_t repetitions;
  ReviewRating rating;
  double expectedEase;
  std::int64_t expectedInterval;
  std::int64_t expectedRepetitions;
};

class SM2Test : public ::testing::Test {
 protected:
  platform::ScopedCurrentTimeZone utc{"UTC"};
};

TEST_F(SM2Test, StepsEaseIntervalAndRepetitionsByRating) {
  using R = ReviewRating;
  const StepCase cases[] = {
      {2.5, 10, 4, R::again, 2.3, 0, 0},
      {1.45, 10, 4, R::again, 1.3, 0, 0},  // floored, not 1.25
      {1.3, 10, 4, R::again, 1.3, 0, 0},
      {2.5, 9, 0, R::hard, 2.35, 1, 1},  // the stored interval does not count yet
      {2.5, 0, 3, R::hard, 2.35, 1, 4},  // R(0) raised to 1
      {2.5, 3, 3, R::hard, 2.35, 4, 4},  // 3 x 1.2 = 3.5999999999999996
      {2.5, 5, 3, R::hard, 2.35, 6, 4},
      {1.35, 5, 3, R::hard, 1.3, 6, 4},
      {2.5, 30, 0, R::good, 2.5, 1, 1},
      {2.5, 30, 1, R::good, 2.5, 6, 2},
      {2.5, 5, 2, R::good, 2.5, 13, 3},   // 12.5 rounds away from zero
      {1.2, 10, 2, R::good, 1.2, 12, 3},  // no floor for good
      {2.5, 30, 0, R::easy, 2.65, 4, 1},
      {2.5, 30, 1, R::easy, 2.65, 6, 2},
      {2.5, 6, 2, R::easy, 2.65, 20, 3},  // 19.5 with the old ease
      {2.5, 5, -1, R::good, 2.5, 13, 0},  // negative counts multiply
      {2.5, 0, -4, R::hard, 2.35, 1, -3},
      {2.5, 0, -1, R::easy, 2.65, 1, 0},
  };
  for (const StepCase& c : cases) {
    const SM2NextState next = SM2::nextState(c.ease, c.interval, c.repetitions, c.rating, now);
    const auto label = ::testing::Message()
                       << "ease " << c.ease << " interval " << c.interval << " reps "
                       << c.repetitions << " rating " << static_cast<int>(c.rating);
    EXPECT_EQ(next.easeFactor, c.expectedEase) << label;
    EXPECT_EQ(next.intervalDays, c.expectedInterval) << label;
    EXPECT_EQ(next.repetitions, c.expectedRepetitions) << label;
    EXPECT_EQ(next.dueAt, now + static_cast<double>(c.expectedInterval) * day) << label;
  }
}

TEST_F(SM2Test, RepeatedEasyRaisesTheEaseWithoutLimit) {
  double ease = SM2::defaultEaseFactor;
  std::int64_t interval = 0;
  std::int64_t repetitions = 0;
  for (int i = 0; i < 20; ++i) {
    const SM2NextState next = SM2::nextState(ease, interval, repetitions, ReviewRating::easy, now);
    EXPECT_EQ(next.easeFactor, ease + 0.15);
    ease = next.easeFactor;
    interval = next.intervalDays;
    repetitions = next.repetitions;
  }
  EXPECT_GT(ease, 5.4);
}

TEST_F(SM2Test, OutOfRangeInputSaturatesInsteadOfOverflowing) {
  const SM2NextState maxed = SM2::nextState(2.5, 10, int64Max, ReviewRating::good, now);
  EXPECT_EQ(maxed.repetitions, int64Max);
  EXPECT_EQ(maxed.intervalDays, 25);

  // Days the calendar cannot reach leave the due moment at the rating moment.
  const SM2NextState longest = SM2::nextState(2.5, int64Max, 5, ReviewRating::hard, now);
  EXPECT_EQ(longest.intervalDays, int64Max);
  EXPECT_EQ(longest.dueAt, now);
  EXPECT_EQ(SM2::nextState(1e300, 10, 5, ReviewRating::easy, now).intervalDays, int64Max);
  EXPECT_EQ(SM2::nextState(-1e300, 10, 5, ReviewRating::good, now).intervalDays, 1);
  EXPECT_EQ(SM2::nextState(std::nan(""), 10, 5, ReviewRating::good, now).intervalDays, 1);
  EXPECT_EQ(SM2::nextState(std::numeric_limits<double>::infinity(), 0, 5, ReviewRating::good, now)
                .intervalDays,
            1);  // 0 x inf is no number of days
}

TEST(SM2CalendarTest, DueDateKeepsTheWallClockAcrossDaylightSaving) {
  const platform::ScopedCurrentTimeZone newYork("America/New_York");
  // 2024-03-07 09:30 EST, three days before the clocks go forward.
  const Date rated = Date::fromUnixTime(1709821800);
  const SM2NextState next = SM2::nextState(2.5, 10, 2, ReviewRating::hard, rated);
  ASSERT_EQ(next.intervalDays, 12);
  EXPECT_EQ(next.dueAt, Date::fromUnixTime(1710855000));  // 2024-03-19 09:30 EDT
  EXPECT_EQ(next.dueAt - rated, 12 * day - 3600);
}

TEST(SM2NextStateTest, EqualAndHashedOverAllFields) {
  const SM2NextState a(2.5, 6, 2, now);
  EXPECT_EQ(a, SM2NextState(2.5, 6, 2, now));
  EXPECT_NE(a, SM2NextState(2.5, 6, 2, now + 1));
  EXPECT_EQ(std::hash<SM2NextState>{}(a), std::hash<SM2NextState>{}(SM2NextState(2.5, 6, 2, now)));
}

}  // namespace
}  // namespace vorn
