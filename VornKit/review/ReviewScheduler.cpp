#include "VornKit/review/ReviewScheduler.h"

#include <algorithm>
#include <cmath>

#include "VornKit/review/SM2.h"
#include "VornKit/review/SchedulingMath.h"

namespace vorn {
namespace {

using Weights = decltype(ReviewScheduler::fsrsWeights);
constexpr const Weights& w = ReviewScheduler::fsrsWeights;

// D0(2), the initial difficulty of good: the difficulty of any row that has none stored.
constexpr double fallbackDifficulty = 5.282434422319005;
// w7 * D0(3) and 1 - w7: the mean reversion of difficulty towards its easy-start value.
constexpr double meanReversionTarget = 0.01483270731110829;
constexpr double meanReversionKeep = 0.9954;
// The retention term 0.9^(1/-0.5) - 1 by which a stability is scaled into days.
constexpr double retentionTerm = 0.23456790123456783;
constexpr double minStability = 0.01;
constexpr double secondsPerDay = 86400;

int ratingIndex(ReviewRating rating) {
  switch (rating) {
    case ReviewRating::again: return 0;
    case ReviewRating::hard: return 1;
    case ReviewRating::good: return 2;
    case ReviewRating::easy: return 3;
  }
  return 0;
}

double clampDifficulty(double d) { return std::min(std::max(d, 1.0), 10.0); }

// A stored stability of zero or below (a foreign or hand-edited row) would turn the power
// terms into infinities and the step's result into NaN, which no progress row can store.
double usableStability(double stored) { return stored > 0 ? stored : minStability; }

double initialStability(int r) { return std::max(w[static_cast<std::size_t>(r)], minStability); }

double initialDifficulty(int r) { return clampDifficulty(7.1949 - std::exp(r * 0.5345) + 1); }

double elapsedDays(const WordProgress& progress, platform::Date now) {
  if (!progress.lastReviewedAt) return 0;
  const double t =
      (now.secondsSinceReferenceDate - progress.lastReviewedAt->secondsSinceReferenceDate) /
      secondsPerDay;
  // A clock set back, or a review stamped in the future, counts as no time passed.
  return t > 0 ? t : 0;
}

double nextDifficulty(double d, int r) {
  return clampDifficulty(((10 - d) * (-1.4604 * (r - 2)) / 9 + d) * meanReversionKeep +
                         meanReversionTarget);
}

double lapseStability(double s, double d, double retrievability) {
  const double forgetting = std::exp((1 - retrievability) * 2.2698) *
                            ((std::pow(s + 1, 0.29605) - 1) * (std::pow(d, -0.11) * 1.9395));
  return std::max(std::min(s, forgetting), minStability);
}

double recallStability(double s, double d, double retrievability, ReviewRating rating) {
  const double hardPenalty = rating == ReviewRating::hard ? 0.2315 : 1;
  const double easyBonus = rating == ReviewRating::easy ? 2.9898 : 1;
  const double growth = (11 - d) * 4.691488924563984 * std::pow(s, -0.1192) *
                        (std::exp((1 - retrievability) * 1.01925) - 1) * hardPenalty * easyBonus;
  return std::max(s * (growth + 1), minStability);
}

std::int64_t reviewInterval(double stability) {
  return ReviewScheduler::fsrsInterval(stability / ReviewScheduler::factor() * retentionTerm);
}

}  // namespace

double ReviewScheduler::factor() {
  static const double f = std::pow(0.9, 1.0 / -0.5) - 1;
  return f;
}

std::optional<ReviewScheduler::MemoryState> ReviewScheduler::memoryState(
    const WordProgress& progress) {
  if (progress.stability) {
    return MemoryState{*progress.stability, progress.difficulty.value_or(fallbackDifficulty)};
  }
  if (!progress.lastReviewedAt) return std::nullopt;
  return MemoryState{std::max(static_cast<double>(progress.intervalDays), 1.0), fallbackDifficulty};
}

std::int64_t ReviewScheduler::fsrsInterval(double rawDays) {
  constexpr double maxDays = 36500;
  if (!std::isfinite(rawDays)) return static_cast<std::int64_t>(maxDays);
  return static_cast<std::int64_t>(std::min(std::max(std::round(rawDays), 1.0), maxDays));
}

ReviewSchedulerOutput ReviewScheduler::fsrsNext(const WordProgress& progress, ReviewRating rating,
                                                platform::Date now) {
  const int r = ratingIndex(rating);
  const std::optional<MemoryState> memory = memoryState(progress);

  double stability = 0;
  double difficulty = 0;
  if (!memory) {
    stability = initialStability(r);
    difficulty = initialDifficulty(r);
  } else {
    const double s = usableStability(memory->stability);
    const double d = memory->difficulty;
    const double retrievability =
        std::pow(elapsedDays(progress, now) * factor() / std::max(s, minStability) + 1, -0.5);
    difficulty = nextDifficulty(d, r);
    // Both stability formulas take the difficulty from before this rating.
    stability = rating == ReviewRating::again ? lapseStability(s, d, retrievability)
                                              : recallStability(s, d, retrievability, rating);
  }

  const bool lapse = rating == ReviewRating::again;
  const bool relapse = lapse && memory.has_value();
  const std::int64_t interval = lapse ? 0 : reviewInterval(stability);
  return ReviewSchedulerOutput{
      .stability = stability,
      .difficulty = difficulty,
      .fsrsState = !lapse ? FSRSCardState::review
                          : (relapse ? FSRSCardState::relearning : FSRSCardState::learning),
      .lapses = relapse ? scheduling::incremented(progress.lapses) : progress.lapses,
      .intervalDays = interval,
      .dueAt = scheduling::dueDate(now, interval),
      .easeFactor = progress.easeFactor,
      .repetitions = lapse ? 0 : scheduling::incremented(progress.repetitions),
  };
}

ReviewSchedulerOutput ReviewScheduler::next(const WordProgress& progress, ReviewRating rating,
                                            platform::Date now, Engine engine) {
  if (engine == Engine::fsrs) return fsrsNext(progress, rating, now);
  const SM2NextState sm2 =
      SM2::nextState(progress.easeFactor, progress.intervalDays, progress.repetitions, rating, now);
  // SM-2 leaves the FSRS phase and lapses alone, even on again, so a later switch back to
  // FSRS continues from where it was.
  return ReviewSchedulerOutput{
      .stability = progress.stability.value_or(initialStability(ratingIndex(rating))),
      .difficulty = progress.difficulty.value_or(fallbackDifficulty),
      .fsrsState = progress.fsrsState,
      .lapses = progress.lapses,
      .intervalDays = sm2.intervalDays,
      .dueAt = sm2.dueAt,
      .easeFactor = sm2.easeFactor,
      .repetitions = sm2.repetitions,
  };
}

std::int64_t ReviewScheduler::previewIntervalDays(const WordProgress& progress, ReviewRating rating,
                                                  platform::Date now, Engine engine) {
  return next(progress, rating, now, engine).intervalDays;
}

}  // namespace vorn
