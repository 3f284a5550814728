#pragma once

// The source of "now", injected wherever code needs the current time so that tests can hold
// time still or move it on.

#include <atomic>
#include <memory>

#include "platform/foundation/Date.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current moment. Implementations may be called from any thread.
  virtual Date now() const = 0;
};

// The wall clock of the machine.
class SystemClock final : public Clock {
 public:
  Date now() const override;
  // One shared instance for code that is not handed a clock.
  static SystemClock& shared();
  // The shared instance for holders of a shared_ptr<const Clock>; it owns nothing.
  static std::shared_ptr<const Clock> sharedPointer();
};

// A clock that stands still until a test sets or advances it. Thread-safe.
class SettableClock final : public Clock {
 public:
  explicit SettableClock(Date start = Date{}) : seconds_(start.secondsSinceReferenceDate) {}

  Date now() const override { return Date{seconds_.load()}; }
  void set(Date date) { seconds_.store(date.secondsSinceReferenceDate); }
  // Moves the clock on by `seconds` (negative moves it back).
  void advance(double seconds);

 private:
  std::atomic<double> seconds_;
};

}  // namespace platform
