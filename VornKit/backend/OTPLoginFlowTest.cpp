#include "VornKit/backend/OTPLoginFlow.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <tuple>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using platform::testing::runToCompletion;
using platform::testing::runUntil;
using platform::testing::VirtualSleeper;
using Step = OTPLoginFlow::Step;
using VerifyState = OTPLoginFlow::VerifyState;
using SendResult = OTPLoginFlow::SendResult;
using VerifyResult = OTPLoginFlow::VerifyResult;

TEST(OTPLoginFlowEmailTest, AcceptsExactlyTheAddressesTheRulesAllow) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a@b.c", true},    {"  a@b.c\u3000\t", true},
      {"a@bc", false},    {"@b.c", false},
      {"a@.b.c", false},  {"a@b.c.", false},
      {"a@b..c", true},   {"a@@b.c", false},
      {"a@b@c.d", false}, {"a b@c.d", false},
      {"a\tb@c.d", true}, {"a@b.c\n", true},
      {"", false},        {"a@", false},
  };
  for (const auto& [address, valid] : cases)
    EXPECT_EQ(OTPLoginFlow::isValidEmail(address), valid) << address;
}

class OTPLoginFlowTest : public ::testing::Test {
 protected:
  // What the app's closures do besides answering: a C++ task may throw, and the kit's own calls
  // let a cancellation through (the app goes to the background while a code is sent).
  enum class Fault { none, throwsError, throwsCancellation, waitsUntilCancelled };

  void SetUp() override { flow = makeFlow(60); }

  std::shared_ptr<OTPLoginFlow> makeFlow(std::int64_t resendCooldown) {
    return OTPLoginFlow::create(
        resendCooldown,
        [this](std::string address) -> platform::Task<SendResult> {
          sent.push_back(address);
          co_await misbehave();
          co_return sendResult;
        },
        [this](std::string address, std::string code) -> platform::Task<VerifyResult> {
          verified.emplace_back(address, code);
          co_await misbehave();
          co_return verifyResult;
        });
  }

  platform::Task<void> misbehave() {
    switch (fault) {
      case Fault::none: break;
      case Fault::throwsError: throw std::runtime_error("网络不可用");
      case Fault::throwsCancellation: throw platform::CancellationError();
      case Fault::waitsUntilCancelled: co_await platform::sleepFor(1h); break;
    }
  }

  void run(platform::Task<void> task) { runToCompletion(std::move(task)); }

  // Runs `task`; with a closure that waits, cancels it once the closure waits.
  void runOrCancel(platform::Task<void> task) {
    if (fault != Fault::waitsUntilCancelled) return run(std::move(task));
    const int waiting = sleeper->pendingCount() + 1;
    const auto handle = platform::spawnOnMain(std::move(task));
    ASSERT_TRUE(runUntil([&] { return sleeper->pendingCount() == waiting; }));
    handle.cancel();
    ASSERT_TRUE(runUntil([&] { return handle.isDone(); }));
  }

  // Lets the countdown sleep through `seconds` seconds of virtual time, one tick at a time.
  void passSeconds(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      ASSERT_TRUE(runUntil([&] { return sleeper->pendingCount() == 1; }));
      const auto before = *flow->resendRemaining;
      sleeper->advance(1s);
      ASSERT_TRUE(runUntil([&] { return *flow->resendRemaining != before; }));
    }
  }

  // Whether a countdown is still running, once the main actor has had a moment.
  bool countdownRunning() {
    runUntil([] { return false; }, 20ms);
    return sleeper->pendingCount() > 0;
  }

  // How often `property` notified while `change` ran.
  template <class P, class F>
  int notificationsOf(P& property, F&& change) {
    int count = 0;
    auto subscription = property.subscribe([&](const auto&) { ++count; });
    change();
    return count;
  }

  std::shared_ptr<VirtualSleeper> sleeper =
      std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::manual);
  platform::testing::ScopedSleeper scopedSleeper{sleeper};
  std::shared_ptr<OTPLoginFlow> flow;
  SendResult sendResult = SendResult::ok();
  VerifyResult verifyResult = VerifyResult::ok();
  Fault fault = Fault::none;
  std::vector<std::string> sent;
  std::vector<std::pair<std::string, std::string>> verified;
};

