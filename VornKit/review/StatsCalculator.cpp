#include "VornKit/review/StatsCalculator.h"

#include "VornKit/model/DueWindow.h"
#include "VornKit/model/WordLifecycle.h"
#include "VornKit/review/SaturatingSum.h"
#include "VornKit/review/StreakCalculator.h"

#include <algorithm>

namespace vorn {
namespace {

using platform::Calendar;
using platform::Date;

constexpr std::int64_t maxCurveWeeks = 520;

using DayCounts = std::unordered_map<Date, std::int64_t>;

StatsCalculator::ProgressByWord progressByWordOf(const std::vector<WordProgress>& progresses) {
  StatsCalculator::ProgressByWord map;
  map.reserve(progresses.size());
  for (const WordProgress& progress : progresses) map.try_emplace(progress.wordId, &progress);
  return map;
}

const WordProgress* rowOf(const Word& word, const StatsCalculator::ProgressByWord& progressByWord) {
  const auto it = progressByWord.find(word.id);
  return it == progressByWord.end() ? nullptr : it->second;
}

// Reviews per start of day; a review whose day the calendar cannot form counts nowhere.
DayCounts reviewsPerDay(const std::vector<Review>& reviews, const Calendar& calendar) {
  DayCounts counts;
  for (const Review& review : reviews) {
    if (const auto day = calendar.startOfDay(review.reviewedAt)) ++counts[*day];
  }
  return counts;
}

// The starts of `count` successive local dates from the one holding `now`, each one date on
// from the last in the direction of `step` (+1 or -1); fewer where the calendar stops forming
// them. Stepped from date to date rather than k dates from today, a date the zone never had is
// passed over by one step only, so no day comes twice.
std::vector<Date> successiveDays(const Calendar& calendar, Date now, std::int64_t count, int step) {
  std::vector<Date> days;
  days.reserve(static_cast<std::size_t>(count));
  for (auto day = calendar.startOfDay(now); day && std::ssize(days) < count;
       day = calendar.startOfDayAfter(*day, step)) {
    days.push_back(*day);
  }
  return days;
}

std::int64_t countOn(const DayCounts& counts, Date day) {
  const auto it = counts.find(day);
  return it == counts.end() ? 0 : it->second;
}

std::vector<StatsCalculator::DayCheckin> checkinsFrom(const DayCounts& counts, Date now,
                                                      const Calendar& calendar) {
  std::vector<Date> days = successiveDays(calendar, now, StatsCalculator::checkinDays, -1);
  std::reverse(days.begin(), days.end());
  std::vector<StatsCalculator::DayCheckin> series;
  series.reserve(days.size());
  for (Date day : days) series.push_back({day, countOn(counts, day)});
  return series;
}

}  // namespace

Date StatsCalculator::weekStart(Date date, const Calendar& calendar) {
  if (const auto start = calendar.startOfWeek(date)) return *start;
  return calendar.startOfDay(date).value_or(date);
}

bool StatsCalculator::isPendingToday(const Word& word, const ProgressByWord& progressByWord,
                                     Date now, const Calendar& calendar) {
  if (word.status != WordStatus::ready) return false;
  const WordProgress* row = rowOf(word, progressByWord);
  return row == nullptr || DueWindow::isDueToday(row->dueAt, now, calendar);
}

std::vector<StatsCalculator::WeekPoint> StatsCalculator::masteryCurve(
    const std::unordered_set<platform::Uuid>& masteredWordIds, const ProgressByWord& progressByWord,
    Date now, const Calendar& calendar) {
  std::vector<Date> masteredDates;
  masteredDates.reserve(masteredWordIds.size());
  for (const platform::Uuid& id : masteredWordIds) {
    const auto it = progressByWord.find(id);
    if (it != progressByWord.end() && it->second->lastReviewedAt)
      masteredDates.push_back(*it->second->lastReviewedAt);
  }
  std::vector<WeekPoint> curve;
  if (masteredDates.empty()) return curve;
  // Sorted once, each week's count is a binary search instead of another pass.
  std::sort(masteredDates.begin(), masteredDates.end());

  Date firstWeek = weekStart(masteredDates.front(), calendar);
  for (Date date : masteredDates) firstWeek = std::min(firstWeek, weekStart(date, calendar));
  const Date currentWeek = weekStart(now, calendar);
  if (firstWeek > currentWeek) return curve;

  Date cursor = firstWeek;
  for (std::int64_t i = 0; i < maxCurveWeeks; ++i) {
    const auto next = calendar.startOfDayAfter(cursor, 7);
    const Date weekEnd = next.value_or(cursor);
    const auto before = std::lower_bound(masteredDates.begin(), masteredDates.end(), weekEnd);
    curve.push_back({cursor, static_cast<std::int64_t>(before - masteredDates.begin())});
    if (!next || *next > currentWeek) break;
    cursor = *next;
  }
  return curve;
}

std::vector<StatsCalculator::DayCheckin> StatsCalculator::dailyCheckins(
    const std::vector<Review>& reviews, Date now, const Calendar& calendar) {
  return checkinsFrom(reviewsPerDay(reviews, calendar), now, calendar);
}

std::vector<StatsCalculator::DayLoad> StatsCalculator::futureDueLoads(
    const std::vector<Word>& words, const ProgressByWord& progressByWord, Date now,
    const Calendar& calendar) {
  std::vector<DayLoad> series;
  // The series' days and, one further, the end of the last of them.
  const std::vector<Date> days = successiveDays(calendar, now, futureDueDays + 1, 1);
  if (std::ssize(days) <= futureDueDays) return series;
  const Date today = days.front();
  const Date end = days.back();

  DayCounts counts;
  for (const Word& word : words) {
    if (word.status != WordStatus::ready) continue;
    const WordProgress* row = rowOf(word, progressByWord);
    std::optional<Date> day = today;
    if (row != nullptr) {
      day = calendar.startOfDay(row->dueAt);
      // Overdue words, and dates too far back for the calendar, weigh on today.
      if (!day)
        day = row->dueAt < today ? std::optional<Date>(today) : std::nullopt;
      else if (*day < today)
        day = today;
    }
    if (day && *day < end) ++counts[*day];
  }

  series.reserve(futureDueDays);
  for (auto day = days.begin(); day + 1 != days.end(); ++day) {
    series.push_back({*day, countOn(counts, *day)});
  }
  return series;
}

StatsCalculator::Result StatsCalculator::compute(const std::vector<Word>& words,
                                                 const std::vector<WordProgress>& progresses,
                                                 const std::vector<Review>& reviews, Date now,
                                                 const Calendar& calendar) {
  Result result;
  const ProgressByWord progressByWord = progressByWordOf(progresses);

  std::unordered_set<platform::Uuid> masteredIds;
  bool clearedToday = true;
  for (const Word& word : words) {
    switch (wordLifecycleOf(rowOf(word, progressByWord))) {
      case WordLifecycle::new_: ++result.composition.new_; break;
      case WordLifecycle::learning: ++result.composition.learning; break;
      case WordLifecycle::mastered:
        ++result.composition.mastered;
        masteredIds.insert(word.id);
        break;
    }
    if (clearedToday && isPendingToday(word, progressByWord, now, calendar)) clearedToday = false;
  }
  result.totalWords = static_cast<std::int64_t>(words.size());

  // One reduction of the reviews to their days serves both the streak and the check-ins.
  const DayCounts perDay = reviewsPerDay(reviews, calendar);
  result.streakDays = StreakCalculator::compute(
      [&perDay](Date day) { return perDay.contains(day); }, clearedToday, now, calendar);

  const Date thisWeek = weekStart(now, calendar);
  for (const Word& word : words) {
    if (thisWeek <= word.createdAt && word.createdAt <= now) ++result.weeklyNewWords;
  }
  for (const Review& review : reviews) {
    if (thisWeek <= review.reviewedAt && review.reviewedAt <= now) ++result.weeklyReviews;
  }

  SaturatingSum total;
  SaturatingSum correctSum;
  for (const WordProgress& progress : progresses) {
    total.add(progress.totalReviews);
    correctSum.add(progress.correctReviews);
  }
  result.totalReviews = total.value();
  const std::int64_t correct = correctSum.value();
  if (result.totalReviews >= 1) {
    result.accuracy = static_cast<double>(correct) / static_cast<double>(result.totalReviews);
  }

  result.masteryCurve = masteryCurve(masteredIds, progressByWord, now, calendar);
  result.checkins = checkinsFrom(perDay, now, calendar);
  result.futureDue = futureDueLoads(words, progressByWord, now, calendar);
  return result;
}

}  // namespace vorn
