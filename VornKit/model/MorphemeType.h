#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// The kind of a morpheme. Travels as its raw text; offers no list of its cases.
enum class MorphemeType { prefix, root, suffix };

template <>
struct RawValueTable<MorphemeType> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<MorphemeType, Raw>, 3> entries{{
      {MorphemeType::prefix, "prefix"},
      {MorphemeType::root, "root"},
      {MorphemeType::suffix, "suffix"},
  }};
  static constexpr bool listsAllCases = false;
};

// The Chinese display label: "前缀", "词根", "后缀".
constexpr std::string_view label(MorphemeType type) {
  switch (type) {
    case MorphemeType::prefix: return "前缀";
    case MorphemeType::root: return "词根";
    case MorphemeType::suffix: return "后缀";
  }
  return {};
}

}  // namespace vorn
