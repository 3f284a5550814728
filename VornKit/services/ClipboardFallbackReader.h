#pragma once

#include "VornKit/services/CopyKeystroke.h"
#include "VornKit/services/FallbackClock.h"
#include "VornKit/services/PasteboardController.h"
#include "VornKit/services/SecureInputGuard.h"
#include "platform/concurrency/Actor.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vorn {

// Timing of a read, in milliseconds (and the number of copy attempts).
struct ClipboardFallbackReaderConfig {
  std::int64_t primaryDeadlineMs = 600;  // longest wait for the copy to change the pasteboard
  std::int64_t settleWindowMs = 150;     // longest further wait for plain text after the change
  std::int64_t pollStepMs = 5;           // step of every polling loop; 0 or less counts as 1
  std::int64_t maxAttempts = 2;          // number of copy attempts
  std::int64_t retryDelayMs = 150;       // pause between two attempts
  std::int64_t restoreSettleMs =
      80;  // how long restored contents must stay for the restore to hold
  std::int64_t restoreDeadlineMs = 700;  // longest time spent restoring and watching

  friend bool operator==(const ClipboardFallbackReaderConfig&,
                         const ClipboardFallbackReaderConfig&) = default;
};

// Reads the user's selection in the frontmost application when the embedding app cannot read it
// directly: it takes a snapshot of the pasteboard, posts the copy keystroke, waits for the copied
// plain text, and writes the user's previous contents back, watching for a while that they stay.
// It gives up rather than risk the user's pasteboard: under secure input, when the pasteboard
// moved on its own, when the caller's context is no longer valid, and when something else
// writes to the pasteboard during the restore (only an empty pasteboard or a text this read
// copied is ever overwritten). A pasteboard whose restore answers no count is written again at
// every step of the watch while it still holds what the reader may overwrite, up to the restore
// deadline: without a count the reader cannot tell a restore that took from one that was lost.
//
// An actor: reads run on its own strand and interleave only at the clock's waits; a read that
// starts while another is under way answers nothing at once. The collaborators, the context
// check and `sanitize` are called on the actor. The reader must outlive its reads (hold it in a
// shared_ptr).
class ClipboardFallbackReader {
 public:
  using Config = ClipboardFallbackReaderConfig;
  // Accepts (possibly rewriting) or refuses the copied text. Callable from any task.
  using Sanitize = std::function<std::optional<std::string>(const std::string&)>;

  ClipboardFallbackReader(std::shared_ptr<PasteboardController> pb,
                          std::shared_ptr<CopyKeystroke> keys,
                          std::shared_ptr<SecureInputGuard> secure,
                          std::shared_ptr<FallbackClock> clock, Config config, Sanitize sanitize);

  // The selected text after `sanitize`, or nothing. `baseline` is a change count the caller saw
  // earlier (the read gives up when the pasteboard has moved since); `isContextValid` is asked
  // before each step that would touch the pasteboard, and only during this call. Never throws:
  // every refusal and failure (a collaborator throwing, the calling task cancelled) answers
  // nothing, and once the keystroke was posted the user's contents are restored first.
  platform::Task<std::optional<std::string>> read(std::optional<std::int64_t> baseline,
                                                  std::function<bool()> isContextValid);

 private:
  using Texts = std::set<std::string>;

  platform::Task<std::optional<std::string>> readOnActor(std::optional<std::int64_t> baseline,
                                                         std::function<bool()> isContextValid);
  platform::Task<std::optional<std::string>> copySelection(
      std::optional<std::int64_t> baseline, const std::function<bool()>& isContextValid);
  platform::Task<std::optional<std::string>> copyOnce(const PasteboardSnapshot& snapshot,
                                                      Texts& copiedTexts);
  platform::Task<std::optional<std::string>> waitForCopiedText(std::int64_t after);
  platform::Task<void> restorePasteboard(const PasteboardSnapshot& snapshot, std::int64_t before,
                                         const Texts& copiedTexts);
  // `firstAnswer` is what the first restore answered: the count of its write, or nothing.
  platform::Task<void> watchRestore(const PasteboardSnapshot& snapshot, std::int64_t before,
                                    const Texts& copiedTexts,
                                    std::optional<std::int64_t> firstAnswer);
  std::int64_t pollStep() const;

  std::shared_ptr<PasteboardController> pb_;
  std::shared_ptr<CopyKeystroke> keys_;
  std::shared_ptr<SecureInputGuard> secure_;
  std::shared_ptr<FallbackClock> clock_;
  const Config config_;
  const Sanitize sanitize_;
  bool inFlight_ = false;  // only on the actor
  platform::Actor actor_;
};

}  // namespace vorn
