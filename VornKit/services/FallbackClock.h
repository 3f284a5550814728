#pragma once

#include "platform/concurrency/Task.h"

#include <cstdint>

namespace vorn {

// The clock the clipboard fallback reader waits on. Supplied by the embedding app (a real one
// can wait with platform::sleepFor). Each wait lasts about `ms` milliseconds; a wait that
// throws ends the read with no text.
class FallbackClock {
 public:
  virtual ~FallbackClock() = default;
  // Used while waiting for the copied text.
  virtual platform::Task<void> pollSleep(std::int64_t ms) = 0;
  // Used between attempts and between restore checks.
  virtual platform::Task<void> sleep(std::int64_t ms) = 0;
};

}  // namespace vorn
