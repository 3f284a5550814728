#include "VornKit/services/VirtualFallbackClock.h"

#include <algorithm>
#include <utility>

namespace vorn::testing {

void VirtualFallbackClock::after(std::int64_t ms, std::function<void()> action) {
  scheduled_.push_back({now_ + ms, std::move(action)});
}

std::int64_t VirtualFallbackClock::total(Kind kind) const {
  std::int64_t sum = 0;
  for (const auto& wait : waits_) {
    sum += wait.kind == kind ? wait.ms : 0;
  }
  return sum;
}

int VirtualFallbackClock::count(Kind kind) const {
  return static_cast<int>(std::count_if(waits_.begin(), waits_.end(),
                                        [kind](const Wait& w) { return w.kind == kind; }));
}

void VirtualFallbackClock::pass(Kind kind, std::int64_t ms) {
  waits_.push_back({kind, ms});
  now_ += std::max<std::int64_t>(ms, 0);
  // Earliest first, ties in the order scheduled; what an action schedules runs in this pass
  // too when it is already due.
  while (true) {
    auto due = std::min_element(scheduled_.begin(), scheduled_.end(),
                                [](const Scheduled& a, const Scheduled& b) { return a.at < b.at; });
    if (due == scheduled_.end() || due->at > now_) {
      return;
    }
    auto action = std::move(due->action);
    scheduled_.erase(due);
    action();
  }
}

platform::Task<void> VirtualFallbackClock::pollSleep(std::int64_t ms) {
  pass(Kind::poll, ms);
  co_return;
}

platform::Task<void> VirtualFallbackClock::sleep(std::int64_t ms) {
  pass(Kind::sleep, ms);
  co_return;
}

}  // namespace vorn::testing
