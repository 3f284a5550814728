#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "VornKit/widget/WidgetSnapshot.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

namespace vorn {

// The day's review status the widget shows, with the share of the focus word drawn in ink.
// A small value: `WidgetState s = WidgetState::risk;`, `s == WidgetState::done`, `s.fill()`,
// `switch (s.value())`.
class WidgetState {
 public:
  enum Value {
    due,       // words due and none reviewed yet (also every stale entry, as shown)
    progress,  // words due and some reviewed today
    done,      // nothing left due today, or nothing at all today
    risk,      // from the risk hour on, words still due
  };

  constexpr WidgetState(Value value) : value_(value) {}  // NOLINT: implicit by design

  // The state whose raw value is exactly `rawValue` ("due", "progress", "done", "risk").
  static std::optional<WidgetState> fromRawValue(std::string_view rawValue);

  constexpr Value value() const { return value_; }
  std::string_view rawValue() const;
  // Per cent of the word drawn in ink: 0, 55, 100, 14.
  int fill() const;

  // The state for `snapshot` at the moment `at`, in that order: `done` when the day's total or
  // the due count equals 0; `risk` when the hour of `at` in `calendar` is `riskHour` or later;
  // `progress` when some words were reviewed today; else `due`. Only equality with 0 gives
  // `done` (a negative count does not). Pure: reads no clock and no file.
  static WidgetState derive(const WidgetSnapshot& from, platform::Date at,
                            const platform::Calendar& calendar, int riskHour);

  friend constexpr bool operator==(WidgetState, WidgetState) = default;

 private:
  Value value_;
};

}  // namespace vorn

template <>
struct std::hash<vorn::WidgetState> {
  std::size_t operator()(vorn::WidgetState state) const noexcept {
    return std::hash<int>{}(static_cast<int>(state.value()));
  }
};
