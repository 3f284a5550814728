#include "VornKit/widget/WidgetState.h"

#include <array>

namespace vorn {

namespace {

struct StateInfo {
  std::string_view rawValue;
  int fill;
};

// Indexed by WidgetState::Value.
constexpr std::array<StateInfo, 4> kStates{{
    {"due", 0},
    {"progress", 55},
    {"done", 100},
    {"risk", 14},
}};

}  // namespace

std::optional<WidgetState> WidgetState::fromRawValue(std::string_view rawValue) {
  for (std::size_t i = 0; i < kStates.size(); ++i) {
    if (kStates[i].rawValue == rawValue) return WidgetState(static_cast<Value>(i));
  }
  return std::nullopt;
}

std::string_view WidgetState::rawValue() const { return kStates[value_].rawValue; }

int WidgetState::fill() const { return kStates[value_].fill; }

WidgetState WidgetState::derive(const WidgetSnapshot& from, platform::Date at,
                                const platform::Calendar& calendar, int riskHour) {
  if (from.todayTotal == 0) return done;
  if (from.todayDueCount == 0) return done;
  if (calendar.hour(at) >= riskHour) return risk;
  if (from.todayReviewed > 0) return progress;
  return due;
}

}  // namespace vorn
