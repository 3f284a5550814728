#include "platform/foundation/Clock.h"

#include <chrono>

namespace platform {

Date SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return Date::fromUnixTime(std::chrono::duration<double>(sinceEpoch).count());
}

SystemClock& SystemClock::shared() {
  static SystemClock clock;
  return clock;
}

std::shared_ptr<const Clock> SystemClock::sharedPointer() {
  return std::shared_ptr<const Clock>(std::shared_ptr<void>(), &shared());
}

void SettableClock::advance(double seconds) {
  double current = seconds_.load();
  while (!seconds_.compare_exchange_weak(current, current + seconds)) {
  }
}

}  // namespace platform
