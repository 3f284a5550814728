#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// The way one card is asked in a review. Travels as its raw text.
enum class ReviewMode {
  dictation,  // "dictation"
  listen,     // "listen"
  fillBlank,  // "fill_blank": fill in the blank in an example sentence
};

template <>
struct RawValueTable<ReviewMode> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<ReviewMode, Raw>, 3> entries{{
      {ReviewMode::dictation, "dictation"},
      {ReviewMode::listen, "listen"},
      {ReviewMode::fillBlank, "fill_blank"},
  }};
  static constexpr bool listsAllCases = true;
};

}  // namespace vorn
