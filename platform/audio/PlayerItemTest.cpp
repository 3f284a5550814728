#include "platform/audio/PlayerItem.h"

#include "platform/concurrency/MainActor.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform::audio {
namespace {

using Status = PlayerItemStatus;

class PlayerItemTest : public ::testing::Test {
 protected:
  PlayerItemTest() { MainActor::adoptCurrentThread(); }
};

TEST_F(PlayerItemTest, ObserversHearEachRealChangeOnTheMainActor) {
  auto item = PlayerItem::create("https://example.invalid/a.mp3");
  std::vector<Status> heard;
  bool onMain = true;
  auto observation = item->observeStatus([&](Status status) {
    onMain = onMain && MainActor::context().get_executor().running_in_this_thread();
    heard.push_back(status);
  });

  // Players report from their own threads.
  std::thread([&] {
    item->setStatus(Status::readyToPlay);
    item->setStatus(Status::readyToPlay);
    item->setStatus(Status::failed);
    item->setStatus(Status::readyToPlay);  // a failed item stays failed
  }).join();
  testing::runUntilIdle();

  EXPECT_EQ(heard, (std::vector<Status>{Status::readyToPlay, Status::failed}));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(item->status(), Status::failed);
}

TEST_F(PlayerItemTest, AnInvalidatedObservationHearsNothingMoreEvenWhenAlreadyPosted) {
  auto item = PlayerItem::create("https://example.invalid/a.mp3");
  int calls = 0;
  auto kept = item->observeStatus([&](Status) { ++calls; });
  auto invalidated = item->observeStatus([&](Status) { calls += 100; });
  auto destroyed = item->observeStatus([&](Status) { calls += 10000; });

  item->setStatus(Status::failed);  // posted to the main actor, which has not run yet
  invalidated->invalidate();
  destroyed.reset();
  testing::runUntilIdle();

  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(invalidated->isValid());
}

}  // namespace
}  // namespace platform::audio
