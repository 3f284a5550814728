#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vorn {

// `items` cut into consecutive chunks of `size` (the last one shorter), in order; no chunk for
// an empty list. `size` must be at least 1. Pure.
template <typename T>
std::vector<std::vector<T>> chunked(const std::vector<T>& items, std::size_t size) {
  std::vector<std::vector<T>> chunks;
  for (std::size_t start = 0; start < items.size(); start += size) {
    const auto end =
        items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), start + size));
    chunks.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(start), end);
  }
  return chunks;
}

}  // namespace vorn
