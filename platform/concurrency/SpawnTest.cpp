#include "platform/concurrency/Spawn.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/foundation/Diagnostics.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

Task<void> failWith(std::string message) {
  co_await yield();
  throw std::runtime_error(message);
}

TEST(SpawnTest, AFailureOfATaskNobodyAwaitsIsPrintedAsOneLine) {
  DiagnosticCapture capture;
  auto detached = spawnDetached(failWith("connection reset"), "ReviewInsert");
  auto onMain = spawnOnMain(failWith("no session"), "Flush");
  ASSERT_TRUE(testing::runUntil([&] { return detached.isDone() && onMain.isDone(); }));
  auto lines = capture.lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Flush failed: no session",
                                             "ReviewInsert failed: connection reset"}));
}

Task<void> sleepLong() { co_await sleepFor(10s); }

TEST(SpawnTest, ATaskEndedByItsCancellationPrintsNothing) {
  DiagnosticCapture capture;
  auto handle = spawnDetached(sleepLong());
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_TRUE(capture.lines().empty());
}

Task<void> recordWhetherOnMain(std::atomic<bool>& onMain) {
  onMain = MainActor::context().get_executor().running_in_this_thread();
  co_return;
}

TEST(SpawnTest, DetachedTasksRunOnThePoolAndMainTasksOnTheMainActor) {
  std::atomic<bool> detachedOnMain{true};
  std::atomic<bool> mainOnMain{false};
  auto detached = spawnDetached(recordWhetherOnMain(detachedOnMain));
  auto onMain = spawnOnMain(recordWhetherOnMain(mainOnMain));
  ASSERT_TRUE(testing::runUntil([&] { return detached.isDone() && onMain.isDone(); }));
  EXPECT_FALSE(detachedOnMain);
  EXPECT_TRUE(mainOnMain);
}

Task<void> child(std::vector<std::string>& events) {
  const bool cancelled = co_await isCancelled();
  events.push_back(cancelled ? "child cancelled" : "child runs");
  co_await sleepFor(1s);
  events.push_back("child slept");
}

Task<void> parent(std::vector<std::string>& events, TaskHandle& spawned) {
  co_await yield();  // the parent's cancellation lands here
  spawned = spawnOnMain(child(events));
  const bool cancelled = co_await isCancelled();
  events.push_back(cancelled ? "parent cancelled" : "parent runs");
}

// An unstructured task starts after its spawner goes on, and does not inherit its cancellation.
TEST(SpawnTest, ASpawnedTaskStartsLaterAndDoesNotInheritCancellation) {
  auto sleeper = std::make_shared<testing::VirtualSleeper>();
  testing::ScopedSleeper scoped(sleeper);
  std::vector<std::string> events;
  TaskHandle spawned;
  auto handle = spawnOnMain(parent(events, spawned));
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone() && spawned && spawned.isDone(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"parent cancelled", "child runs", "child slept"}));
}

}  // namespace
}  // namespace platform
