#pragma once

#include <optional>

#include "platform/foundation/Date.h"

namespace platform::widgetkit {

// When the host asks the provider for the next timeline.
class TimelineReloadPolicy {
 public:
  enum class Kind {
    atEnd,  // after the last entry's date
    after,  // after a given date
    never,  // only when the app asks for a reload
  };

  static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, std::nullopt); }
  static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, std::nullopt); }
  static TimelineReloadPolicy after(Date date) { return TimelineReloadPolicy(Kind::after, date); }

  Kind kind() const { return kind_; }
  // The date of an `after` policy; nothing for the other kinds.
  std::optional<Date> date() const { return date_; }

  bool operator==(const TimelineReloadPolicy&) const = default;

 private:
  TimelineReloadPolicy(Kind kind, std::optional<Date> date) : kind_(kind), date_(date) {}

  Kind kind_;
  std::optional<Date> date_;
};

}  // namespace platform::widgetkit
