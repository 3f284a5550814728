#pragma once

// Turns for async operations that must not interleave: `enter()` completes once every turn taken
// before it has ended, first come first served, and the turn ends when its `Turn` goes. A waiting
// caller resumes on its own executor, which is kept busy meanwhile. Any thread.
//
//   auto turn = co_await gate_.enter();   // the earlier callers have finished
//   ...                                   // may await freely; later callers wait

#include "platform/concurrency/Task.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class SerialGate {
  struct State;

 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept = default;
    Turn& operator=(Turn&& other) noexcept;
    ~Turn();

   private:
    friend class SerialGate;
    explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  Task<Turn> enter();

 private:
  struct State {
    std::mutex mutex;
    bool busy = false;
    std::deque<std::function<void()>> waiters;  // each resumes one caller

    void release();
  };

  struct Initiation {
    std::shared_ptr<State> state;

    template <typename Handler>
    void operator()(Handler handler) {
      auto resume = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                        boost::asio::execution::outstanding_work.tracked);
      // std::function wants a copyable callable; the handler is move-only.
      auto held = std::make_shared<Handler>(std::move(handler));
      std::function<void()> wake = [held, resume] { boost::asio::post(resume, std::move(*held)); };
      std::unique_lock lock(state->mutex);
      if (state->busy) {
        state->waiters.push_back(std::move(wake));
        return;
      }
      state->busy = true;
      lock.unlock();
      wake();
    }
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
