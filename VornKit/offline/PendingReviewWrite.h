#pragma once

#include "VornKit/model/ReviewInsert.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

namespace vorn {

// One answered card recorded offline and not yet stored by the backend: one entry of
// "reviews_queue.json", which holds a JSON array of them, oldest first. `reviewedAt` is the
// time of the answer, so the row stored later carries it rather than the time of the flush.
//
// JSON form (DateForm::secondsSince2001): keys "id", "review", "userId", "reviewedAt", all
// required; ids as upper-case UUID text (read in either case), "review" in the review insert's
// own snake_case form (absent optionals left out).
struct PendingReviewWrite {
  platform::Uuid id;
  ReviewInsert review;
  platform::Uuid userId;
  platform::Date reviewedAt{};

  static PendingReviewWrite fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
