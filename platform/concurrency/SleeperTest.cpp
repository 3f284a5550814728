#include "platform/concurrency/Sleeper.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::VirtualSleeper;

enum class Outcome { pending, slept, cancelled };

struct Probe {
  bool reached = false;   // the task is about to sleep, or waits before it
  bool released = false;  // lets a task that waits before its sleep go on
  Outcome outcome = Outcome::pending;
};

Task<void> sleepAndRecord(Probe& probe, std::chrono::nanoseconds duration, bool waitForRelease) {
  probe.reached = true;
  while (waitForRelease && !probe.released) {
    co_await yield();  // a wait that cannot itself be cancelled
  }
  try {
    co_await sleepFor(duration);
    probe.outcome = Outcome::slept;
  } catch (const CancellationError&) {
    probe.outcome = Outcome::cancelled;
  }
}

TEST(SleeperTest, RealSleepCancelledDuringItsWaitEndsAtOnce) {
  Probe probe;
  const auto start = std::chrono::steady_clock::now();
  auto handle = spawnOnMain(sleepAndRecord(probe, 10s, false));
  ASSERT_TRUE(testing::runUntil([&] { return probe.reached; }));
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }, 2s));
  EXPECT_EQ(probe.outcome, Outcome::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// A cancellation that comes before the sleep starts must not be lost: Asio hands a cancellation
// only to the operation in flight, and here none is.
TEST(SleeperTest, CancellationBeforeTheSleepStartsEndsItAtOnce) {
  struct Case {
    const char* name;
    bool cancelBeforeTheTaskRuns;
  };
  for (const auto& c : {Case{"before the task's first step", true},
                        Case{"while it waits on something else", false}}) {
    SCOPED_TRACE(c.name);
    Probe probe;
    const auto start = std::chrono::steady_clock::now();
    auto handle = spawnOnMain(sleepAndRecord(probe, 10s, true));
    if (!c.cancelBeforeTheTaskRuns) {
      ASSERT_TRUE(testing::runUntil([&] { return probe.reached; }));
    }
    handle.cancel();
    probe.released = true;
    ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }, 2s));
    EXPECT_EQ(probe.outcome, Outcome::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
}

Task<void> threeRetries(int& failures) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      co_await sleepFor(400ms);
    } catch (const CancellationError&) {
      ++failures;
    }
  }
}

TEST(SleeperTest, ACancelledTaskStaysCancelledForEverySleep) {
  auto sleeper = std::make_shared<VirtualSleeper>();
  testing::ScopedSleeper scoped(sleeper);
  int failures = 0;
  auto handle = spawnOnMain(threeRetries(failures));
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(sleeper->now(), 0ns);
  EXPECT_TRUE(sleeper->completedSleeps().empty());
}

Task<void> threePauses() {
  for (int i = 0; i < 3; ++i) {
    co_await sleepFor(400ms);
  }
}

TEST(SleeperTest, InstantVirtualSleepsPassTimeWithoutWaiting) {
  auto clock = std::make_shared<SettableClock>(Date{100});
  auto sleeper = std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::instant, clock);
  testing::ScopedSleeper scoped(sleeper);
  const auto start = std::chrono::steady_clock::now();
  testing::runToCompletion(threePauses());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(sleeper->completedSleeps(),
            (std::vector<std::chrono::nanoseconds>{400ms, 400ms, 400ms}));
  EXPECT_EQ(sleeper->now(), 1200ms);
  EXPECT_DOUBLE_EQ(clock->now().secondsSinceReferenceDate, 101.2);
}

TEST(SleeperTest, ManualVirtualSleepEndsOnlyWhenTimeReachesItsEnd) {
  auto sleeper = std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::manual);
  testing::ScopedSleeper scoped(sleeper);
  Probe probe;
  auto handle = spawnOnMain(sleepAndRecord(probe, 1s, false));
  ASSERT_TRUE(testing::runUntil([&] { return sleeper->pendingCount() == 1; }));

  sleeper->advance(999ms);
  testing::runUntil([] { return false; }, 20ms);
  EXPECT_EQ(probe.outcome, Outcome::pending);

  sleeper->advance(1ms);
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(probe.outcome, Outcome::slept);
  EXPECT_EQ(sleeper->completedSleeps(), (std::vector<std::chrono::nanoseconds>{1s}));
}

TEST(SleeperTest, ManualVirtualSleepCancelledDuringItsWait) {
  auto sleeper = std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::manual);
  testing::ScopedSleeper scoped(sleeper);
  Probe probe;
  auto handle = spawnOnMain(sleepAndRecord(probe, 1s, false));
  ASSERT_TRUE(testing::runUntil([&] { return sleeper->pendingCount() == 1; }));
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(probe.outcome, Outcome::cancelled);
  EXPECT_EQ(sleeper->pendingCount(), 0);
  EXPECT_EQ(sleeper->cancelledCount(), 1);
}

}  // namespace
}  // namespace platform
