#include "platform/concurrency/Sleeper.h"

#include "platform/concurrency/Cancellation.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>

#include <mutex>

namespace platform {
namespace {

std::mutex currentMutex;

std::shared_ptr<Sleeper>& currentSleeper() {
  static std::shared_ptr<Sleeper> sleeper = std::make_shared<SteadySleeper>();
  return sleeper;
}

}  // namespace

std::shared_ptr<Sleeper> Sleeper::current() {
  std::lock_guard lock(currentMutex);
  return currentSleeper();
}

std::shared_ptr<Sleeper> Sleeper::setCurrent(std::shared_ptr<Sleeper> sleeper) {
  if (!sleeper) {
    sleeper = std::make_shared<SteadySleeper>();
  }
  std::lock_guard lock(currentMutex);
  std::swap(currentSleeper(), sleeper);
  return sleeper;
}

Task<void> SteadySleeper::sleep(std::chrono::nanoseconds duration) {
  boost::asio::steady_timer timer(
      co_await boost::asio::this_coro::executor,
      std::chrono::duration_cast<boost::asio::steady_timer::duration>(duration));
  // The timer's wait is bound to the task's cancellation slot, so a cancellation ends it early.
  auto [error] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  if (error == boost::asio::error::operation_aborted) {
    throw CancellationError();
  }
}

Task<void> sleepFor(std::chrono::nanoseconds duration) {
  // A timer started after the cancellation would not see it: Asio delivers a cancellation only to
  // the operation in flight, so an earlier one must be looked at here.
  co_await checkCancellation();
  auto sleeper = Sleeper::current();
  co_await sleeper->sleep(duration);
}

}  // namespace platform
