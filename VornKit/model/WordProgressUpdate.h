#pragma once

#include "VornKit/model/FSRSCardState.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>

namespace vorn {

// The written part of a progress row: what a review hands to saveProgress and what the offline
// store queues. WordProgress without the two ids and the two row times, lastReviewedAt
// required. A JSON form and nothing else (no equality, no hashing).
struct WordProgressUpdate {
  double easeFactor = 0;
  std::int64_t intervalDays = 0;
  std::int64_t repetitions = 0;
  platform::Date dueAt{};
  platform::Date lastReviewedAt{};
  std::int64_t totalReviews = 0;
  std::int64_t correctReviews = 0;
  std::optional<double> stability;
  std::optional<double> difficulty;
  FSRSCardState fsrsState = FSRSCardState::new_;
  std::int64_t lapses = 0;

  // A missing or null "fsrs_state" is new and "lapses" 0; "stability" and "difficulty" are
  // written only when present.
  static WordProgressUpdate fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
