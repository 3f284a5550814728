#include "platform/widgetkit/HostClock.h"

namespace platform::widgetkit {

HostClock& HostClock::shared() {
  static HostClock clock;
  return clock;
}

Date HostClock::now() const {
  if (fixed_.load()) return Date{seconds_.load()};
  return SystemClock::shared().now();
}

void HostClock::fix(std::optional<Date> moment) {
  if (moment) {
    seconds_.store(moment->secondsSinceReferenceDate);
    fixed_.store(true);
  } else {
    fixed_.store(false);
  }
}

std::optional<Date> HostClock::fixedMoment() const {
  if (!fixed_.load()) return std::nullopt;
  return Date{seconds_.load()};
}

ScopedHostMoment::ScopedHostMoment(std::optional<Date> moment)
    : previous_(HostClock::shared().fixedMoment()) {
  HostClock::shared().fix(moment);
}

ScopedHostMoment::~ScopedHostMoment() { HostClock::shared().fix(previous_); }

}  // namespace platform::widgetkit
