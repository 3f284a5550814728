#pragma once

#include <atomic>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

namespace platform::widgetkit {

// The time the widget host gives the widgets it runs. A provider that reads this clock sees the
// system clock, or the moment the host's command line fixed for the request it serves, so a
// timeline can be asked for as if it were any moment. Thread-safe.
class HostClock final : public Clock {
 public:
  static HostClock& shared();

  Date now() const override;

  // The moment now() gives, or nothing for the system clock again.
  void fix(std::optional<Date> moment);
  std::optional<Date> fixedMoment() const;

 private:
  std::atomic<bool> fixed_ = false;
  std::atomic<double> seconds_ = 0;
};

// Fixes the shared host clock for its lifetime (or leaves it on the system clock for nothing),
// then restores the setting before.
class ScopedHostMoment {
 public:
  explicit ScopedHostMoment(std::optional<Date> moment);
  ~ScopedHostMoment();
  ScopedHostMoment(const ScopedHostMoment&) = delete;
  ScopedHostMoment& operator=(const ScopedHostMoment&) = delete;

 private:
  std::optional<Date> previous_;
};

}  // namespace platform::widgetkit
