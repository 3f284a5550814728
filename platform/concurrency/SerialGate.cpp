#include "platform/concurrency/SerialGate.h"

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
  std::function<void()> next = std::move(waiters.front());
  waiters.pop_front();
  lock.unlock();
  next();  // the turn passes straight on, so nobody can slip in between
}

Task<SerialGate::Turn> SerialGate::enter() {
  // Named, not built inside the co_await: g++ 12 destroys such temporaries twice.
  Initiation initiation{state_};
  co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      std::move(initiation), boost::asio::use_awaitable);
  co_return Turn(state_);
}

}  // namespace platform
