#pragma once

#include "platform/concurrency/Task.h"

#include <boost/asio/cancellation_signal.hpp>

#include <atomic>
#include <memory>

namespace platform {

// The handle of a spawned task: it can be cancelled and asked whether it has finished. Dropping
// the handle neither cancels nor waits for the task. Handles compare by identity. Any thread.
class TaskHandle {
 public:
  struct State {
    explicit State(Executor executor) : executor(std::move(executor)) {}
    Executor executor;                        // the task's own executor; emits run there
    boost::asio::cancellation_signal signal;  // touched only on `executor`
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> done{false};
  };

  TaskHandle() = default;  // refers to no task
  explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Asks the task to stop; it sees the request at its next sleep or cancellation check.
  // Asking twice, or after the task has ended, does nothing.
  void cancel() const;
  bool isCancelled() const { return state_ && state_->cancelRequested.load(); }
  bool isDone() const { return state_ && state_->done.load(); }
  explicit operator bool() const { return state_ != nullptr; }

  friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
