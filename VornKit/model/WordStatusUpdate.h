#pragma once

#include "VornKit/model/WordStatus.h"
#include "platform/foundation/Json.h"

namespace vorn {

// A new status alone: the body of an update of a word row, {"status": raw value}.
struct WordStatusUpdate {
  WordStatus status = WordStatus::pendingAI;

  static WordStatusUpdate fromJSON(const platform::json::Object& object) {
    return WordStatusUpdate{object.required<WordStatus>("status")};
  }
  void toJSON(platform::json::Writer& writer) const { writer.field("status", status); }
};

}  // namespace vorn
