#include "platform/concurrency/SerialGate.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

Task<void> takeTurn(SerialGate& gate, std::vector<std::string>& log, std::string name, int steps) {
  auto turn = co_await gate.enter();
  for (int i = 0; i < steps; ++i) {
    log.push_back(name + std::to_string(i));
    co_await yield();  // other main-actor work runs here
  }
}

TEST(SerialGate, TurnsRunOneAfterAnotherInTheOrderTheyCame) {
  MainActor::adoptCurrentThread();
  SerialGate gate;
  std::vector<std::string> log;
  spawnOnMain(takeTurn(gate, log, "a", 3));
  spawnOnMain(takeTurn(gate, log, "b", 2));
  spawnOnMain(takeTurn(gate, log, "c", 1));
  testing::runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1", "a2", "b0", "b1", "c0"}));

  // Free again: a later turn starts at once.
  testing::runToCompletion(takeTurn(gate, log, "d", 1));
  EXPECT_EQ(log.back(), "d0");
}

}  // namespace
}  // namespace platform
