#pragma once

#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>

namespace vorn {

// A phrase the word is commonly used in, with its Chinese. Keys "en", "zh".
struct Collocation {
  std::string en;
  std::string zh;

  static Collocation fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const { return std::tie(en, zh); }
  friend bool operator==(const Collocation& a, const Collocation& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Collocation> {
  std::size_t operator()(const vorn::Collocation& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
