#include "VornKit/model/Review.h"

namespace vorn {

Review Review::fromJSON(const platform::json::Object& o) {
  return Review{
      .id = o.required<platform::Uuid>("id"),
      .wordId = o.required<platform::Uuid>("word_id"),
      .userId = o.required<platform::Uuid>("user_id"),
      .reviewedAt = o.required<platform::Date>("reviewed_at"),
      .mode = o.required<ReviewMode>("mode"),
      .input = o.optional<std::string>("input"),
      .correct = o.required<bool>("correct"),
      .rating = o.required<ReviewRating>("rating"),
      .responseTimeMs = o.optional<std::int64_t>("response_time_ms"),
  };
}

void Review::toJSON(platform::json::Writer& w) const {
  w.field("id", id);
  w.field("word_id", wordId);
  w.field("user_id", userId);
  w.field("reviewed_at", reviewedAt);
  w.field("mode", mode);
  w.field("input", input);
  w.field("correct", correct);
  w.field("rating", rating);
  w.field("response_time_ms", responseTimeMs);
}

}  // namespace vorn