TEST_F(OTPLoginFlowTest, SendingMovesToTheCodeStepAndCountsDownOncePerSecond) {
  flow->email.set(std::string("  learner@example.com "));
  run(flow->sendCode());
  EXPECT_EQ(sent, std::vector<std::string>{"learner@example.com"});
  EXPECT_EQ(*flow->email, "learner@example.com");
  EXPECT_EQ(*flow->step, Step::code);
  EXPECT_FALSE(*flow->isSending);
  EXPECT_EQ(*flow->resendRemaining, 60);

  std::vector<std::int64_t> ticks;
  auto subscription =
      flow->resendRemaining.subscribe([&](std::int64_t remaining) { ticks.push_back(remaining); });
  passSeconds(1);
  EXPECT_EQ(ticks, std::vector<std::int64_t>{59});

  // While it runs, the code step sends nothing; canSend looks only at the address.
  passSeconds(56);
  EXPECT_EQ(*flow->resendRemaining, 3);
  EXPECT_TRUE(flow->canSend());
  EXPECT_FALSE(flow->canResend());
  run(flow->sendCode());
  EXPECT_EQ(sent.size(), 1u);

  passSeconds(3);
  EXPECT_EQ(*flow->resendRemaining, 0);
  EXPECT_FALSE(countdownRunning());
  EXPECT_TRUE(flow->canResend());
  run(flow->sendCode());
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(*flow->resendRemaining, 60);
}

TEST_F(OTPLoginFlowTest, ACooldownOfZeroOrLessStartsNoCountdown) {
  for (const std::int64_t cooldown : {0, -5}) {
    SCOPED_TRACE(cooldown);
    sent.clear();
    flow = makeFlow(cooldown);
    flow->email.set(std::string("a@b.c"));
    run(flow->sendCode());
    run(flow->sendCode());
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(*flow->resendRemaining, 0);
    EXPECT_FALSE(countdownRunning());
  }
}

TEST_F(OTPLoginFlowTest, WhateverTheClosuresDoTheUserCanSendAndVerifyAgain) {
  const std::vector<std::tuple<const char*, Fault, std::optional<std::string>>> cases = {
      {"a closure throws", Fault::throwsError, "网络不可用"},
      {"a closure is cancelled", Fault::throwsCancellation, std::nullopt},
      {"the caller is cancelled while a closure waits", Fault::waitsUntilCancelled, std::nullopt},
  };
  for (const auto& [name, closureFault, shown] : cases) {
    SCOPED_TRACE(name);
    fault = closureFault;
    sent.clear();
    flow = makeFlow(60);
    flow->email.set(std::string("a@b.c"));
    runOrCancel(flow->sendCode());
    EXPECT_FALSE(*flow->isSending);
    EXPECT_EQ(*flow->step, Step::email);
    EXPECT_EQ(*flow->toast, shown);
    flow->clearToast();

    flow->jumpToCode();
    flow->setCode("12345678");
    runOrCancel(flow->verifyCode());
    EXPECT_EQ(*flow->verifyState, VerifyState::idle);
    EXPECT_EQ(*flow->toast, shown);
    EXPECT_TRUE(flow->canVerify());

    fault = Fault::none;
    flow->backToEmail();
    EXPECT_TRUE(flow->canSend());
    run(flow->sendCode());
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(*flow->step, Step::code);
  }
}

TEST_F(OTPLoginFlowTest, AFailedSendShowsTheMessageAndStaysPut) {
  sendResult = SendResult::failed("发送太频繁");
  flow->email.set(std::string("a@b.c"));
  run(flow->sendCode());
  EXPECT_EQ(*flow->step, Step::email);
  EXPECT_EQ(*flow->toast, "发送太频繁");
  EXPECT_FALSE(*flow->isSending);
  EXPECT_EQ(*flow->resendRemaining, 0);
  EXPECT_EQ(sleeper->pendingCount(), 0);
  flow->clearToast();
  EXPECT_EQ(*flow->toast, std::nullopt);

  flow->email.set(std::string("not an address"));
  run(flow->sendCode());
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OTPLoginFlowTest, BackToTheAddressKeepsTheCountdownAndAllowsASendAtOnce) {
  flow->email.set(std::string("a@b.c"));
  run(flow->sendCode());
  passSeconds(1);
  flow->setCode("1234");
  flow->backToEmail();
  EXPECT_EQ(*flow->step, Step::email);
  EXPECT_EQ(*flow->code, "");
  EXPECT_EQ(*flow->resendRemaining, 59);
  run(flow->sendCode());
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(*flow->resendRemaining, 60);
  // The countdown before was cancelled: one tick per second, not two.
  passSeconds(1);
  EXPECT_TRUE(countdownRunning());
  EXPECT_EQ(*flow->resendRemaining, 59);
  EXPECT_EQ(sleeper->pendingCount(), 1);
}

TEST_F(OTPLoginFlowTest, TheCodeKeepsTheFirstEightNumberCharactersWithDecimalDigitsInASCII) {
  // A decimal digit of any script is its ASCII digit; other number characters stay as typed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12 34-56 78 90", "12345678"}, {"１９９２ ０５１４", "19920514"},
      {"١٢٣٤٥٦٧٨٩", "12345678"},      {"१२-३४", "1234"},
      {"①２3½三", "①23½三"},          {"abc", ""}};
  for (const auto& [typed, kept] : cases) {
    flow->setCode(typed);
    EXPECT_EQ(*flow->code, kept) << typed;
  }
}

