#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// Whether a milestone row was seeded from the medal catalogue or made by the user. Travels as
// its raw text; offers no list of its cases.
enum class MilestoneKind { preset, custom };

template <>
struct RawValueTable<MilestoneKind> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<MilestoneKind, Raw>, 2> entries{{
      {MilestoneKind::preset, "preset"},
      {MilestoneKind::custom, "custom"},
  }};
  static constexpr bool listsAllCases = false;
};

}  // namespace vorn
