#include "VornKit/model/WordProgressUpdate.h"

namespace vorn {

WordProgressUpdate WordProgressUpdate::fromJSON(const platform::json::Object& o) {
  return WordProgressUpdate{
      .easeFactor = o.required<double>("ease_factor"),
      .intervalDays = o.required<std::int64_t>("interval_days"),
      .repetitions = o.required<std::int64_t>("repetitions"),
      .dueAt = o.required<platform::Date>("due_at"),
      .lastReviewedAt = o.required<platform::Date>("last_reviewed_at"),
      .totalReviews = o.required<std::int64_t>("total_reviews"),
      .correctReviews = o.required<std::int64_t>("correct_reviews"),
      .stability = o.optional<double>("stability"),
      .difficulty = o.optional<double>("difficulty"),
      .fsrsState = o.valueOr<FSRSCardState>("fsrs_state", FSRSCardState::new_),
      .lapses = o.valueOr<std::int64_t>("lapses", 0),
  };
}

void WordProgressUpdate::toJSON(platform::json::Writer& w) const {
  w.field("ease_factor", easeFactor);
  w.field("interval_days", intervalDays);
  w.field("repetitions", repetitions);
  w.field("due_at", dueAt);
  w.field("last_reviewed_at", lastReviewedAt);
  w.field("total_reviews", totalReviews);
  w.field("correct_reviews", correctReviews);
  w.field("stability", stability);
  w.field("difficulty", difficulty);
  w.field("fsrs_state", fsrsState);
  w.field("lapses", lapses);
}

}  // namespace vorn
