#pragma once

// A stream of values from producers to one consumer, with an unbounded buffer: every value
// yielded is kept until the consumer takes it, none is dropped or replaced.
//
//   auto [stream, continuation] = AsyncStream<int>::make();
//   continuation.yield(1);                            // any thread
//   continuation.finish();                            // the stream ends after the buffered values
//   while (auto value = co_await stream.next()) ...   // the consumer
//
// The stream ends for good when the producer finishes it (or the last copy of its continuation
// is released) or when the consumer terminates it: it releases the stream, or its task is
// cancelled while it waits in `next`. The termination handler runs once, on the first of these,
// on the thread that caused it. The consumer must run on a serial executor (the main actor or a
// strand), as every task of the system does.

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Task.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

template <typename T>
class AsyncStream {
  struct State {
    std::mutex mutex;
    std::deque<T> buffer;                 // guarded by mutex
    bool finished = false;                // guarded by mutex: no more values will come
    bool terminated = false;              // guarded by mutex: the consumer has gone
    std::function<void()> onTermination;  // guarded by mutex; run once
    std::shared_ptr<boost::asio::steady_timer> waiter;  // guarded by mutex: the consumer's wait

    // Takes the handler to run (outside the lock) and the wait to wake, marking the end.
    std::function<void()> end(bool byConsumer, std::shared_ptr<boost::asio::steady_timer>& wake) {
      finished = true;
      if (byConsumer) {
        terminated = true;
        buffer.clear();
      }
      wake = std::move(waiter);
      return std::exchange(onTermination, nullptr);
    }
  };

  static void wake(std::shared_ptr<boost::asio::steady_timer> waiter) {
    // The timer belongs to the consumer's executor; it is touched only there.
    if (waiter) boost::asio::post(waiter->get_executor(), [waiter] { waiter->cancel(); });
  }

  static void end(const std::shared_ptr<State>& state, bool byConsumer) {
    std::shared_ptr<boost::asio::steady_timer> waiter;
    std::function<void()> handler;
    {
      std::lock_guard lock(state->mutex);
      if (state->terminated || (state->finished && !byConsumer)) return;
      handler = state->end(byConsumer, waiter);
    }
    wake(std::move(waiter));
    if (handler) handler();
  }

 public:
  // The producer's side. Copies share one stream; when the last copy is released the stream is
  // finished, so a producer that goes away never leaves the consumer waiting. Any thread.
  class Continuation {
   public:
    // Buffers `value` for the consumer; false (and the value dropped) once the stream has ended.
    bool yield(T value) const {
      std::shared_ptr<boost::asio::steady_timer> waiter;
      {
        std::lock_guard lock(owner_->state->mutex);
        if (owner_->state->finished) return false;
        owner_->state->buffer.push_back(std::move(value));
        waiter = std::move(owner_->state->waiter);
      }
      wake(std::move(waiter));
      return true;
    }
    // Ends the stream after the values already buffered.
    void finish() const { end(owner_->state, false); }
    // Installs the handler that runs when the stream ends; it runs at once when it already has.
    void onTermination(std::function<void()> handler) const {
      {
        std::lock_guard lock(owner_->state->mutex);
        if (!owner_->state->finished) {
          owner_->state->onTermination = std::move(handler);
          return;
        }
      }
      if (handler) handler();
    }
    bool isTerminated() const {
      std::lock_guard lock(owner_->state->mutex);
      return owner_->state->finished;
    }

   private:
    friend class AsyncStream;
    struct Owner {
      explicit Owner(std::shared_ptr<State> state) : state(std::move(state)) {}
      Owner(const Owner&) = delete;
      Owner& operator=(const Owner&) = delete;
      ~Owner() { end(state, false); }
      std::shared_ptr<State> state;
    };
    explicit Continuation(std::shared_ptr<State> state)
        : owner_(std::make_shared<Owner>(std::move(state))) {}
    std::shared_ptr<Owner> owner_;
  };

  static std::pair<AsyncStream, Continuation> make() {
    auto state = std::make_shared<State>();
    return {AsyncStream(state), Continuation(state)};
  }

  AsyncStream(AsyncStream&& other) noexcept : state_(std::move(other.state_)) {}
  AsyncStream& operator=(AsyncStream&& other) noexcept {
    if (this != &other) {
      terminate();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;
  ~AsyncStream() { terminate(); }

  // The next value, or nothing once the stream has ended and its buffer is drained. Throws
  // CancellationError (and terminates the stream) when the waiting task is cancelled.
  Task<std::optional<T>> next() {
    auto state = state_;
    if (!state) co_return std::nullopt;
    const auto executor = co_await boost::asio::this_coro::executor;
    for (;;) {
      const bool cancelled = co_await isCancelled();
      if (cancelled) {
        end(state, true);
        throw CancellationError();
      }
      std::shared_ptr<boost::asio::steady_timer> timer;
      {
        std::lock_guard lock(state->mutex);
        if (!state->buffer.empty()) {
          T value = std::move(state->buffer.front());
          state->buffer.pop_front();
          co_return std::optional<T>(std::move(value));
        }
        if (state->finished) co_return std::nullopt;
        timer = std::make_shared<boost::asio::steady_timer>(
            executor, boost::asio::steady_timer::time_point::max());
        state->waiter = timer;
      }
      try {
        co_await timer->async_wait(boost::asio::use_awaitable);
      } catch (const boost::system::system_error&) {
        // Woken by a value, the end of the stream or a cancellation: all are looked at above.
      }
    }
  }

  // Ends the stream from the consumer's side: buffered values are dropped and the termination
  // handler runs.
  void terminate() {
    if (state_) end(state_, true);
  }

 private:
  explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace platform
