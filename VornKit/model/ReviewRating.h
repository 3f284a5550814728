#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <cstdint>

namespace vorn {

// The learner's grade of one answer, the input of scheduling. Travels as a bare JSON number
// 1 to 4; ratings have no ordering of their own.
enum class ReviewRating : std::int64_t { again = 1, hard = 2, good = 3, easy = 4 };

template <>
struct RawValueTable<ReviewRating> {
  using Raw = std::int64_t;
  static constexpr std::array<std::pair<ReviewRating, Raw>, 4> entries{{
      {ReviewRating::again, 1},
      {ReviewRating::hard, 2},
      {ReviewRating::good, 3},
      {ReviewRating::easy, 4},
  }};
  static constexpr bool listsAllCases = true;
};

}  // namespace vorn
