#include "VornKit/offline/ReviewSnapshot.h"

namespace vorn {

ReviewSnapshot ReviewSnapshot::fromJSON(const platform::json::Object& o) {
  return ReviewSnapshot{
      .words = o.required<std::vector<Word>>("words"),
      .progress = o.required<std::vector<WordProgress>>("progress"),
      .settings = o.optional<UserSettings>("settings"),
      .capturedAt = o.required<platform::Date>("capturedAt"),
  };
}

void ReviewSnapshot::toJSON(platform::json::Writer& w) const {
  w.field("words", words);
  w.field("progress", progress);
  w.field("settings", settings);
  w.field("capturedAt", capturedAt);
}

}  // namespace vorn
