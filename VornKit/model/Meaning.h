#pragma once

#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>

namespace vorn {

// One sense of a word: part of speech, Chinese and English text. Keys "pos", "zh", "en".
struct Meaning {
  std::string pos;
  std::string zh;
  std::string en;

  static Meaning fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const { return std::tie(pos, zh, en); }
  friend bool operator==(const Meaning& a, const Meaning& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Meaning> {
  std::size_t operator()(const vorn::Meaning& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
