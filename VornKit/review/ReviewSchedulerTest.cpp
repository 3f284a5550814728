#include "VornKit/review/ReviewScheduler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "VornKit/review/SM2.h"
#include "platform/foundation/Calendar.h"

namespace vorn {
namespace {

using platform::Date;
using Engine = ReviewScheduler::Engine;
using R = ReviewRating;

constexpr double day = 86400;
constexpr double goodStartDifficulty = 5.282434422319005;
const Date now = Date::fromUnixTime(1714550400);  // 2024-05-01T08:00:00Z

WordProgress newCard() {
  WordProgress row;
  row.easeFactor = 2.5;
  row.repetitions = 0;
  row.lapses = 2;
  row.dueAt = now;
  return row;
}

// Stability 10, difficulty D0(2), last reviewed exactly 10 days ago: retrievability 0.9.
WordProgress tenDayCard() {
  WordProgress row = newCard();
  row.stability = 10;
  row.difficulty = goodStartDifficulty;
  row.lastReviewedAt = now - 10 * day;
  row.fsrsState = FSRSCardState::review;
  row.repetitions = 4;
  row.intervalDays = 10;
  return row;
}

struct Expected {
  R rating;
  double stability;
  double difficulty;
  FSRSCardState state;
  std::int64_t interval;
  std::int64_t repetitions;
  std::int64_t lapses;
};

void expectStep(const WordProgress& row, const Expected& e) {
  const ReviewSchedulerOutput out = ReviewScheduler::fsrsNext(row, e.rating, now);
  const auto label = ::testing::Message() << "rating " << static_cast<int>(e.rating);
  EXPECT_EQ(out.stability, e.stability) << label;
  EXPECT_EQ(out.difficulty, e.difficulty) << label;
  EXPECT_EQ(out.fsrsState, e.state) << label;
  EXPECT_EQ(out.intervalDays, e.interval) << label;
  EXPECT_EQ(out.repetitions, e.repetitions) << label;
  EXPECT_EQ(out.lapses, e.lapses) << label;
  EXPECT_EQ(out.easeFactor, row.easeFactor) << label;
  EXPECT_EQ(out.dueAt, now + static_cast<double>(e.interval) * day) << label;
}

class ReviewSchedulerTest : public ::testing::Test {
 protected:
  platform::ScopedCurrentTimeZone utc{"UTC"};
};

TEST_F(ReviewSchedulerTest, FactorIsTheDoubleArithmeticsValueNotNineteenEightyFirsts) {
  EXPECT_EQ(ReviewScheduler::factor(), 0.23456790123456783);
  EXPECT_EQ(ReviewScheduler::factor(), 1 / 0.81 - 1);
  EXPECT_NE(ReviewScheduler::factor(), 19.0 / 81.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(goodStartDifficulty), 0x401521367D3C7FC6u);
}

TEST_F(ReviewSchedulerTest, NewCardStartsFromTheInitialParameters) {
  const WordProgress row = newCard();
  expectStep(row, {R::again, 0.40255, 7.1949, FSRSCardState::learning, 0, 0, 2});
  expectStep(row, {R::hard, 1.18385, 6.488305268471453, FSRSCardState::review, 1, 1, 2});
  expectStep(row, {R::good, 3.173, goodStartDifficulty, FSRSCardState::review, 3, 1, 2});
  expectStep(row, {R::easy, 15.69105, 3.2245015893713678, FSRSCardState::review, 16, 1, 2});
}

TEST_F(ReviewSchedulerTest, ReviewedCardFollowsTheForgettingCurve) {
  const WordProgress row = tenDayCard();
  expectStep(row,
             {R::again, 2.0949949108590533, 6.796932579932991, FSRSCardState::relearning, 0, 0, 3});
  expectStep(row,
             {R::hard, 15.063773497878861, 6.0349502556102195, FSRSCardState::review, 15, 5, 2});
  expectStep(row, {R::good, 31.87375161070782, 5.272967931287446, FSRSCardState::review, 32, 5, 2});
  expectStep(row, {R::easy, 75.39814256569423, 4.510985606964673, FSRSCardState::review, 75, 5, 2});
}

TEST_F(ReviewSchedulerTest, NoElapsedTimeLeavesARecalledStabilityUnchanged) {
  WordProgress neverStamped = tenDayCard();
  neverStamped.lastReviewedAt.reset();
  WordProgress future = tenDayCard();
  future.lastReviewedAt = now + 3 * day;  // the clock was set back
  for (const WordProgress& row : {neverStamped, future}) {
    for (R rating : {R::hard, R::good, R::easy}) {
      EXPECT_EQ(ReviewScheduler::fsrsNext(row, rating, now).stability, 10.0);
    }
  }
}

TEST_F(ReviewSchedulerTest, MemoryStateFallsBackForMissingFsrsFields) {
  WordProgress sm2Only = newCard();
  sm2Only.lastReviewedAt = now - 2 * day;
  sm2Only.intervalDays = 0;
  EXPECT_EQ(ReviewScheduler::memoryState(sm2Only),
            (ReviewScheduler::MemoryState{1.0, goodStartDifficulty}));
  sm2Only.intervalDays = 6;
  EXPECT_EQ(ReviewScheduler::memoryState(sm2Only),
            (ReviewScheduler::MemoryState{6.0, goodStartDifficulty}));

  WordProgress noDifficulty = newCard();
  noDifficulty.stability = 4.5;
  EXPECT_EQ(ReviewScheduler::memoryState(noDifficulty),
            (ReviewScheduler::MemoryState{4.5, goodStartDifficulty}));
  EXPECT_EQ(ReviewScheduler::memoryState(newCard()), std::nullopt);

  // The step reads the fallbacks exactly as if they were stored.
  WordProgress explicitRow = sm2Only;
  explicitRow.stability = 6.0;
  explicitRow.difficulty = goodStartDifficulty;
  for (R rating : {R::again, R::hard, R::good, R::easy}) {
    EXPECT_EQ(ReviewScheduler::fsrsNext(sm2Only, rating, now),
              ReviewScheduler::fsrsNext(explicitRow, rating, now));
  }
}

TEST_F(ReviewSchedulerTest, NonPositiveStoredStabilityIsReadAsTheMinimum) {
  WordProgress floor = tenDayCard();
  floor.stability = 0.01;
  for (double stored : {0.0, -0.0, -3.0}) {
    WordProgress row = tenDayCard();
    row.stability = stored;
    for (R rating : {R::again, R::hard, R::good, R::easy}) {
      const ReviewSchedulerOutput out = ReviewScheduler::fsrsNext(row, rating, now);
      EXPECT_TRUE(std::isfinite(out.stability)) << stored;
      EXPECT_EQ(out, ReviewScheduler::fsrsNext(floor, rating, now)) << stored;
    }
  }
}

TEST_F(ReviewSchedulerTest, RawIntervalsRoundHalfAwayFromZeroWithinBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double raw;
    std::int64_t days;
  } cases[] = {{0.4, 1},
               {0.5, 1},
               {-7, 1},
               {1.4999999999999998, 1},
               {1.5, 2},
               {2.5, 3},
               {36499.5, 36500},
               {36500.4, 36500},
               {36500.6, 36500},
               {1e300, 36500},
               {inf, 36500},
               {-inf, 36500},
               {std::nan(""), 36500}};
  for (const auto& c : cases) EXPECT_EQ(ReviewScheduler::fsrsInterval(c.raw), c.days) << c.raw;

