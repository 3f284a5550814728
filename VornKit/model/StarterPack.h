#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/model/StarterWord.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {

// One themed pack of ready-made words, identified by its theme; words keep the file's order.
// Keys "theme", "subtitle", "words", all required.
struct StarterPack {
  std::string theme;
  std::string subtitle;
  std::vector<StarterWord> words;

  const std::string& id() const { return theme; }

  static StarterPack fromJSON(const platform::json::Object& object);

  auto fields() const { return std::tie(theme, subtitle, words); }
  friend bool operator==(const StarterPack& a, const StarterPack& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::StarterPack> {
  std::size_t operator()(const vorn::StarterPack& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
