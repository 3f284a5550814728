#pragma once

#include "VornKit/model/Review.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {

// The figures of the statistics screen, from the lists the app has loaded. Every date rule uses
// the calendar passed in (its time zone and first weekday) and `now` is the only clock. Pure;
// any thread.
struct StatsCalculator {
  StatsCalculator() = delete;

  static constexpr std::int64_t checkinDays = 30;    // today included
  static constexpr std::int64_t futureDueDays = 14;  // today included

  struct Composition {
    std::int64_t new_ = 0;      // no progress row, or never reviewed
    std::int64_t learning = 0;  // reviewed, below the mastered interval
    std::int64_t mastered = 0;  // reviewed, at or above it
    std::int64_t total() const { return new_ + learning + mastered; }
    friend bool operator==(const Composition&, const Composition&) = default;
  };

  struct WeekPoint {
    platform::Date weekStart;         // first moment of a calendar week
    std::int64_t cumulativeMastered;  // mastered words last reviewed before the week's end
    friend bool operator==(const WeekPoint&, const WeekPoint&) = default;
  };

  struct DayCheckin {
    platform::Date day;        // start of a calendar day
    std::int64_t reviewCount;  // reviews stored that day
    bool didReview() const { return reviewCount > 0; }
    friend bool operator==(const DayCheckin&, const DayCheckin&) = default;
  };

  struct DayLoad {
    platform::Date day;     // start of a calendar day
    std::int64_t dueCount;  // ready words falling due that day (overdue ones on today)
    friend bool operator==(const DayLoad&, const DayLoad&) = default;
  };

  struct Result {
    std::int64_t streakDays = 0;
    Composition composition;
    std::int64_t totalWords = 0;
    std::int64_t weeklyNewWords = 0;      // created from this week's start up to now
    std::int64_t weeklyReviews = 0;       // stored from this week's start up to now
    std::int64_t totalReviews = 0;        // the exact sum over every progress row, held at an
                                          // int64 limit only when that sum lies beyond it
    std::optional<double> accuracy;       // correct / total; absent when no review was counted
    std::vector<WeekPoint> masteryCurve;  // oldest week first, at most 520 points
    std::vector<DayCheckin> checkins;     // the last 30 days, today last
    std::vector<DayLoad> futureDue;       // today and the next 13 days
    friend bool operator==(const Result&, const Result&) = default;
  };

  // Progress rows by word id; the first row of a word wins.
  using ProgressByWord = std::unordered_map<platform::Uuid, const WordProgress*>;

  static Result compute(const std::vector<Word>& words, const std::vector<WordProgress>& progresses,
                        const std::vector<Review>& reviews, platform::Date now,
                        const platform::Calendar& calendar);

  // The start of the calendar week holding `date` (weeks begin on the calendar's first
  // weekday); the start of its day when the calendar forms no week.
  static platform::Date weekStart(platform::Date date, const platform::Calendar& calendar);

  // A ready word with no row, or whose row is due before the end of today, is still pending.
  static bool isPendingToday(const Word& word, const ProgressByWord& progressByWord,
                             platform::Date now, const platform::Calendar& calendar);

  // One point per week from the week of the earliest mastered word's last review up to this
  // week, at most 520.
  static std::vector<WeekPoint> masteryCurve(
      const std::unordered_set<platform::Uuid>& masteredWordIds,
      const ProgressByWord& progressByWord, platform::Date now, const platform::Calendar& calendar);

  // The last 30 local dates, today last, with the reviews stored on each; dates the calendar
  // cannot form are left out. Each day is one date before the next, so a date the zone never had
  // (Pacific/Apia's 2011-12-30) is passed over: no day comes twice.
  static std::vector<DayCheckin> dailyCheckins(const std::vector<Review>& reviews,
                                               platform::Date now,
                                               const platform::Calendar& calendar);

  // Today and the next 13 local dates, passed over and left out as in the check-ins, with the
  // ready words due on each (overdue ones on today); empty when the calendar cannot form the
  // date after the last of them.
  static std::vector<DayLoad> futureDueLoads(const std::vector<Word>& words,
                                             const ProgressByWord& progressByWord,
                                             platform::Date now,
                                             const platform::Calendar& calendar);
};

}  // namespace vorn
