#pragma once

#include "VornKit/model/MorphemeType.h"
#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace vorn {

// One piece of a word's make-up: its letters, kind and meaning, and the key that groups the
// morphemes of one root. Keys "text", "type", "gloss" and "root_key" (left out when absent).
struct Morpheme {
  std::string text;
  MorphemeType type = MorphemeType::root;
  std::string gloss;
  std::optional<std::string> rootKey;

  static Morpheme fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const { return std::tie(text, type, gloss, rootKey); }
  friend bool operator==(const Morpheme& a, const Morpheme& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Morpheme> {
  std::size_t operator()(const vorn::Morpheme& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
