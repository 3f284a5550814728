#pragma once

// The shared background pool on which actors' strands and detached tasks run.
//
// Work nobody awaits (a detached review insert, a flush on an actor) may still be running when
// the app returns from `main`. The pool lets it finish first: when the main thread ends (its
// thread-local objects go before any static one), the exit waits until the pool has no work
// left, at most `exitDrainLimit`, then stops the pool's threads. So no pool thread still runs
// while the process's static objects (the kit's and its libraries') are destroyed, and a write
// that was started reaches its end. Work still going after the limit is left undone; the pool is
// never destroyed, so nothing of it runs or is destroyed later.

#include "platform/concurrency/Task.h"

#include <boost/asio/thread_pool.hpp>

#include <chrono>

namespace platform {

class BackgroundPool {
 public:
  static boost::asio::thread_pool& pool();
  static Executor executor();

  // How long the process's exit waits for the pool's work: well past a backend answer, short
  // of the HTTP client's whole-request limit, so a task that waits for ever (a stream nobody
  // ends, a hop to a main actor nobody runs any more) cannot hold the exit for long.
  static constexpr std::chrono::seconds exitDrainLimit{10};
};

}  // namespace platform
