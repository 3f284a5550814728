#include "VornKit/model/Meaning.h"

namespace vorn {

Meaning Meaning::fromJSON(const platform::json::Object& o) {
  return Meaning{
      .pos = o.required<std::string>("pos"),
      .zh = o.required<std::string>("zh"),
      .en = o.required<std::string>("en"),
  };
}

void Meaning::toJSON(platform::json::Writer& w) const {
  w.field("pos", pos);
  w.field("zh", zh);
  w.field("en", en);
}

}  // namespace vorn
