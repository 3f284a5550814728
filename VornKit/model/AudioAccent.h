#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// The pronunciation the learner prefers for word audio. Travels as its raw text.
enum class AudioAccent {
  us,  // "us": American
  uk,  // "uk": British
};

template <>
struct RawValueTable<AudioAccent> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<AudioAccent, Raw>, 2> entries{{
      {AudioAccent::us, "us"},
      {AudioAccent::uk, "uk"},
  }};
  static constexpr bool listsAllCases = true;
};

}  // namespace vorn
