#include "VornKit/model/ReviewInsert.h"

namespace vorn {

ReviewInsert ReviewInsert::fromJSON(const platform::json::Object& o) {
  return ReviewInsert{
      .wordId = o.required<platform::Uuid>("word_id"),
      .mode = o.required<ReviewMode>("mode"),
      .input = o.optional<std::string>("input"),
      .correct = o.required<bool>("correct"),
      .rating = o.required<ReviewRating>("rating"),
      .responseTimeMs = o.optional<std::int64_t>("response_time_ms"),
  };
}

void ReviewInsert::toJSON(platform::json::Writer& w) const {
  w.field("word_id", wordId);
  w.field("mode", mode);
  w.field("input", input);
  w.field("correct", correct);
  w.field("rating", rating);
  w.field("response_time_ms", responseTimeMs);
}

}  // namespace vorn
