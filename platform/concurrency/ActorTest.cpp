#include "platform/concurrency/Actor.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// An actor whose operation would lose updates if two bodies ever ran at once.
class Counter {
 public:
  Task<int> increment() {
    return actor_.run([this]() -> Task<int> {
      const int inFlight = ++running_;
      maxRunning_ = std::max(maxRunning_.load(), inFlight);
      const int read = value_;
      value_ = read + 1;
      --running_;
      co_return value_;
    });
  }

  Task<int> fail() {
    return actor_.run([]() -> Task<int> {
      throw std::runtime_error("refused");
      co_return 0;
    });
  }

  Task<bool> bodyRunsOnTheActor() {
    return actor_.run(
        [this]() -> Task<bool> { co_return actor_.isCurrent() && !MainActor::isCurrent(); });
  }

  int value() const { return value_; }
  int maxRunning() const { return maxRunning_; }

 private:
  Actor actor_;
  int value_ = 0;  // only on the actor
  std::atomic<int> running_{0};
  std::atomic<int> maxRunning_{0};
};

Task<void> incrementMany(Counter& counter, int times, std::atomic<int>& finished) {
  for (int i = 0; i < times; ++i) {
    co_await counter.increment();
  }
  ++finished;
}

TEST(ActorTest, OperationsFromManyThreadsRunOneAtATime) {
  Counter counter;
  std::atomic<int> finished{0};
  for (int i = 0; i < 4; ++i) {
    spawnDetached(incrementMany(counter, 50, finished));
  }
  spawnOnMain(incrementMany(counter, 50, finished));
  ASSERT_TRUE(testing::runUntil([&] { return finished == 5; }));
  EXPECT_EQ(counter.value(), 250);
  EXPECT_EQ(counter.maxRunning(), 1);
}

Task<std::vector<bool>> callFromMain(Counter& counter) {
  std::vector<bool> onMain;
  const bool onActor = co_await counter.bodyRunsOnTheActor();
  onMain.push_back(MainActor::context().get_executor().running_in_this_thread());
  co_await counter.increment();
  onMain.push_back(MainActor::context().get_executor().running_in_this_thread());
  onMain.push_back(onActor);
  co_return onMain;
}

TEST(ActorTest, TheBodyRunsOnTheActorAndTheCallerResumesOnItsOwnExecutor) {
  Counter counter;
  EXPECT_EQ(testing::runToCompletion(callFromMain(counter)), (std::vector<bool>{true, true, true}));
}

TEST(ActorTest, AnExceptionOfTheBodyReachesTheCaller) {
  Counter counter;
  EXPECT_THROW(testing::runToCompletion(counter.fail()), std::runtime_error);
}

// The caller's cancellation reaches the body, whether it came before the call or during it.
class Sleepy {
 public:
  Task<bool> sleepCancelled(std::chrono::nanoseconds duration) {
    return actor_.run([duration]() -> Task<bool> {
      try {
        co_await sleepFor(duration);
        co_return false;
      } catch (const CancellationError&) {
        co_return true;
      }
    });
  }

 private:
  Actor actor_;
};

Task<void> callSleepy(Sleepy& sleepy, bool waitBeforeCall, std::atomic<bool>& reached,
                      std::atomic<bool>& cancelled) {
  if (waitBeforeCall) {
    co_await yield();  // the cancellation lands here, before the call
  }
  reached = true;
  cancelled = co_await sleepy.sleepCancelled(10s);
}

TEST(ActorTest, TheCallersCancellationReachesTheBody) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "cancelled before the call" : "cancelled during the call");
    Sleepy sleepy;
    std::atomic<bool> reached{false};
    std::atomic<bool> cancelled{false};
    auto handle = spawnOnMain(callSleepy(sleepy, before, reached, cancelled));
    if (!before) {
      ASSERT_TRUE(testing::runUntil([&] { return reached.load(); }));
      testing::runUntil([] { return false; }, 20ms);  // let the body start its sleep
    }
    handle.cancel();
    ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }, 2s));
    EXPECT_TRUE(cancelled);
  }
}

}  // namespace
}  // namespace platform
