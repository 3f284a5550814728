#include "VornKit/services/InMemoryPasteboard.h"

#include <utility>

namespace vorn::testing {

void InMemoryPasteboard::write(PasteboardSnapshot contents) {
  contents_ = std::move(contents);
  ++changeCount_;
}

void InMemoryPasteboard::writeString(const std::string& text) {
  write(PasteboardSnapshot{{{{std::string(plainTextType), text}}}});
}

void InMemoryPasteboard::writeNonText(const std::string& type, const std::string& data) {
  write(PasteboardSnapshot{{{{type, data}}}});
}

PasteboardState InMemoryPasteboard::currentState() const {
  if (contents_.items.empty()) {
    return {changeCount_, std::nullopt, PasteboardState::Kind::empty};
  }
  for (const auto& item : contents_.items) {
    for (const auto& entry : item) {
      if (entry.type == plainTextType) {
        return {changeCount_, entry.data, PasteboardState::Kind::string};
      }
    }
  }
  return {changeCount_, std::nullopt, PasteboardState::Kind::nonText};
}

SnapshotResult InMemoryPasteboard::snapshot() {
  if (snapshotRefusal) {
    return SnapshotResult::unsupported(*snapshotRefusal);
  }
  return SnapshotResult::ok(contents_);
}

std::optional<std::int64_t> InMemoryPasteboard::restore(const PasteboardSnapshot& snapshot,
                                                        std::int64_t observedChangeCount) {
  restores_.push_back({snapshot, observedChangeCount});
  switch (restoreMode) {
    case RestoreMode::answersCount: write(snapshot); return changeCount_;
    case RestoreMode::writesSilently: write(snapshot); return std::nullopt;
    case RestoreMode::writesNothing: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorn::testing
