#include "testing/RunToCompletion.h"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <cassert>

namespace platform::testing {
namespace {

using Clock = std::chrono::steady_clock;

boost::asio::io_context& mainContext() {
  auto& context = MainActor::context();
  assert(!context.get_executor().running_in_this_thread() &&
         "a test helper was called from a main-actor handler");
  if (context.stopped()) {
    context.restart();
  }
  return context;
}

}  // namespace

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto& context = mainContext();
  // Keeps run_one_for waiting for handlers that pool threads will post, instead of returning.
  auto guard = boost::asio::make_work_guard(context);
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    // With the guard held the context cannot be out of work, so a stop seen here is a late one:
    // the io_context asks to stop when its work count touches zero, in a step after the count,
    // and a release of work on another thread between two calls can land its stop after this
    // call has started the context again. Left stopped, it would run nothing more, and every
    // completion posted to it would wait for ever.
    if (context.stopped()) {
      context.restart();
    }
    context.run_one_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10)));
  }
  return true;
}

void runFor(std::chrono::milliseconds duration) {
  runUntil([] { return false; }, duration);
}

void runUntilIdle(std::chrono::milliseconds timeout) {
  auto& context = mainContext();
  const auto deadline = Clock::now() + timeout;
  while (!context.stopped()) {
    const auto now = Clock::now();
    if (now >= deadline) {
      throw TimeoutError("runUntilIdle: the main actor still had work after " +
                         std::to_string(timeout.count()) + " ms");
    }
    context.run_one_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10)));
  }
}

}  // namespace platform::testing
