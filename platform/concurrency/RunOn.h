#pragma once

// The hop: run an operation's body on another executor (an actor's strand, the main actor) and
// resume the caller on its own executor, as a call into an actor does.

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Task.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {
namespace detail {

template <typename R>
struct HopSignature {
  using type = void(std::exception_ptr, R);
};
template <>
struct HopSignature<void> {
  using type = void(std::exception_ptr);
};

// Installed in the caller's cancellation slot: carries a cancellation of the caller over to the
// body. The emit is posted onto the body's executor and the signal is shared, so a late emit
// finds a live signal (Asio 1.81's own forwarding queues a pointer that can dangle).
struct ForwardCancellation {
  // Spelled out: the slot constructs it from a parenthesised list, which clang 14 does not
  // accept for an aggregate.
  ForwardCancellation(std::shared_ptr<boost::asio::cancellation_signal> signal, Executor target)
      : signal(std::move(signal)), target(std::move(target)) {}

  std::shared_ptr<boost::asio::cancellation_signal> signal;
  Executor target;

  void operator()(boost::asio::cancellation_type_t type) {
    boost::asio::post(target, [signal = signal, type] { signal->emit(type); });
  }
};

// Resumes the caller on its own executor, which it keeps busy meanwhile so that the caller's
// run() does not return while the body is away.
template <typename Handler>
struct HopCompletion {
  Handler handler;
  Executor resume;
  std::shared_ptr<boost::asio::cancellation_signal> signal;  // kept alive until the body is done

  template <typename... Result>
  void operator()(std::exception_ptr failure, Result... result) {
    boost::asio::dispatch(
        resume, [handler = std::move(handler), failure, ... result = std::move(result)]() mutable {
          std::move(handler)(failure, std::move(result)...);
        });
  }
};

template <typename F>
Task<typename std::invoke_result_t<F&>::value_type> hopBody(F body, bool yieldFirst) {
  co_return co_await detail::cooperative(body(), yieldFirst);
}

template <typename F>
struct HopInitiation {
  Executor target;
  F body;
  bool callerCancelled;

  template <typename Handler>
  void operator()(Handler handler) {
    auto signal = std::make_shared<boost::asio::cancellation_signal>();
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.template emplace<ForwardCancellation>(signal, target);
    }
    Executor resume = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                          boost::asio::execution::outstanding_work.tracked);
    HopCompletion<Handler> completion{std::move(handler), std::move(resume), signal};
    boost::asio::co_spawn(
        target, hopBody(std::move(body), callerCancelled),
        boost::asio::bind_cancellation_slot(signal->slot(), std::move(completion)));
    if (callerCancelled) {
      // The body yields once before it starts, so it already sees this.
      boost::asio::post(target,
                        [signal] { signal->emit(boost::asio::cancellation_type::terminal); });
    }
  }
};

}  // namespace detail

// Runs `body()` (a callable returning Task<R>) on `target` and gives its result or exception
// to the caller, which resumes on its own executor. The caller's cancellation reaches the body,
// also when the caller was cancelled before the call.
//
// Call it from a plain function that returns the Task (`return actor_.run([this] ... );`), not
// inside a co_await expression: g++ 12 destroys a capturing lambda temporary of a co_await
// expression twice. Inside a coroutine, name the lambda first and pass std::move(lambda).
template <typename F>
Task<typename std::invoke_result_t<F&>::value_type> runOn(Executor target, F body) {
  using R = typename std::invoke_result_t<F&>::value_type;
  const bool callerCancelled = co_await isCancelled();
  detail::HopInitiation<F> initiation{std::move(target), std::move(body), callerCancelled};
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 typename detail::HopSignature<R>::type>(
      std::move(initiation), boost::asio::use_awaitable);
}

}  // namespace platform
