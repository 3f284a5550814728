#pragma once

#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace vorn {

// A time of day for a daily reminder. Neither field is range-checked: any integers are kept and
// written back as given. Keys "hour", "min".
struct NotificationTime {
  std::int64_t hour = 0;
  std::int64_t min = 0;

  static NotificationTime fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const { return std::tie(hour, min); }
  friend bool operator==(const NotificationTime& a, const NotificationTime& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::NotificationTime> {
  std::size_t operator()(const vorn::NotificationTime& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
