#pragma once

// Tests only: a clock whose waits pass virtual time at once. Actions scheduled at a virtual
// moment run inside the wait that reaches it, before the reader looks again, so a test can say
// "the copied text arrives 40 ms after the keystroke" without waiting for it.

#include "VornKit/services/FallbackClock.h"

#include <functional>
#include <vector>

namespace vorn::testing {

class VirtualFallbackClock : public FallbackClock {
 public:
  enum class Kind { poll, sleep };
  struct Wait {
    Kind kind;
    std::int64_t ms;
    friend bool operator==(const Wait&, const Wait&) = default;
  };

  // Runs `action` once virtual time reaches now + `ms`.
  void after(std::int64_t ms, std::function<void()> action);

  std::int64_t now() const { return now_; }
  const std::vector<Wait>& waits() const { return waits_; }
  // The sum of the waits of one kind.
  std::int64_t total(Kind kind) const;
  int count(Kind kind) const;

  platform::Task<void> pollSleep(std::int64_t ms) override;
  platform::Task<void> sleep(std::int64_t ms) override;

 protected:
  void pass(Kind kind, std::int64_t ms);

 private:
  struct Scheduled {
    std::int64_t at;
    std::function<void()> action;
  };

  std::int64_t now_ = 0;
  std::vector<Wait> waits_;
  std::vector<Scheduled> scheduled_;  // in the order they were scheduled
};

}  // namespace vorn::testing
