#include "VornKit/offline/PendingProgressWrite.h"

namespace vorn {

PendingProgressWrite PendingProgressWrite::fromJSON(const platform::json::Object& o) {
  return PendingProgressWrite{
      .id = o.required<platform::Uuid>("id"),
      .wordId = o.required<platform::Uuid>("wordId"),
      .userId = o.required<platform::Uuid>("userId"),
      .update = o.required<WordProgressUpdate>("update"),
  };
}

void PendingProgressWrite::toJSON(platform::json::Writer& w) const {
  w.field("id", id);
  w.field("wordId", wordId);
  w.field("userId", userId);
  w.field("update", update);
}

}  // namespace vorn
