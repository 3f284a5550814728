#include "VornKit/offline/PendingReviewWrite.h"

namespace vorn {

PendingReviewWrite PendingReviewWrite::fromJSON(const platform::json::Object& o) {
  return PendingReviewWrite{
      .id = o.required<platform::Uuid>("id"),
      .review = o.required<ReviewInsert>("review"),
      .userId = o.required<platform::Uuid>("userId"),
      .reviewedAt = o.required<platform::Date>("reviewedAt"),
  };
}

void PendingReviewWrite::toJSON(platform::json::Writer& w) const {
  w.field("id", id);
  w.field("review", review);
  w.field("userId", userId);
  w.field("reviewedAt", reviewedAt);
}

}  // namespace vorn
