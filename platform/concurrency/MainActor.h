#pragma once

// The main actor: one io_context that the embedding app (or a test, through testing/) runs on
// its main thread. Main-actor objects are used only there; they check it in debug builds.

#include "platform/concurrency/RunOn.h"
#include "platform/concurrency/Task.h"

#include <boost/asio/io_context.hpp>

namespace platform {

class MainActor {
 public:
  // The process's main-actor context. Whoever owns the main thread runs it.
  static boost::asio::io_context& context();
  static Executor executor();

  // True inside a handler of the main context, or on the main thread outside of any handler
  // (plain calls from the app's own main-thread code). The main thread is the thread that
  // started the process unless `adoptCurrentThread` named another.
  static bool isCurrent();
  static void adoptCurrentThread();

  // Runs `body()` (a callable returning Task<R>) on the main actor and resumes the caller on
  // its own executor: the hop into a main-actor operation. See `runOn` for the rules.
  template <typename F>
  static auto run(F body) {
    return runOn(executor(), std::move(body));
  }
};

// Debug builds: stops the process with a diagnostic naming `caller` when not on the main actor.
#ifdef NDEBUG
inline void assertOnMainActor(const char*) {}
#else
void assertOnMainActor(const char* caller);
#endif

}  // namespace platform
