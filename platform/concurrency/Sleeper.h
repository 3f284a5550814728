#pragma once

// Sleeps that honour cancellation, through an injectable sleeper so that tests can pass through
// retries and countdowns without waiting (see testing/VirtualSleeper.h).

#include "platform/concurrency/Task.h"

#include <chrono>
#include <memory>

namespace platform {

// Where sleeps go. An implementation completes after `duration` (of its own notion of time) and
// throws `CancellationError` when the task is cancelled during the wait.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual Task<void> sleep(std::chrono::nanoseconds duration) = 0;

  // The process-wide sleeper (a real steady-clock one unless replaced). Any thread.
  static std::shared_ptr<Sleeper> current();
  // Installs `sleeper` (nullptr restores the real one) and returns the one it replaces.
  static std::shared_ptr<Sleeper> setCurrent(std::shared_ptr<Sleeper> sleeper);
};

// Real time: a steady_timer on the sleeping task's executor.
class SteadySleeper final : public Sleeper {
 public:
  Task<void> sleep(std::chrono::nanoseconds duration) override;
};

// Sleeps for `duration` through the current sleeper. Throws `CancellationError` at once when the
// task is already cancelled (also when that happened before this call), and as soon as a
// cancellation arrives during the wait.
Task<void> sleepFor(std::chrono::nanoseconds duration);

}  // namespace platform
