#include "platform/concurrency/Deadline.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace platform {
namespace {

using namespace std::chrono_literals;

Task<void> sleepThenMaybeFail(std::chrono::milliseconds pause, bool fail, std::string& ended) {
  try {
    co_await sleepFor(pause);
  } catch (const CancellationError&) {
    ended = "cancelled";
    throw;
  }
  ended = "finished";
  if (fail) throw std::runtime_error("its own failure");
}

TEST(Deadline, ATaskPastItsLimitIsCancelledAndAwaitedAndItsOwnFailurePassesThrough) {
  MainActor::adoptCurrentThread();
  struct Case {
    const char* name;
    std::chrono::milliseconds pause;
    bool finished;
    const char* ended;
  };
  const Case cases[] = {
      {"within the limit", 1ms, true, "finished"},
      {"past the limit", 10s, false, "cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ended;
    EXPECT_EQ(
        testing::runToCompletion(finishesWithin(sleepThenMaybeFail(c.pause, false, ended), 200ms)),
        c.finished);
    EXPECT_EQ(ended, c.ended);  // awaited until it unwound, either way
  }
  std::string ended;
  EXPECT_THROW(testing::runToCompletion(finishesWithin(sleepThenMaybeFail(1ms, true, ended), 1s)),
               std::runtime_error);
}

}  // namespace
}  // namespace platform
