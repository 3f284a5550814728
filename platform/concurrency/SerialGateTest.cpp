#include "platform/concurrency/SerialGate.h"

#include "platform/concurrency/BackgroundPool.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/PendingWait.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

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

// A caller of enter(bound) on the main actor, with a cancellation signal of its own.
struct Waiter {
  std::string outcome;  // "turn", "timeout" or "cancelled" once settled
  std::optional<SerialGate::Turn> turn;
  boost::asio::cancellation_signal signal;

  static Task<void> body(SerialGate& gate, std::chrono::milliseconds bound, Waiter& w) {
    try {
      auto entering = gate.enter(bound);
      auto turn = co_await std::move(entering);
      w.outcome = turn ? "turn" : "timeout";
      w.turn = std::move(turn);
    } catch (const CancellationError&) {
      w.outcome = "cancelled";
    }
  }

  void start(SerialGate& gate, std::chrono::milliseconds bound) {
    boost::asio::co_spawn(MainActor::executor(), detail::cooperative(body(gate, bound, *this)),
                          boost::asio::bind_cancellation_slot(signal.slot(), [](auto) {}));
  }
};

// The events that meet at the moment a waiting caller's turn comes: the holder's release, the
// caller's cancellation, the caller's bound passing. Each step runs alone on the main actor, in
// the order given; whichever settles the caller first decides, and the turn is never lost.
TEST(SerialGate, ACancelledOrTimedOutWaiterNeverLosesOrKeepsATurn) {
  MainActor::adoptCurrentThread();
  enum class Step { release, cancelFirst, cancelSecond, boundPasses, releaseAndCancel };
  struct Case {
    const char* name;
    std::chrono::milliseconds bound;
    std::vector<Step> steps;
    std::string first, second;  // outcomes of the two waiters ("" for one that never waited)
  };
  const Case cases[] = {
      {"cancel then release", 1h, {Step::cancelFirst, Step::release}, "cancelled", ""},
      {"release then cancel", 1h, {Step::release, Step::cancelFirst}, "turn", ""},
      {"release and cancel in one step", 1h, {Step::releaseAndCancel}, "turn", ""},
      {"bound then release", 40ms, {Step::boundPasses, Step::release}, "timeout", ""},
      {"release then bound", 40ms, {Step::release, Step::boundPasses}, "turn", ""},
      {"first cancelled, second served",
       1h,
       {Step::cancelFirst, Step::release},
       "cancelled",
       "turn"},
      {"second cancelled, first served",
       1h,
       {Step::cancelSecond, Step::release},
       "turn",
       "cancelled"},
      {"both time out, turn freed", 40ms, {Step::boundPasses, Step::release}, "timeout", "timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialGate gate("test gate");
    auto holder = std::make_optional(testing::runToCompletion(gate.enter()));
    Waiter first, second;
    first.start(gate, c.bound);
    if (!c.second.empty()) second.start(gate, c.bound);
    testing::runFor(5ms);
    ASSERT_EQ(first.outcome, "");
    EXPECT_FALSE(PendingWait::all().empty());  // the waiting callers are listed
    for (const Step step : c.steps) {
      switch (step) {
        case Step::release: holder.reset(); break;
        case Step::cancelFirst: first.signal.emit(boost::asio::cancellation_type::terminal); break;
        case Step::cancelSecond:
          second.signal.emit(boost::asio::cancellation_type::terminal);
          break;
        case Step::boundPasses: testing::runFor(c.bound + 20ms); break;
        case Step::releaseAndCancel:
          holder.reset();
          first.signal.emit(boost::asio::cancellation_type::terminal);
          break;
      }
      testing::runFor(5ms);
    }
    EXPECT_EQ(first.outcome, c.first);
    EXPECT_EQ(second.outcome, c.second);
    EXPECT_FALSE(first.turn && second.turn);
    first.turn.reset();
    second.turn.reset();
    testing::runFor(5ms);
    // Nobody holds the turn now: a new caller gets it at once.
    EXPECT_TRUE(testing::runToCompletion(gate.enter(1h)).has_value());
  }
}

TEST(SerialGate, ACallerCancelledBeforeEnteringTakesNoTurn) {
  MainActor::adoptCurrentThread();
  SerialGate gate;
  const auto cancelledEnter = [](SerialGate& gate) -> Task<void> {
    // Emitted on the task's own executor before the call, as TaskHandle::cancel does.
    co_await yield();
    auto turn = co_await gate.enter(1h);
    ADD_FAILURE() << "entered although cancelled";
  };
  auto handle = spawnOnMain(cancelledEnter(gate));
  handle.cancel();
  testing::runUntil([&] { return handle.isDone(); });
  EXPECT_TRUE(testing::runToCompletion(gate.enter(1h)).has_value());
}

// Many callers on pool strands enter with short bounds, some cancelled, while holders release
// on other threads: never two holders at once, every caller settles, and the gate ends free.
TEST(SerialGate, EnterReleaseCancelAndBoundsAtOnceFromManyThreads) {
  SerialGate gate;
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> settled{0};
  constexpr int callers = 200;
  const auto caller = [](SerialGate& gate, int index, std::atomic<int>& holders,
                         std::atomic<int>& overlaps, std::atomic<int>& settled) -> Task<void> {
    try {
      auto entering = gate.enter(std::chrono::milliseconds(index % 7));
      auto turn = co_await std::move(entering);
      if (turn) {
        if (++holders > 1) ++overlaps;
        co_await yield();
        --holders;
      }
    } catch (const CancellationError&) {
    }
    ++settled;
  };
  std::vector<TaskHandle> handles;
  for (int i = 0; i < callers; ++i) {
    handles.push_back(spawnDetached(caller(gate, i, holders, overlaps, settled)));
    if (i % 3 == 0) handles[static_cast<std::size_t>(i / 2)].cancel();
  }
  ASSERT_TRUE(testing::runUntil([&] { return settled == callers; }));
  EXPECT_EQ(overlaps, 0);
  EXPECT_TRUE(testing::runToCompletion(gate.enter(1h)).has_value());
}

}  // namespace
}  // namespace platform
