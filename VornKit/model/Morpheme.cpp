#include "VornKit/model/Morpheme.h"

namespace vorn {

Morpheme Morpheme::fromJSON(const platform::json::Object& o) {
  return Morpheme{
      .text = o.required<std::string>("text"),
      .type = o.required<MorphemeType>("type"),
      .gloss = o.required<std::string>("gloss"),
      .rootKey = o.optional<std::string>("root_key"),
  };
}

void Morpheme::toJSON(platform::json::Writer& w) const {
  w.field("text", text);
  w.field("type", type);
  w.field("gloss", gloss);
  w.field("root_key", rootKey);
}

}  // namespace vorn
