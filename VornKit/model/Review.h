#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/model/ReviewMode.h"
#include "VornKit/model/ReviewRating.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace vorn {

// One stored answered card: a row of the backend table "reviews", identified by `id`. Built by
// decoding a row; equality and hashing cover all nine fields in order.
struct Review {
  platform::Uuid id;
  platform::Uuid wordId;
  platform::Uuid userId;
  platform::Date reviewedAt{};
  ReviewMode mode = ReviewMode::dictation;
  std::optional<std::string> input;  // what the learner typed, when recorded
  bool correct = false;
  ReviewRating rating = ReviewRating::again;
  std::optional<std::int64_t> responseTimeMs;

  // "input" and "response_time_ms" may be missing or null; every other key is required.
  static Review fromJSON(const platform::json::Object& object);
  // An absent "input" or "response_time_ms" is left out, never written as null.
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(id, wordId, userId, reviewedAt, mode, input, correct, rating, responseTimeMs);
  }
  friend bool operator==(const Review& a, const Review& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Review> {
  std::size_t operator()(const vorn::Review& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
