#pragma once

#include <cstdint>
#include <limits>

#include "platform/foundation/Date.h"

namespace vorn::scheduling {

// `now` plus `days` calendar days in the Gregorian calendar of the current time zone, keeping
// the wall-clock time across daylight-saving changes; `now` itself for 0 days or when the
// calendar can form no such date.
platform::Date dueDate(platform::Date now, std::int64_t days);

// n + 1, staying at the largest value instead of overflowing.
constexpr std::int64_t incremented(std::int64_t n) {
  return n == std::numeric_limits<std::int64_t>::max() ? n : n + 1;
}

}  // namespace vorn::scheduling
