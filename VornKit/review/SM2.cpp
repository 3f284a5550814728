#include "VornKit/review/SM2.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "VornKit/model/RecordFields.h"
#include "VornKit/review/SchedulingMath.h"

namespace vorn {
namespace {

constexpr double hardMultiplier = 1.2;
constexpr double easyMultiplier = 1.3;

// Rounds halves away from zero and saturates to the 64-bit range, so that an out-of-range ease
// or interval from a foreign row cannot make the conversion undefined.
std::int64_t roundedDays(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  // 2^63 is exactly representable; every double below it converts safely.
  constexpr double limit = 9223372036854775808.0;
  if (r >= limit) return std::numeric_limits<std::int64_t>::max();
  if (r < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::int64_t multipliedInterval(double product) {
  return std::max<std::int64_t>(1, roundedDays(product));
}

}  // namespace

SM2NextState SM2::nextState(double easeFactor, std::int64_t intervalDays, std::int64_t repetitions,
                            ReviewRating rating, platform::Date now) {
  const double interval = static_cast<double>(intervalDays);
  double ease = easeFactor;
  std::int64_t days = 0;
  std::int64_t reps = 0;
  switch (rating) {
    case ReviewRating::again: ease = std::max(easeFactor - 0.2, minEaseFactor); break;
    case ReviewRating::hard:
      ease = std::max(easeFactor - 0.15, minEaseFactor);
      days = repetitions == 0 ? 1 : multipliedInterval(interval * hardMultiplier);
      reps = scheduling::incremented(repetitions);
      break;
    case ReviewRating::good:
      days = repetitions == 0   ? firstIntervalGood
             : repetitions == 1 ? secondIntervalGood
                                : multipliedInterval(interval * easeFactor);
      reps = scheduling::incremented(repetitions);
      break;
    case ReviewRating::easy:
      // The interval grows with the ease from before this rating; the ease rises afterwards.
      days = repetitions == 0   ? firstIntervalEasy
             : repetitions == 1 ? secondIntervalGood
                                : multipliedInterval(interval * easeFactor * easyMultiplier);
      ease = easeFactor + 0.15;
      reps = scheduling::incremented(repetitions);
      break;
  }
  return SM2NextState(ease, days, reps, scheduling::dueDate(now, days));
}

}  // namespace vorn

std::size_t std::hash<vorn::SM2NextState>::operator()(const vorn::SM2NextState& s) const noexcept {
  return vorn::record::hashFields(std::tie(s.easeFactor, s.intervalDays, s.repetitions, s.dueAt));
}