TEST_F(OTPLoginFlowTest, VerifiesACompleteCodeOnceAndShowsTheOutcome) {
  flow->email.set(std::string("a@b.c"));
  flow->setCode("1234567");
  run(flow->verifyCode());
  EXPECT_TRUE(verified.empty());
  EXPECT_EQ(*flow->verifyState, VerifyState::idle);

  verifyResult = VerifyResult::wrongCode();
  flow->setCode("12345678");
  run(flow->verifyCode());
  EXPECT_EQ(verified, (std::vector<std::pair<std::string, std::string>>{{"a@b.c", "12345678"}}));
  EXPECT_EQ(*flow->verifyState, VerifyState::failed);
  EXPECT_EQ(*flow->toast, std::nullopt);
  // The same code again changes nothing, so the failure stays; another code clears it.
  flow->setCode("12345678");
  EXPECT_EQ(*flow->verifyState, VerifyState::failed);
  flow->setCode("87654321");
  EXPECT_EQ(*flow->verifyState, VerifyState::idle);

  verifyResult = VerifyResult::failed("网络不可用");
  run(flow->verifyCode());
  EXPECT_EQ(*flow->verifyState, VerifyState::idle);
  EXPECT_EQ(*flow->toast, "网络不可用");

  verifyResult = VerifyResult::ok();
  run(flow->verifyCode());
  EXPECT_EQ(*flow->verifyState, VerifyState::verifying);
  run(flow->verifyCode());
  EXPECT_EQ(verified.size(), 3u);
  EXPECT_FALSE(flow->canVerify());
}

TEST_F(OTPLoginFlowTest, ALateWrongCodeAppliesAndAnEmptyCodeKeepsTheFailure) {
  flow = OTPLoginFlow::create(60, nullptr,
                              [](std::string, std::string) -> platform::Task<VerifyResult> {
                                co_await platform::sleepFor(1s);
                                co_return VerifyResult::wrongCode();
                              });
  flow->setCode("12345678");
  auto verifying = platform::spawnOnMain(flow->verifyCode());
  ASSERT_TRUE(runUntil([&] { return sleeper->pendingCount() == 1; }));
  EXPECT_EQ(*flow->verifyState, VerifyState::verifying);
  flow->setCode("no digits");  // cleared while the answer is on its way
  EXPECT_EQ(*flow->verifyState, VerifyState::verifying);
  sleeper->advance(1s);
  ASSERT_TRUE(runUntil([&] { return verifying.isDone(); }));
  EXPECT_EQ(*flow->verifyState, VerifyState::failed);
  flow->setCode("still none");
  EXPECT_EQ(*flow->code, "");
  EXPECT_EQ(*flow->verifyState, VerifyState::failed);
}

TEST_F(OTPLoginFlowTest, NotifiesOnlyRealChanges) {
  EXPECT_EQ(notificationsOf(flow->step, [&] { flow->backToEmail(); }), 0);
  EXPECT_EQ(notificationsOf(flow->code, [&] { flow->setCode("abc"); }), 0);
  EXPECT_EQ(notificationsOf(flow->toast, [&] { flow->clearToast(); }), 0);
  EXPECT_EQ(notificationsOf(flow->email, [&] { flow->email.set(std::string()); }), 0);
  EXPECT_EQ(notificationsOf(flow->email,
                            [&] { flow->email.modify([](std::string& text) { text += ""; }); }),
            1);
  EXPECT_EQ(notificationsOf(flow->code, [&] { flow->setCode("1"); }), 1);
  flow->email.set(std::string("a@b.c"));
  EXPECT_EQ(notificationsOf(flow->email, [&] { flow->jumpToCode(); }), 0);
  EXPECT_EQ(*flow->step, Step::code);
}

TEST_F(OTPLoginFlowTest, JumpsToTheCodeStepOnlyWithAValidAddress) {
  flow->email.set(std::string("nobody"));
  flow->jumpToCode();
  EXPECT_EQ(*flow->step, Step::email);
  flow->email.set(std::string(" a@b.c "));
  flow->jumpToCode();
  EXPECT_EQ(*flow->step, Step::code);
  EXPECT_EQ(*flow->email, "a@b.c");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(*flow->resendRemaining, 0);
}

TEST_F(OTPLoginFlowTest, ARunningCountdownLetsTheModelGo) {
  flow->email.set(std::string("a@b.c"));
  run(flow->sendCode());
  std::weak_ptr<OTPLoginFlow> weak = flow;
  ASSERT_TRUE(runUntil([&] { return sleeper->pendingCount() == 1; }));
  flow.reset();
  EXPECT_TRUE(weak.expired());
  sleeper->advance(1s);
  EXPECT_FALSE(countdownRunning());
}

}  // namespace
}  // namespace vorn
