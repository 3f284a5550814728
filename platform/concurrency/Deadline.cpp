#include "platform/concurrency/Deadline.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Sleeper.h"

#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/cancellation_condition.hpp>
#include <boost/asio/experimental/parallel_group.hpp>

#include <exception>

namespace platform {

Task<bool> finishesWithin(Task<void> task, std::chrono::steady_clock::duration limit) {
  namespace asio = boost::asio;
  // Both on the caller's own serial executor: the group's cancellation of the loser is then
  // delivered in place, never through the queued dispatch that Asio 1.81 gets wrong.
  const auto executor = co_await asio::this_coro::executor;
  auto running = asio::co_spawn(executor, detail::cooperative(std::move(task)), asio::deferred);
  auto timing = asio::co_spawn(executor, detail::cooperative(sleepFor(limit)), asio::deferred);
  auto group = asio::experimental::make_parallel_group(std::move(running), std::move(timing));
  auto waiting = group.async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  auto [order, taskFailure, limitFailure] = co_await std::move(waiting);
  (void)limitFailure;
  if (order[0] == 1) co_return false;
  if (taskFailure) std::rethrow_exception(taskFailure);
  co_return true;
}

}  // namespace platform
