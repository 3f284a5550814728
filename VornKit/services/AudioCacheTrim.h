#pragma once

#include "platform/foundation/Date.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vorn {

// One regular file of the audio cache as the trim sees it.
struct TrimEntry {
  std::filesystem::path path;
  std::int64_t size = 0;
  std::optional<platform::Date> modified;  // nothing counts as the distant past
};

// Which entries a trim removes, as indices into `entriesInListingOrder`, in removal order:
// nothing when their total is `limit` or less; else the earliest modified first (equal dates in
// listing order) until the total of those left is at most `limit`. Pure; any thread.
std::vector<std::size_t> planTrim(const std::vector<TrimEntry>& entriesInListingOrder,
                                  std::int64_t limit);

// Brings the regular files directly inside `directory` to at most `limit` bytes in total, as
// planTrim says, with one listing. Entries that are not regular files or whose size cannot be
// read neither count nor go; nothing is removed recursively. A file that cannot be removed
// still counts as freed, so the pass ends as if it were gone. Never throws; any thread.
void trimDirectory(const std::filesystem::path& directory, std::int64_t limit);

}  // namespace vorn
