#include "platform/concurrency/WeakOwner.h"

#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::VirtualSleeper;

struct Model {
  int ticks = 0;
};

// A countdown that holds its model only between its waits.
Task<void> tickWhileAlive(WeakOwner<Model> owner, int& passes) {
  for (;;) {
    auto self = co_await owner.after(sleepFor(1s));
    if (!self) {
      co_return;
    }
    ++passes;
    ++self->ticks;
  }
}

TEST(WeakOwnerTest, TheTaskStopsOnceItsOwnerIsGone) {
  auto sleeper = std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::manual);
  testing::ScopedSleeper scoped(sleeper);
  auto model = std::make_shared<Model>();
  std::weak_ptr<Model> watch = model;
  int passes = 0;
  auto handle = spawnOnMain(tickWhileAlive(WeakOwner(model), passes));
  ASSERT_TRUE(testing::runUntil([&] { return sleeper->pendingCount() == 1; }));

  sleeper->advance(1s);
  ASSERT_TRUE(testing::runUntil([&] { return model->ticks == 1 && sleeper->pendingCount() == 1; }));

  model.reset();  // the waiting task does not keep it alive
  EXPECT_TRUE(watch.expired());
  sleeper->advance(1s);
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_EQ(passes, 1);
}

}  // namespace
}  // namespace platform
