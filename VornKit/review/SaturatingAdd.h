#pragma once

#include <cstdint>
#include <limits>

namespace vorn {

// a + b, held at the int64 limits instead of wrapping: the review engine's counters are summed
// over every stored row, and a corrupt row must not turn a total negative.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace vorn
