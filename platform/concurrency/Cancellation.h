#pragma once

// Cooperative cancellation, carried by the Asio cancellation state of the running task.
//
// How it works:
// - A task started by `spawnOnMain`, `spawnDetached` or `runToCompletion` owns a cancellation
//   signal; `TaskHandle::cancel()` posts a terminal emit onto the task's own executor (never an
//   emit from inside the task, and never from another thread: both break Asio 1.81).
// - The state is sticky: once cancelled, a task stays cancelled, also for cancellations that
//   arrive while it waits on something that cannot be cancelled, or before it has started.
// - Awaited children (`co_await child()`) share the state; `runOn`/`Actor::run` forward it to the
//   body on the other executor; spawned and detached tasks start with a state of their own, and
//   so does a task awaited through `uncancelled`.
// - Our entry points switch off Asio's "throw at the next co_await once cancelled", so only the
//   operations that look at cancellation fail (sleeps, `checkCancellation`); other awaits go on.
//   Code must therefore start tasks through our helpers, never through a bare `co_spawn`.

#include "platform/concurrency/Task.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/post.hpp>

#include <stdexcept>

namespace platform {

// Thrown by the operations that honour cancellation (sleeps, `checkCancellation`).
class CancellationError : public std::runtime_error {
 public:
  CancellationError() : std::runtime_error("the task was cancelled") {}
};

// Whether the current task has been asked to stop.
inline Task<bool> isCancelled() {
  auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

// Throws `CancellationError` when the current task has been asked to stop.
inline Task<void> checkCancellation() {
  // Named first: g++ 12 mishandles a co_await inside an if condition.
  const bool cancelled = co_await isCancelled();
  if (cancelled) {
    throw CancellationError();
  }
}

// Lets other work on the current executor run before the task goes on.
inline Task<void> yield() {
  co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
}

namespace detail {

// The first frame of every task we start: cancellation becomes cooperative (see above).
// `yieldFirst` lets an emit that was posted before the task began land before its body runs.
template <typename T>
Task<T> cooperative(Task<T> body, bool yieldFirst = false) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (yieldFirst) {
    co_await yield();
  }
  co_return co_await std::move(body);
}

}  // namespace detail

// Awaits `task` in a cancellation state of its own, which nothing cancels: it runs to its end
// whatever happens to the caller, who is still cancelled afterwards and sees it at its next
// check. For work that must not stop half done once begun: a sign-in's write, a sign-out's end
// of the sessions on the server.
template <typename T>
Task<T> uncancelled(Task<T> task) {
  const auto executor = co_await boost::asio::this_coro::executor;
  // An empty slot: the caller's cancellation has no way in.
  co_return co_await boost::asio::co_spawn(
      executor, detail::cooperative(std::move(task)),
      boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(),
                                          boost::asio::use_awaitable));
}

}  // namespace platform
