#include "platform/notifications/DesktopNotificationCenter.h"

#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Diagnostics.h"
#include "testing/FakeNotificationService.h"
#include "testing/RequestIdentifiers.h"
#include "testing/RunToCompletion.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace platform::notifications {
namespace {

using platform::testing::identifiers;
using platform::testing::onPrivateSessionBus;
using platform::testing::privateSessionBusNeeded;
using platform::testing::runFor;
using platform::testing::runToCompletion;
using platform::testing::runUntil;

using platform::testing::FakeNotificationService;
using platform::testing::ScopedEnvironment;
using namespace std::chrono_literals;

NotificationRequest requestIn(std::string identifier, double seconds, std::string body) {
  NotificationRequest request;
  request.identifier = std::move(identifier);
  request.content.title = "Vorn · apple";
  request.content.body = std::move(body);
  request.content.categoryIdentifier = "VORN_DAILY_REVIEW";
  request.content.userInfo = {{"action", "open_review"}};
  request.trigger.timeInterval = seconds;
  return request;
}

TEST(DesktopNotificationCenter, WithoutASessionBusADueRequestIsKeptForItsBoundThenDroppedAloud) {
  MainActor::adoptCurrentThread();
  ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
  auto center = DesktopNotificationCenter::create("Vorn", 1s);
  DiagnosticCapture capture;

  // Nobody could be asked, so nothing is decided, and adds are still accepted.
  EXPECT_FALSE(runToCompletion(center->requestAuthorization({.sound = true, .alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::notDetermined);
  runToCompletion(center->add(requestIn("due", 0.01, "body")));

  runFor(200ms);
  EXPECT_EQ(identifiers(runToCompletion(center->pendingNotificationRequests())),
            std::vector<std::string>{"due"});
  EXPECT_TRUE(capture.lines().empty());

  ASSERT_TRUE(runUntil([&] { return !capture.lines().empty(); }));
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{"DesktopNotificationCenter.show failed: no notification "
                                     "service came within 1 s of the time of due"});
  EXPECT_TRUE(runToCompletion(center->pendingNotificationRequests()).empty());
}

// These need a session bus of their own with the fake service on it.
class DesktopNotificationCenterOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPrivateSessionBus()) {
      GTEST_SKIP() << privateSessionBusNeeded;
    }
    MainActor::adoptCurrentThread();
  }

  void startService(std::vector<std::string> capabilities) {
    service.emplace(std::move(capabilities));
    if (!service->start()) {
      GTEST_SKIP() << "no session bus to export the notification service on";
    }
  }

  std::optional<FakeNotificationService> service;
  std::shared_ptr<DesktopNotificationCenter> center =
      DesktopNotificationCenter::create("Vorn Test");
};

TEST_F(DesktopNotificationCenterOnBus, ShowsEachRequestAtItsTimeAndHandsBackTheOneClicked) {
  startService({"actions", "body", "body-markup"});
  ASSERT_TRUE(runToCompletion(center->requestAuthorization({.sound = true, .alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::authorized);

  NotificationRequest glance = requestIn("vorn.glance.1", 0.05, "苹果 <b>&");
  glance.content.subtitle = "n. · /ˈæp.əl/";
  glance.content.userInfo = {{"action", "open_word_detail"},
                             {"wordId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}};
  NotificationRequest review = requestIn("vorn.review.2", 0.1, "3 个单词到点了,点开写几个");
  review.content.sound = NotificationSound::defaultSound;
  std::vector<NotificationRequest> opened;
  center->setDefaultActionHandler([&](const NotificationRequest& r) { opened.push_back(r); });
  runToCompletion(center->add(review));
  runToCompletion(center->add(glance));
  EXPECT_EQ(runToCompletion(center->pendingNotificationRequests()).size(), 2u);

  ASSERT_TRUE(runUntil([&] { return service->shown().size() == 2; }));
  const auto shown = service->shown();
  EXPECT_EQ(shown[0].appName, "Vorn Test");
  EXPECT_EQ(shown[0].summary, "Vorn · apple");
  EXPECT_EQ(shown[0].body, "n. · /ˈæp.əl/\n苹果 &lt;b&gt;&amp;");  // the service reads markup
  EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "打开"}));
  EXPECT_TRUE(shown[0].suppressSound);
  EXPECT_EQ(shown[1].body, "3 个单词到点了,点开写几个");
  EXPECT_FALSE(shown[1].suppressSound);
  ASSERT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));

  // Only the service that showed a notification speaks for it: another client's click is ignored.
  service->emitActionInvokedAsImpostor(shown[0].id, "default");
  service->emitActionInvoked(shown[0].id, "default");
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  // Once closed, a late click on it does nothing; the other one still answers.
  service->emitClosed(shown[0].id);
  service->emitActionInvoked(shown[0].id, "default");
  service->emitActionInvoked(shown[1].id, "default");
  ASSERT_TRUE(runUntil([&] { return opened.size() >= 2; }));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].identifier, "vorn.glance.1");
  EXPECT_EQ(opened[0].content.userInfo, glance.content.userInfo);
  EXPECT_EQ(opened[1].identifier, "vorn.review.2");
}

