#include "VornKit/model/Collocation.h"

namespace vorn {

Collocation Collocation::fromJSON(const platform::json::Object& o) {
  return Collocation{
      .en = o.required<std::string>("en"),
      .zh = o.required<std::string>("zh"),
  };
}

void Collocation::toJSON(platform::json::Writer& w) const {
  w.field("en", en);
  w.field("zh", zh);
}

}  // namespace vorn
