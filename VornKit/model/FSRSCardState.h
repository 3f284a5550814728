#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <cstdint>

namespace vorn {

// The FSRS memory phase of a card. Travels as a bare JSON integer 0 to 3.
enum class FSRSCardState : std::int64_t { new_ = 0, learning = 1, review = 2, relearning = 3 };

template <>
struct RawValueTable<FSRSCardState> {
  using Raw = std::int64_t;
  static constexpr std::array<std::pair<FSRSCardState, Raw>, 4> entries{{
      {FSRSCardState::new_, 0},
      {FSRSCardState::learning, 1},
      {FSRSCardState::review, 2},
      {FSRSCardState::relearning, 3},
  }};
  static constexpr bool listsAllCases = true;
};

}  // namespace vorn
