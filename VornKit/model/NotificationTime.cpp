#include "VornKit/model/NotificationTime.h"

namespace vorn {

NotificationTime NotificationTime::fromJSON(const platform::json::Object& o) {
  return NotificationTime{
      .hour = o.required<std::int64_t>("hour"),
      .min = o.required<std::int64_t>("min"),
  };
}

void NotificationTime::toJSON(platform::json::Writer& w) const {
  w.field("hour", hour);
  w.field("min", min);
}

}  // namespace vorn
