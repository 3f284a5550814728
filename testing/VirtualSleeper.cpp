#include "testing/VirtualSleeper.h"

#include "platform/concurrency/Cancellation.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>

namespace platform::testing {

// A manual-mode sleep: a timer that never expires by itself; `advance` cancels it with `fired`
// set, a cancellation of the task cancels it with `fired` still false. Both happen on the
// timer's executor, so neither needs a lock.
struct VirtualSleeper::Pending {
  explicit Pending(const Executor& executor, std::chrono::nanoseconds end,
                   std::chrono::nanoseconds duration)
      : timer(executor, boost::asio::steady_timer::time_point::max()),
        end(end),
        duration(duration) {}

  boost::asio::steady_timer timer;
  const std::chrono::nanoseconds end;
  const std::chrono::nanoseconds duration;
  bool fired = false;
};

Task<void> VirtualSleeper::sleep(std::chrono::nanoseconds duration) {
  duration = std::max(duration, std::chrono::nanoseconds(0));
  if (mode_ == Mode::instant) {
    co_await yield();
    const bool cancelled = co_await isCancelled();
    if (cancelled) {
      std::lock_guard lock(mutex_);
      ++cancelled_;
      throw CancellationError();
    }
    {
      std::lock_guard lock(mutex_);
      pass(duration);
    }
    finished(duration);
    co_return;
  }

  const Executor executor = co_await boost::asio::this_coro::executor;
  std::shared_ptr<Pending> pending;
  {
    std::lock_guard lock(mutex_);
    pending = std::make_shared<Pending>(executor, now_ + duration, duration);
    pending_.push_back(pending);
  }
  co_await pending->timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  if (pending->fired) {
    finished(duration);
    co_return;
  }
  std::lock_guard lock(mutex_);
  std::erase(pending_, pending);
  ++cancelled_;
  throw CancellationError();
}

void VirtualSleeper::advance(std::chrono::nanoseconds duration) {
  std::vector<std::shared_ptr<Pending>> due;
  {
    std::lock_guard lock(mutex_);
    pass(duration);
    auto isDue = [this](const auto& pending) { return pending->end <= now_; };
    std::copy_if(pending_.begin(), pending_.end(), std::back_inserter(due), isDue);
    std::erase_if(pending_, isDue);
  }
  // Earliest first, so that sleeps on one executor wake in the order of their ends.
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a->end < b->end; });
  for (auto& pending : due) {
    boost::asio::post(pending->timer.get_executor(), [pending] {
      pending->fired = true;
      pending->timer.cancel();
    });
  }
}

void VirtualSleeper::pass(std::chrono::nanoseconds duration) {
  now_ += duration;
  if (clock_) {
    clock_->advance(std::chrono::duration<double>(duration).count());
  }
}

void VirtualSleeper::finished(std::chrono::nanoseconds duration) {
  std::lock_guard lock(mutex_);
  completed_.push_back(duration);
}

std::chrono::nanoseconds VirtualSleeper::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::vector<std::chrono::nanoseconds> VirtualSleeper::completedSleeps() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

int VirtualSleeper::cancelledCount() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

int VirtualSleeper::pendingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pending_.size());
}

}  // namespace platform::testing
