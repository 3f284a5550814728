#pragma once

// Tests only: a pasteboard held in memory that counts its writes the way a real one does and
// records every restore the reader asks of it.

#include "VornKit/services/PasteboardController.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::testing {

class InMemoryPasteboard : public PasteboardController {
 public:
  // The representation that counts as plain text.
  static constexpr std::string_view plainTextType = "public.utf8-plain-text";

  struct Restore {
    PasteboardSnapshot snapshot;
    std::int64_t observedChangeCount;
  };

  // When set, `snapshot()` answers `unsupported` with this reason.
  std::optional<std::string> snapshotRefusal;
  // What `restore` does besides recording the call.
  enum class RestoreMode {
    answersCount,    // writes the snapshot and answers the count of that write
    writesSilently,  // writes but answers nothing, as a pasteboard that cannot tell its count
    writesNothing,   // neither writes nor answers: the write was lost
  };
  RestoreMode restoreMode = RestoreMode::answersCount;

  // A write by anyone (the user, another application, the copy): the count moves on.
  void write(PasteboardSnapshot contents);
  void writeString(const std::string& text);
  void writeNonText(const std::string& type, const std::string& data);

  const PasteboardSnapshot& contents() const { return contents_; }
  const std::vector<Restore>& restores() const { return restores_; }

  std::int64_t changeCount() const override { return changeCount_; }
  PasteboardState currentState() const override;
  SnapshotResult snapshot() override;
  std::optional<std::int64_t> restore(const PasteboardSnapshot& snapshot,
                                      std::int64_t observedChangeCount) override;

 private:
  PasteboardSnapshot contents_;
  std::int64_t changeCount_ = 1;
  std::vector<Restore> restores_;
};

}  // namespace vorn::testing
