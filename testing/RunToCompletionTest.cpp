#include "testing/RunToCompletion.h"

#include "platform/concurrency/Actor.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

Task<int> answerFromThePool(Actor& actor) {
  auto body = []() -> Task<int> { co_return 42; };
  const int answer = co_await actor.run(std::move(body));
  co_return answer + 1;
}

TEST(RunToCompletionTest, ReturnsTheValueAfterHopsThroughThePool) {
  Actor actor;
  EXPECT_EQ(runToCompletion(answerFromThePool(actor)), 43);
}

Task<void> failAfterAPause() {
  co_await sleepFor(1ms);
  throw std::invalid_argument("bad input");
}

TEST(RunToCompletionTest, RethrowsTheTasksException) {
  EXPECT_THROW(runToCompletion(failAfterAPause()), std::invalid_argument);
}

Task<void> sleepAndNote(bool& ended) {
  try {
    co_await sleepFor(10s);
  } catch (...) {
    ended = true;
    throw;
  }
}

TEST(RunToCompletionTest, ATaskThatDoesNotFinishFailsInsteadOfHanging) {
  bool ended = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(runToCompletion(sleepAndNote(ended), 50ms), TimeoutError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(ended) << "the abandoned task must be cancelled, not left to resume in a later test";
}

Task<void> note(int& runs) {
  ++runs;
  co_return;
}

TEST(RunToCompletionTest, RunUntilIdleRunsWhatWasSpawnedOnTheMainActor) {
  int runs = 0;
  spawnOnMain(note(runs));
  spawnOnMain(note(runs));
  runUntilIdle();
  EXPECT_EQ(runs, 2);
}

// The main actor's io_context stops itself when its work runs out, and that stop can land late,
// after the next call has set it going again; here it lands in the middle of a call, while the
// body is away on the pool. The caller still gets its result.
TEST(RunToCompletionTest, AStopThatLandsWhileTheCallWaitsDoesNotStrandIt) {
  Actor actor;
  auto body = []() -> Task<int> {
    MainActor::context().stop();
    co_await sleepFor(50ms);  // the completion comes well after the stop
    co_return 7;
  };
  EXPECT_EQ(runToCompletion(actor.run(std::move(body)), 2s), 7);
}

}  // namespace
}  // namespace platform::testing
