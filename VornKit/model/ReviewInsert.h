#pragma once

#include "VornKit/model/ReviewMode.h"
#include "VornKit/model/ReviewRating.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

// The review of one answered card as the session hands it on. It carries neither the user nor
// the time of the answer: the layer that stores it adds those in a record of its own. Stores
// its values as given; no equality or hashing.
struct ReviewInsert {
  platform::Uuid wordId;
  ReviewMode mode = ReviewMode::dictation;
  std::optional<std::string> input;
  bool correct = false;
  ReviewRating rating = ReviewRating::again;
  std::optional<std::int64_t> responseTimeMs;

  // Keys "word_id", "mode", "correct", "rating" required; "input" and "response_time_ms"
  // may be missing or null. Absent optionals are left out when writing.
  static ReviewInsert fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
