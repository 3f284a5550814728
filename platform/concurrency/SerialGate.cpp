#include "platform/concurrency/SerialGate.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/PendingWait.h"

#include <algorithm>

namespace platform {

SerialGate::Turn& SerialGate::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    if (state_) {
      state_->release();
    }
    state_ = std::move(other.state_);
  }
  return *this;
}

SerialGate::Turn::~Turn() {
  if (state_) {
    state_->release();
  }
}

void SerialGate::State::release() {
  std::unique_lock lock(mutex);
  if (waiters.empty()) {
    busy = false;
    return;
  }
  // The first waiter still in the queue takes the turn straight on, so nobody can slip in
  // between; waiters that timed out or were cancelled have left the queue already.
  const auto next = waiters.front();
  settleLocked(lock, next, Outcome::granted);
}

bool SerialGate::State::settle(const std::shared_ptr<Waiter>& waiter, Outcome outcome) {
  std::unique_lock lock(mutex);
  return settleLocked(lock, waiter, outcome);
}

bool SerialGate::State::settleLocked(std::unique_lock<std::mutex>& lock,
                                     const std::shared_ptr<Waiter>& waiter, Outcome outcome) {
  if (!waiter->resume) return false;
  auto resume = std::move(waiter->resume);
  waiter->resume = nullptr;
  auto timer = outcome == Outcome::timedOut ? nullptr : waiter->timer;
  std::erase(waiters, waiter);
  lock.unlock();
  resume(outcome);
  // The timer is touched only on its own executor; its cancelled wait finds the waiter settled.
  if (timer) boost::asio::post(timer->get_executor(), [timer] { timer->cancel(); });
  return true;
}

void SerialGate::CancelWaiter::operator()(boost::asio::cancellation_type_t type) {
  if (type == boost::asio::cancellation_type::none) return;
  auto gate = state.lock();
  auto self = waiter.lock();
  if (gate && self) gate->settle(self, Outcome::cancelled);
}

SerialGate::SerialGate(std::string label) : label_(std::move(label)) {}

Task<SerialGate::Outcome> SerialGate::wait(
    std::optional<std::chrono::steady_clock::duration> bound) {
  const PendingWait noted(label_ + ": the turns before this caller's");
  // Named, not built inside the co_await: g++ 12 destroys such temporaries twice.
  Initiation initiation{state_, bound};
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(Outcome)>(std::move(initiation),
                                                                boost::asio::use_awaitable);
}

Task<SerialGate::Turn> SerialGate::enter() {
  co_await wait(std::nullopt);
  co_return Turn(state_);
}

Task<std::optional<SerialGate::Turn>> SerialGate::enter(std::chrono::steady_clock::duration bound) {
  // A cancellation from before the call would not reach the wait: Asio hands a cancellation
  // only to the operation in flight.
  co_await checkCancellation();
  auto waiting = wait(bound);
  const Outcome outcome = co_await std::move(waiting);
  switch (outcome) {
    case Outcome::granted: co_return Turn(state_);
    case Outcome::timedOut: co_return std::nullopt;
    case Outcome::cancelled: break;
  }
  throw CancellationError();
}

}  // namespace platform
