#pragma once

// What the tasks of the process are waiting on, for a stall detector or a test's watchdog: each
// wait that depends on another task (a turn of a gate, a token refresh, a lock another process
// holds, an HTTP transfer) is noted for as long as it lasts. A note holds no token or other
// secret, only what is waited for. Any thread.
//
//   PendingWait noted("flush gate: the turn of the flush under way");
//   co_await ...;  // listed by PendingWait::all() until `noted` goes

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class PendingWait {
 public:
  explicit PendingWait(std::string what);
  ~PendingWait();
  PendingWait(const PendingWait&) = delete;
  PendingWait& operator=(const PendingWait&) = delete;

  // Every wait under way, the longest first: "<what> (for <n> ms)".
  static std::vector<std::string> all();

 private:
  std::uint64_t id_;
};

}  // namespace platform
