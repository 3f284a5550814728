#pragma once

// Turns for async operations that must not interleave: `enter()` completes once every turn taken
// before it has ended, first come first served, and the turn ends when its `Turn` goes. A waiting
// caller resumes on its own executor, which is kept busy meanwhile. Any thread.
//
//   auto turn = co_await gate_.enter();   // the earlier callers have finished
//   ...                                   // may await freely; later callers wait
//
// `enter(bound)` waits at most `bound` and can be cancelled; a turn handed over at the moment the
// bound passes or the caller is cancelled is never lost: whichever comes first decides, and a
// turn that came first is the caller's (it passes on when the caller drops it).

#include "platform/concurrency/Task.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

  // `label` names the gate in the notes of waiting callers (see PendingWait).
  explicit SerialGate(std::string label = "serial gate");

  // Waits for as long as the earlier turns last; not ended by a cancellation of the caller.
  Task<Turn> enter();

  // The turn, or nothing when `bound` passed first. Throws CancellationError when the caller is
  // cancelled first (also when it already was before the call).
  Task<std::optional<Turn>> enter(std::chrono::steady_clock::duration bound);

 private:
  enum class Outcome { granted, timedOut, cancelled };

  // One caller in the queue; settled once, under the state's mutex, by whichever of the turn,
  // the bound and a cancellation comes first.
  struct Waiter {
    std::function<void(Outcome)> resume;               // empty once settled
    std::shared_ptr<boost::asio::steady_timer> timer;  // the bound; touched on its executor only
  };

  struct State {
    std::mutex mutex;
    bool busy = false;
    std::deque<std::shared_ptr<Waiter>> waiters;

    void release();
    // Resumes `waiter` with `outcome` unless it was settled already; true when this settled it.
    bool settle(const std::shared_ptr<Waiter>& waiter, Outcome outcome);
    // settle() with the mutex held by `lock`, which it releases.
    bool settleLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Waiter>& waiter,
                      Outcome outcome);
  };

  struct CancelWaiter {
    // Spelled out: the slot constructs it from a parenthesised list, which clang 14 does not
    // accept for an aggregate.
    CancelWaiter(std::weak_ptr<State> state, std::weak_ptr<Waiter> waiter)
        : state(std::move(state)), waiter(std::move(waiter)) {}
    std::weak_ptr<State> state;
    std::weak_ptr<Waiter> waiter;
    void operator()(boost::asio::cancellation_type_t type);
  };

  struct Initiation {
    std::shared_ptr<State> state;
    std::optional<std::chrono::steady_clock::duration> bound;

    template <typename Handler>
    void operator()(Handler handler) {
      auto resume = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                        boost::asio::execution::outstanding_work.tracked);
      auto slot = boost::asio::get_associated_cancellation_slot(handler);
      auto waiter = std::make_shared<Waiter>();
      // std::function wants a copyable callable; the handler is move-only.
      auto held = std::make_shared<Handler>(std::move(handler));
      waiter->resume = [held, resume](Outcome outcome) {
        boost::asio::post(resume, [held, outcome] { std::move (*held)(outcome); });
      };
      if (bound) {
        // On the caller's executor, untracked: the pending wait keeps it busy, and the timer
        // is cancelled there once the caller is settled otherwise.
        waiter->timer = std::make_shared<boost::asio::steady_timer>(
            boost::asio::get_associated_executor(*held), *bound);
        waiter->timer->async_wait([state = std::weak_ptr<State>(state),
                                   weak = std::weak_ptr<Waiter>(waiter)](auto error) {
          auto gate = state.lock();
          auto self = weak.lock();
          if (!error && gate && self) gate->settle(self, Outcome::timedOut);
        });
        if (slot.is_connected()) slot.template emplace<CancelWaiter>(state, waiter);
      }
      std::unique_lock lock(state->mutex);
      if (state->busy) {
        state->waiters.push_back(std::move(waiter));
        return;
      }
      state->busy = true;
      state->settleLocked(lock, waiter, Outcome::granted);
    }
  };

  Task<Outcome> wait(std::optional<std::chrono::steady_clock::duration> bound);

  std::string label_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
