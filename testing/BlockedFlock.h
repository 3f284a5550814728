#pragma once

// Test support (header only): whether a thread of this process waits in flock, read from the
// kernel's table of locks, so that a test can act while a lock's waiter is blocked.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace platform::testing {

// Yields until a thread of this process is blocked in flock; false when none is by `timeout`.
inline bool awaitBlockedFlock(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  // "->" marks a waiter: "1: -> FLOCK  ADVISORY  WRITE <pid> <device>:<inode> 0 EOF".
  const std::string mine = " FLOCK  ADVISORY  WRITE " + std::to_string(::getpid()) + " ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(mine) != std::string::npos)
        return true;
    }
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace platform::testing
