#pragma once

// Driving the main actor from a test. Call these on the test's main thread, outside any
// main-actor handler. The background pool runs on its own threads meanwhile.

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Task.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::testing {

// Only a failing test waits this long. The sanitisers (ThreadSanitizer most) slow code down
// several times over, and more on a machine that runs other builds too.
#ifdef VORN_SANITIZED
inline constexpr std::chrono::milliseconds defaultTimeout{20000};
#else
inline constexpr std::chrono::milliseconds defaultTimeout{5000};
#endif

// Thrown when a task or condition was still pending at its deadline; gtest reports it as the
// test's failure instead of the test hanging.
class TimeoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs main-actor handlers until `done()` is true; false when `timeout` passed first.
bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = defaultTimeout);

// Runs main-actor handlers for `duration`: for what must not happen meanwhile.
void runFor(std::chrono::milliseconds duration);

// Runs the main actor until it has no work left (no ready handler, timer or hop in flight).
// Throws TimeoutError if work is still there after `timeout` (a timer far ahead, for example).
void runUntilIdle(std::chrono::milliseconds timeout = defaultTimeout);

namespace detail {

template <typename T>
struct Outcome {
  std::optional<T> value;
};
template <>
struct Outcome<void> {};

template <typename T>
struct RunState : Outcome<T> {
  boost::asio::cancellation_signal signal;
  std::exception_ptr failure;
  bool done = false;
};

template <typename T>
Task<void> runAndStore(Task<T> task, std::shared_ptr<RunState<T>> state) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
  } else {
    state->value.emplace(co_await std::move(task));
  }
}

}  // namespace detail

// Runs `task` on the main actor until it completes and returns its value or rethrows its
// exception. After `timeout` the task is cancelled and TimeoutError is thrown.
template <typename T>
T runToCompletion(Task<T> task, std::chrono::milliseconds timeout = defaultTimeout) {
  auto state = std::make_shared<detail::RunState<T>>();
  auto body = platform::detail::cooperative(detail::runAndStore(std::move(task), state));
  boost::asio::co_spawn(MainActor::executor(), std::move(body),
                        boost::asio::bind_cancellation_slot(state->signal.slot(),
                                                            [state](std::exception_ptr failure) {
                                                              state->failure = failure;
                                                              state->done = true;
                                                            }));
  if (!runUntil([&] { return state->done; }, timeout)) {
    // Cancelled and given a moment to unwind, so that it does not resume inside a later test.
    boost::asio::post(MainActor::executor(),
                      [state] { state->signal.emit(boost::asio::cancellation_type::terminal); });
    runUntil([&] { return state->done; }, std::chrono::milliseconds(200));
    throw TimeoutError("runToCompletion: the task did not complete within " +
                       std::to_string(timeout.count()) + " ms");
  }
  if (state->failure) {
    std::rethrow_exception(state->failure);
  }
  if constexpr (!std::is_void_v<T>) {
    return std::move(*state->value);
  }
}

}  // namespace platform::testing
