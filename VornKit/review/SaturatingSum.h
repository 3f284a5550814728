#pragma once

#include <cstdint>
#include <limits>

namespace vorn {

// The exact sum of int64 values, held at the int64 limits only when that sum lies beyond them:
// the review engine's totals run over every stored row, and a corrupt row must neither turn a
// total's sign nor, once a later row brings the sum back within range, leave it at a limit
// (as a chain of saturatingAdd would). The running total wraps and the wraps are counted, so
// the true sum is wrapped + wraps * 2^64, whatever the order of the values.
class SaturatingSum {
 public:
  constexpr void add(std::int64_t value) {
    if (__builtin_add_overflow(wrapped_, value, &wrapped_)) wraps_ += value > 0 ? 1 : -1;
  }

  constexpr std::int64_t value() const {
    if (wraps_ > 0) return std::numeric_limits<std::int64_t>::max();
    if (wraps_ < 0) return std::numeric_limits<std::int64_t>::min();
    return wrapped_;
  }

 private:
  std::int64_t wrapped_ = 0;
  std::int64_t wraps_ = 0;  // at most one per value added, so it never overflows itself
};

}  // namespace vorn
