#pragma once

// The pauses of a wait for a lock whose holders keep it for a few file operations: short at
// first, and never long, so that the lock is taken soon after it is given up. The wait ends at
// its bound; the waiter spends each pause so that its thread is free meanwhile or merely sleeps
// (a timer, a sleep), never blocked in the lock itself.

#include <algorithm>
#include <chrono>

namespace platform {

class LockWait {
 public:
  explicit LockWait(std::chrono::steady_clock::duration bound)
      : deadline_(std::chrono::steady_clock::now() + bound) {}

  // Whether the bound has passed: the waiter gives up.
  bool over() const { return std::chrono::steady_clock::now() >= deadline_; }

  // The pause before the next attempt.
  std::chrono::milliseconds nextPause() {
    const auto pause = pause_;
    pause_ = std::min(pause_ * 2, longestPause);
    return pause;
  }

 private:
  static constexpr std::chrono::milliseconds longestPause{50};

  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds pause_{2};
};

}  // namespace platform
