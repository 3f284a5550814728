#include "platform/concurrency/Cancellation.h"

#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

Task<void> write(std::vector<std::string>& events) {
  co_await sleepFor(1s);  // a wait inside the work, which a cancellation would end
  events.push_back("written");
}

Task<void> caller(std::vector<std::string>& events) {
  co_await yield();  // the caller's cancellation lands here
  auto writing = uncancelled(write(events));
  co_await std::move(writing);
  const bool cancelled = co_await isCancelled();
  events.push_back(cancelled ? "caller cancelled" : "caller runs");
}

// The work runs to its end though its caller was cancelled before it began; the caller is still
// cancelled afterwards.
TEST(CancellationTest, AnUncancelledTaskRunsToItsEndAndItsCallerStaysCancelled) {
  auto sleeper = std::make_shared<testing::VirtualSleeper>();
  testing::ScopedSleeper scoped(sleeper);
  std::vector<std::string> events;
  auto handle = spawnOnMain(caller(events));
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"written", "caller cancelled"}));
}

}  // namespace
}  // namespace platform
