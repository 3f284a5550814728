#include "platform/concurrency/Spawn.h"

#include "platform/concurrency/BackgroundPool.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Diagnostics.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <exception>

namespace platform {

void TaskHandle::cancel() const {
  if (!state_ || state_->cancelRequested.exchange(true)) {
    return;
  }
  // Posted even when already on the task's executor: an emit from inside the running task makes
  // Asio 1.81 throw out of io_context::run().
  boost::asio::post(state_->executor, [state = state_] {
    state->signal.emit(boost::asio::cancellation_type::terminal);
  });
}

std::string describeFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

namespace {

bool isCancellation(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

Task<void> start(Task<void> body) {
  // Yielding first makes a spawn never run its body inside the spawning call (the spawner goes on
  // first, as with an unstructured task), and lets a cancel() that came in between land first.
  co_await detail::cooperative(std::move(body), true);
}

}  // namespace

TaskHandle spawnOn(Executor executor, Task<void> task, std::string label) {
  auto state = std::make_shared<TaskHandle::State>(executor);
  // The completion handler has no executor of its own, so Asio forwards our emits inline on the
  // task's executor rather than through a queued dispatch (the 1.81 use-after-free).
  auto completion = [state, label = std::move(label)](std::exception_ptr failure) {
    if (failure && !isCancellation(failure)) {
      diagnostic(label + " failed: " + describeFailure(failure));
    }
    state->done.store(true);  // after the line, so that whoever sees `done` sees the line too
  };
  boost::asio::co_spawn(
      executor, start(std::move(task)),
      boost::asio::bind_cancellation_slot(state->signal.slot(), std::move(completion)));
  return TaskHandle(std::move(state));
}

TaskHandle spawnOnMain(Task<void> task, std::string label) {
  return spawnOn(MainActor::executor(), std::move(task), std::move(label));
}

TaskHandle spawnDetached(Task<void> task, std::string label) {
  return spawnOn(boost::asio::make_strand(BackgroundPool::executor()), std::move(task),
                 std::move(label));
}

}  // namespace platform
