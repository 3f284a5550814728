#include "VornKit/model/WordProgress.h"

#include <limits>

namespace vorn {

namespace {

// A count at its largest value stays there rather than wrapping.
std::int64_t incremented(std::int64_t count) {
  return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

}  // namespace

WordProgress WordProgress::applying(const ReviewSchedulerOutput& output, platform::Date reviewedAt,
                                    bool wasCorrect) const {
  WordProgress next = *this;
  next.easeFactor = output.easeFactor;
  next.intervalDays = output.intervalDays;
  next.repetitions = output.repetitions;
  next.dueAt = output.dueAt;
  next.lastReviewedAt = reviewedAt;
  next.totalReviews = incremented(totalReviews);
  if (wasCorrect) next.correctReviews = incremented(correctReviews);
  next.stability = output.stability;
  next.difficulty = output.difficulty;
  next.fsrsState = output.fsrsState;
  next.lapses = output.lapses;
  next.updatedAt = reviewedAt;
  return next;
}

WordProgressUpdate WordProgress::asUpdate() const {
  return WordProgressUpdate{
      .easeFactor = easeFactor,
      .intervalDays = intervalDays,
      .repetitions = repetitions,
      .dueAt = dueAt,
      .lastReviewedAt = lastReviewedAt.value_or(updatedAt),
      .totalReviews = totalReviews,
      .correctReviews = correctReviews,
      .stability = stability,
      .difficulty = difficulty,
      .fsrsState = fsrsState,
      .lapses = lapses,
  };
}

WordProgress WordProgress::fromJSON(const platform::json::Object& o) {
  // Designated initialisers are evaluated in order, so keys are read in field order and the
  // first failing key is the one reported.
  return WordProgress{
      .wordId = o.required<platform::Uuid>("word_id"),
      .userId = o.required<platform::Uuid>("user_id"),
      .easeFactor = o.required<double>("ease_factor"),
      .intervalDays = o.required<std::int64_t>("interval_days"),
      .repetitions = o.required<std::int64_t>("repetitions"),
      .dueAt = o.required<platform::Date>("due_at"),
      .lastReviewedAt = o.optional<platform::Date>("last_reviewed_at"),
      .totalReviews = o.required<std::int64_t>("total_reviews"),
      .correctReviews = o.required<std::int64_t>("correct_reviews"),
      .stability = o.optional<double>("stability"),
      .difficulty = o.optional<double>("difficulty"),
      .fsrsState = o.valueOr<FSRSCardState>("fsrs_state", FSRSCardState::new_),
      .lapses = o.valueOr<std::int64_t>("lapses", 0),
      .createdAt = o.required<platform::Date>("created_at"),
      .updatedAt = o.required<platform::Date>("updated_at"),
  };
}

void WordProgress::toJSON(platform::json::Writer& w) const {
  w.field("word_id", wordId);
  w.field("user_id", userId);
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
  w.field("created_at", createdAt);
  w.field("updated_at", updatedAt);
}

}  // namespace vorn
