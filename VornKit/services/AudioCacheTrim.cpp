#include "VornKit/services/AudioCacheTrim.h"

#include "platform/foundation/Files.h"

#include <algorithm>
#include <exception>
#include <numeric>

namespace vorn {

std::vector<std::size_t> planTrim(const std::vector<TrimEntry>& entriesInListingOrder,
                                  std::int64_t limit) {
  std::int64_t total = 0;
  for (const auto& entry : entriesInListingOrder) {
    total += entry.size;
  }
  if (total <= limit) {
    return {};
  }
  std::vector<std::size_t> order(entriesInListingOrder.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto modified = [&](std::size_t i) {
    return entriesInListingOrder[i]
        .modified.value_or(platform::Date::distantPast())
        .secondsSinceReferenceDate;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return modified(a) < modified(b); });
  std::vector<std::size_t> removals;
  for (const std::size_t i : order) {
    if (total <= limit) {
      break;
    }
    removals.push_back(i);
    total -= entriesInListingOrder[i].size;
  }
  return removals;
}

void trimDirectory(const std::filesystem::path& directory, std::int64_t limit) {
  std::vector<platform::DirectoryEntry> listing;
  try {
    listing = platform::listDirectory(directory);
  } catch (const std::exception&) {
    return;
  }
  std::vector<TrimEntry> entries;
  entries.reserve(listing.size());
  for (auto& entry : listing) {
    // Only regular files report a size: directories, links and the unreadable stay out.
    if (entry.size) {
      entries.push_back(
          {std::move(entry.path), static_cast<std::int64_t>(*entry.size), entry.modificationDate});
    }
  }
  for (const std::size_t i : planTrim(entries, limit)) {
    try {
      platform::removeFile(entries[i].path);
    } catch (const std::exception&) {
      // Counted as freed all the same: the pass must end, and the next download trims again.
    }
  }
}

}  // namespace vorn