TEST_F(DesktopNotificationCenterOnBus,
       ShowsNothingRemovedOrReplacedAndSendsPlainTextWithoutMarkup) {
  startService({"actions", "body"});
  ASSERT_TRUE(runToCompletion(center->requestAuthorization({.alert = true})));
  runToCompletion(center->add(requestIn("a", 0.05, "old")));
  runToCompletion(center->add(requestIn("b", 0.05, "removed")));
  center->removePendingNotificationRequests({"b"});
  runToCompletion(center->add(requestIn("a", 0.1, "<i>new</i>")));
  runToCompletion(center->add(requestIn("last", 0.15, "last")));

  ASSERT_TRUE(runUntil([&] { return service->shown().size() >= 2; }));
  ASSERT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));
  const auto shown = service->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].body, "<i>new</i>");
  EXPECT_EQ(shown[1].body, "last");
}

TEST_F(DesktopNotificationCenterOnBus, AServiceStartedAfterTheAppAskedShowsWhatWaitedForIt) {
  EXPECT_FALSE(runToCompletion(center->requestAuthorization({.alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::notDetermined);
  runToCompletion(center->add(requestIn("early", 0.05, "while none was there")));
  runFor(300ms);
  EXPECT_EQ(identifiers(runToCompletion(center->pendingNotificationRequests())),
            std::vector<std::string>{"early"});

  startService({"actions", "body"});
  ASSERT_TRUE(runUntil([&] { return service->shown().size() == 1; }));
  EXPECT_EQ(service->shown()[0].body, "while none was there");
  ASSERT_TRUE(runUntil([&] {
    return runToCompletion(center->authorizationStatus()) == AuthorizationStatus::authorized;
  }));
  runToCompletion(center->add(requestIn("later", 0.05, "added after it came")));
  ASSERT_TRUE(runUntil([&] { return service->shown().size() == 2; }));
  EXPECT_EQ(service->shown()[1].body, "added after it came");
  // Taken out once the service's answer is back, just after it recorded the call.
  EXPECT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));
}

TEST_F(DesktopNotificationCenterOnBus, AServiceThatRestartsBetweenTwoRemindersShowsBoth) {
  startService({"actions", "body"});
  ASSERT_TRUE(runToCompletion(center->requestAuthorization({.alert = true})));
  std::vector<std::string> opened;
  center->setDefaultActionHandler(
      [&](const NotificationRequest& r) { opened.push_back(r.identifier); });
  runToCompletion(center->add(requestIn("first", 0.05, "before the restart")));
  ASSERT_TRUE(runUntil([&] { return service->shown().size() == 1; }));

  service->stop();
  runToCompletion(center->add(requestIn("second", 0.05, "during the restart")));
  runFor(300ms);
  EXPECT_EQ(service->shown().size(), 1u);
  EXPECT_EQ(identifiers(runToCompletion(center->pendingNotificationRequests())),
            std::vector<std::string>{"second"});

  FakeNotificationService restarted({"actions", "body"});
  ASSERT_TRUE(restarted.start());
  ASSERT_TRUE(runUntil([&] { return restarted.shown().size() == 1; }));
  EXPECT_EQ(restarted.shown()[0].body, "during the restart");
  // Clicks are believed from the service that showed it, the new one.
  restarted.emitActionInvoked(restarted.shown()[0].id, "default");
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::string>{"second"});
  EXPECT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));
}

TEST_F(DesktopNotificationCenterOnBus, ARequestTheServiceRefusesIsDroppedWithOneLine) {
  startService({"actions", "body"});
  service->refuseNotify();
  DiagnosticCapture capture;
  runToCompletion(center->add(requestIn("refused", 0.05, "body")));
  ASSERT_TRUE(runUntil([&] { return !capture.lines().empty(); }));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(
      capture.lines()[0].starts_with("DesktopNotificationCenter.show failed: the "
                                     "notification service refused the notification:"))
      << capture.lines()[0];
  EXPECT_TRUE(runToCompletion(center->pendingNotificationRequests()).empty());
}

// The machine sleeps with a reminder 8 hours ahead: the wall clock jumps on while the steady
// clock stands still. The reminder still comes at its time, and one whose time passed in sleep
// only within its lateness bound.
TEST_F(DesktopNotificationCenterOnBus, RemindersKeepTheWallClockThroughSleep) {
  startService({"actions", "body"});
  constexpr double interval = 8 * 3600;
  const struct Case {
    const char* name;
    double wakesAfter;  // seconds after the request was added
    std::optional<double> latenessBound;
    bool shown;
  } cases[] = {
      {"wakes before its time", 7 * 3600, std::nullopt, true},
      {"wakes half an hour after it", interval + 1800, std::nullopt, true},
      {"wakes two hours after it", interval + 7200, std::nullopt, false},
      {"wakes after its own bound", interval + 1800, 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clock = std::make_shared<SettableClock>(Date{700000000});
    const Date added = clock->now();
    auto timed = DesktopNotificationCenter::create("Vorn Test", 1h, clock, 10ms);
    NotificationRequest request = requestIn(c.name, interval, c.name);
    request.latenessBound = c.latenessBound;
    runToCompletion(timed->add(request));
    const std::size_t before = service->shown().size();
    DiagnosticCapture capture;

    clock->set(added + c.wakesAfter);
    if (c.wakesAfter < interval) {
      runFor(100ms);
      EXPECT_EQ(service->shown().size(), before);
      clock->set(added + interval);
    }
    if (c.shown) {
      ASSERT_TRUE(runUntil([&] { return service->shown().size() == before + 1; }));
      EXPECT_EQ(service->shown().back().body, c.name);
    } else {
      ASSERT_TRUE(runUntil([&] { return !capture.lines().empty(); }));
      EXPECT_EQ(service->shown().size(), before);
    }
    EXPECT_TRUE(
        runUntil([&] { return runToCompletion(timed->pendingNotificationRequests()).empty(); }));
  }
}

}  // namespace
}  // namespace platform::notifications
