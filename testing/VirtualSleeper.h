#pragma once

// Virtual time for sleeps, so that tests pass through retries and countdowns without waiting.
// Install one with ScopedSleeper for the length of a test.
// - instant: each sleep yields once to other work on its executor, then ends, and virtual time
//   moves on by its duration (a 3-attempt retry with 400 ms pauses takes no real time);
// - manual: sleeps wait until `advance` moves virtual time past their end.
// Cancellation is honoured in both modes, as by a real sleep. A SettableClock given to it moves
// on with virtual time, for code that sleeps and then reads the clock. Thread-safe.

#include "platform/concurrency/Sleeper.h"
#include "platform/foundation/Clock.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::testing {

class VirtualSleeper final : public Sleeper {
 public:
  enum class Mode { instant, manual };

  explicit VirtualSleeper(Mode mode = Mode::instant, std::shared_ptr<SettableClock> clock = nullptr)
      : mode_(mode), clock_(std::move(clock)) {}

  Task<void> sleep(std::chrono::nanoseconds duration) override;

  // Manual mode: moves virtual time on and ends the sleeps that are then due; they resume when
  // their executor next runs (for the main actor: the next runUntil/runToCompletion/runUntilIdle).
  void advance(std::chrono::nanoseconds duration);

  // Virtual time passed since construction.
  std::chrono::nanoseconds now() const;
  // The durations of the sleeps that ran to their end, in the order they ended.
  std::vector<std::chrono::nanoseconds> completedSleeps() const;
  // Sleeps that ended by cancellation.
  int cancelledCount() const;
  // Manual mode: sleeps still waiting.
  int pendingCount() const;

 private:
  struct Pending;

  void finished(std::chrono::nanoseconds duration);
  void pass(std::chrono::nanoseconds duration);  // with mutex_ held

  const Mode mode_;
  const std::shared_ptr<SettableClock> clock_;
  mutable std::mutex mutex_;
  std::chrono::nanoseconds now_{0};
  std::vector<std::chrono::nanoseconds> completed_;
  int cancelled_ = 0;
  std::vector<std::shared_ptr<Pending>> pending_;
};

// Installs a sleeper as the process-wide one for its lifetime, restoring the previous one after.
class ScopedSleeper {
 public:
  explicit ScopedSleeper(std::shared_ptr<Sleeper> sleeper)
      : previous_(Sleeper::setCurrent(std::move(sleeper))) {}
  ~ScopedSleeper() { Sleeper::setCurrent(std::move(previous_)); }
  ScopedSleeper(const ScopedSleeper&) = delete;
  ScopedSleeper& operator=(const ScopedSleeper&) = delete;

 private:
  std::shared_ptr<Sleeper> previous_;
};

}  // namespace platform::testing
