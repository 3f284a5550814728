#pragma once

// An actor's serial executor: a strand on the shared background pool. Each public operation of
// an actor runs its body through `run`, so bodies never overlap, and they interleave only at
// their co_await points, as actor reentrancy does:
//
//   Task<int> Counter::increment() {
//     return actor_.run([this]() -> Task<int> { co_return ++value_; });
//   }
//
// The object must outlive the operations it has started (hold it in a shared_ptr).

#include "platform/concurrency/BackgroundPool.h"
#include "platform/concurrency/RunOn.h"
#include "platform/concurrency/Task.h"

#include <boost/asio/strand.hpp>

namespace platform {

class Actor {
 public:
  Actor() : Actor(BackgroundPool::executor()) {}
  explicit Actor(const Executor& executor) : strand_(boost::asio::make_strand(executor)) {}

  // Runs `body()` (a callable returning Task<R>) on the strand; see `runOn`.
  template <typename F>
  auto run(F body) const {
    return runOn(strand_, std::move(body));
  }

  // Whether the caller is running on this actor, for debug assertions.
  bool isCurrent() const { return strand_.running_in_this_thread(); }

  const boost::asio::strand<Executor>& executor() const { return strand_; }

 private:
  boost::asio::strand<Executor> strand_;
};

}  // namespace platform
