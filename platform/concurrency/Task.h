#pragma once

// The one coroutine type of the system: an asynchronous operation returns `Task<T>` and the
// caller `co_await`s it. Tasks are lazy: nothing runs until they are awaited or spawned.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform {

template <typename T = void>
using Task = boost::asio::awaitable<T>;

using Executor = boost::asio::any_io_executor;

}  // namespace platform