  WordProgress endless = tenDayCard();
  endless.stability = inf;
  EXPECT_EQ(ReviewScheduler::fsrsNext(endless, R::good, now).intervalDays, 36500);
}

TEST_F(ReviewSchedulerTest, Sm2EngineKeepsTheFsrsPhaseAndLapses) {
  WordProgress row = newCard();
  row.lastReviewedAt = now - day;
  row.repetitions = 2;
  row.intervalDays = 6;
  row.fsrsState = FSRSCardState::relearning;
  row.lapses = 4;
  for (const auto& [rating, stability] :
       {std::pair{R::again, 0.40255}, {R::hard, 1.18385}, {R::good, 3.173}, {R::easy, 15.69105}}) {
    const ReviewSchedulerOutput out = ReviewScheduler::next(row, rating, now, Engine::sm2);
    const SM2NextState sm2 =
        SM2::nextState(row.easeFactor, row.intervalDays, row.repetitions, rating, now);
    EXPECT_EQ(out.stability, stability);
    EXPECT_EQ(out.difficulty, goodStartDifficulty);
    EXPECT_EQ(out.fsrsState, FSRSCardState::relearning);
    EXPECT_EQ(out.lapses, 4);
    EXPECT_EQ(out.easeFactor, sm2.easeFactor);
    EXPECT_EQ(out.intervalDays, sm2.intervalDays);
    EXPECT_EQ(out.repetitions, sm2.repetitions);
    EXPECT_EQ(out.dueAt, sm2.dueAt);
  }

  const WordProgress fsrsRow = tenDayCard();
  const ReviewSchedulerOutput kept = ReviewScheduler::next(fsrsRow, R::again, now, Engine::sm2);
  EXPECT_EQ(kept.stability, 10.0);
  EXPECT_EQ(kept.difficulty, goodStartDifficulty);
  EXPECT_EQ(kept.fsrsState, FSRSCardState::review);
  EXPECT_EQ(kept.lapses, 2);
  EXPECT_EQ(kept.easeFactor, 2.3);
}

TEST_F(ReviewSchedulerTest, FsrsEngineIsTheFsrsStepAndPreviewMatchesNext) {
  WordProgress sm2Only = newCard();
  sm2Only.lastReviewedAt = now - 4 * day;
  sm2Only.intervalDays = 3;
  sm2Only.repetitions = 2;
  for (const WordProgress& row : {newCard(), tenDayCard(), sm2Only}) {
    for (R rating : {R::again, R::hard, R::good, R::easy}) {
      EXPECT_EQ(ReviewScheduler::next(row, rating, now, Engine::fsrs),
                ReviewScheduler::fsrsNext(row, rating, now));
      for (Engine engine : {Engine::sm2, Engine::fsrs}) {
        EXPECT_EQ(ReviewScheduler::previewIntervalDays(row, rating, now, engine),
                  ReviewScheduler::next(row, rating, now, engine).intervalDays);
      }
    }
  }
}

TEST(ReviewSchedulerEngineTest, StartsWithFsrsAndTakesASwitchAtTheNextRead) {
  EXPECT_EQ(ReviewScheduler::engine.load(), Engine::fsrs);
  ReviewScheduler::engine = Engine::sm2;
  EXPECT_EQ(ReviewScheduler::engine.load(), Engine::sm2);
  ReviewScheduler::engine = Engine::fsrs;
}

TEST(ReviewSchedulerCalendarTest, DueDatesAddCalendarDaysAcrossDaylightSaving) {
  const platform::ScopedCurrentTimeZone newYork("America/New_York");
  const Date rated = Date::fromUnixTime(1709821800);  // 2024-03-07 09:30 EST
  WordProgress row = tenDayCard();
  row.lastReviewedAt = rated - 10 * day;
  const ReviewSchedulerOutput good = ReviewScheduler::next(row, R::good, rated, Engine::fsrs);
  ASSERT_EQ(good.intervalDays, 32);
  EXPECT_EQ(good.dueAt, Date::fromUnixTime(1712583000));  // 2024-04-08 09:30 EDT
  EXPECT_EQ(good.dueAt - rated, 32 * day - 3600);
  EXPECT_EQ(ReviewScheduler::next(row, R::again, rated, Engine::fsrs).dueAt, rated);
}

}  // namespace
}  // namespace vorn
