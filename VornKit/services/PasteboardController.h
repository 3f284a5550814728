#pragma once

#include "VornKit/services/PasteboardSnapshot.h"
#include "VornKit/services/PasteboardState.h"

#include <cstdint>
#include <optional>

namespace vorn {

// The general pasteboard, as the clipboard fallback reader sees it. The embedding app supplies
// it; the reader calls it only from its own actor, one call at a time. A call may throw: the
// reader then ends its read with no text (restoring what it can).
class PasteboardController {
 public:
  virtual ~PasteboardController() = default;

  // A counter that takes a new value with every write to the pasteboard.
  virtual std::int64_t changeCount() const = 0;
  // Count, plain text and kind, read together.
  virtual PasteboardState currentState() const = 0;
  // A copy of every item with every representation, or `unsupported` with a reason.
  virtual SnapshotResult snapshot() = 0;
  // Writes `snapshot` back. `observedChangeCount` is the count the reader has just observed.
  // Answers the change count this write produced, or nothing when it cannot tell.
  virtual std::optional<std::int64_t> restore(const PasteboardSnapshot& snapshot,
                                              std::int64_t observedChangeCount) = 0;
};

}  // namespace vorn
