#pragma once

// Holding an owner weakly from a task: the task keeps only a weak_ptr while it waits and takes a
// strong reference again after each co_await, ending when the owner is gone.
//
//   WeakOwner owner(model);               // in the spawning code
//   ...                                   // in the task:
//   auto self = co_await owner.after(sleepFor(1s));
//   if (!self) co_return;                 // the owner was released during the wait

#include "platform/concurrency/Task.h"

#include <memory>

namespace platform {

template <typename T>
class WeakOwner {
 public:
  explicit WeakOwner(const std::shared_ptr<T>& owner) : owner_(owner) {}
  explicit WeakOwner(std::weak_ptr<T> owner) : owner_(std::move(owner)) {}

  // A strong reference, or nullptr once the owner is gone.
  std::shared_ptr<T> lock() const { return owner_.lock(); }
  bool isGone() const { return owner_.expired(); }

  // Awaits `step` without holding the owner, then locks it. Exceptions of `step` pass through.
  Task<std::shared_ptr<T>> after(Task<void> step) const {
    co_await std::move(step);
    co_return owner_.lock();
  }

 private:
  std::weak_ptr<T> owner_;
};

}  // namespace platform
