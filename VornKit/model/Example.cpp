#include "VornKit/model/Example.h"

namespace vorn {

Example Example::fromJSON(const platform::json::Object& o) {
  return Example{
      .en = o.required<std::string>("en"),
      .zh = o.required<std::string>("zh"),
      .audioUrl = o.optional<std::string>("audio_url"),
  };
}

void Example::toJSON(platform::json::Writer& w) const {
  w.field("en", en);
  w.field("zh", zh);
  w.field("audio_url", audioUrl);
}

}  // namespace vorn
