#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// How a medal is shown to the user: not started, under way, or earned. No JSON form.
enum class MedalStatus { locked, active, earned };

template <>
struct RawValueTable<MedalStatus> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<MedalStatus, Raw>, 3> entries{{
      {MedalStatus::locked, "locked"},
      {MedalStatus::active, "active"},
      {MedalStatus::earned, "earned"},
  }};
  static constexpr bool listsAllCases = false;
};

}  // namespace vorn
