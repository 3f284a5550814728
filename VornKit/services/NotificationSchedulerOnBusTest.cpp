#include "VornKit/services/NotificationScheduler.h"

#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/notifications/DesktopNotificationCenter.h"
#include "testing/FakeNotificationService.h"
#include "testing/RequestIdentifiers.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::notifications::DesktopNotificationCenter;
using platform::notifications::NotificationRequest;
using platform::testing::FakeNotificationService;
using platform::testing::identifiers;
using platform::testing::onPrivateSessionBus;
using platform::testing::privateSessionBusNeeded;
using platform::testing::runFor;
using platform::testing::runToCompletion;
using platform::testing::runUntil;
using Clock = std::chrono::steady_clock;

// 1.5 s before 21:00 on 2024-03-05 in Shanghai, the user's reminder time.
constexpr Date reminderTime{731336400};
constexpr Date now = reminderTime - 1.5;

// The scheduler on the desktop's centre, over a session bus of the test's own with the test's
// notification service on it.
class NotificationSchedulerOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPrivateSessionBus()) {
      GTEST_SKIP() << privateSessionBusNeeded;
    }
    platform::MainActor::adoptCurrentThread();
    if (!service.start()) {
      GTEST_SKIP() << "no session bus to export the notification service on";
    }
    ASSERT_TRUE(runToCompletion(scheduler->requestAuthorization()));
  }

  // A ready word, saved so that its first glance is due `glanceIn` seconds after now.
  static Word savedWord(double glanceIn) {
    Word word;
    word.id = platform::Uuid::random();
    word.text = "apple";
    word.gist = "苹果";
    word.meanings = {{"n.", "苹果", "a round fruit"}};
    word.ipaUs = "/ˈæp.əl/";
    word.status = WordStatus::ready;
    word.createdAt = now - (5 * 60 - glanceIn);
    return word;
  }

  static WordProgress dueEarlierToday(const Word& word) {
    WordProgress row;
    row.wordId = word.id;
    row.dueAt = now - 3600;
    return row;
  }

  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  FakeNotificationService service{{"actions", "body"}};
  std::shared_ptr<DesktopNotificationCenter> center = DesktopNotificationCenter::create("Vorn");
  std::shared_ptr<NotificationScheduler> scheduler = NotificationScheduler::create(center);
};

TEST_F(NotificationSchedulerOnBus, EachScheduledReminderIsShownAtItsTimeWithItsTexts) {
  const Word word = savedWord(1);
  const auto start = Clock::now();
  runToCompletion(
      scheduler->scheduleAllReviews({word}, {dueEarlierToday(word)}, {{21, 0}}, {}, 4, now));

  ASSERT_TRUE(runUntil([&] { return service.shown().size() == 2; }, 10s));
  const auto shown = service.shown();
  EXPECT_EQ(shown[0].appName, "Vorn");
  EXPECT_EQ(shown[0].summary, "Vorn · apple");
  EXPECT_EQ(shown[0].body, "n. · /ˈæp.əl/\n苹果");
  EXPECT_TRUE(shown[0].suppressSound);
  EXPECT_GE(shown[0].at - start, 1s);
  EXPECT_EQ(shown[1].summary, "Vorn · 复习时间");
  EXPECT_EQ(shown[1].body, "1 个单词到点了,点开写一写");
  EXPECT_FALSE(shown[1].suppressSound);
  EXPECT_GE(shown[1].at - start, 1500ms);
  // The glance 30 minutes after saving is still to come; the shown ones leave the listing once
  // the service's answers are back.
  std::vector<std::string> pending;
  ASSERT_TRUE(runUntil([&] {
    pending = identifiers(runToCompletion(scheduler->pendingDailyReviews()));
    return pending.size() == 1;
  }));
  EXPECT_TRUE(pending[0].starts_with("vorn.glance." + word.id.uuidString() + "."));
}

TEST_F(NotificationSchedulerOnBus, CancellingRemovesTheSchedulersRemindersAndNoOtherOnes) {
  NotificationRequest other;
  other.identifier = "another.app.reminder";
  other.content.title = "Another app";
  other.content.categoryIdentifier = "ANOTHER_APP";
  other.trigger.timeInterval = 2;
  runToCompletion(center->add(other));
  const Word word = savedWord(1);
  runToCompletion(
      scheduler->scheduleAllReviews({word}, {dueEarlierToday(word)}, {{21, 0}}, {}, 0, now));
  EXPECT_EQ(runToCompletion(scheduler->pendingDailyReviews()).size(), 3u);

  runToCompletion(scheduler->cancelAllDailyReviews());

  EXPECT_EQ(identifiers(runToCompletion(center->pendingNotificationRequests())),
            std::vector<std::string>{"another.app.reminder"});
  // Ours were due before it, so had any survived it would have been shown first.
  ASSERT_TRUE(runUntil([&] { return !service.shown().empty(); }, 10s));
  const auto shown = service.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Another app");
}

// A moment of the learner's day in Shanghai, "2024-03-05T21:00:00".
Date inShanghai(const std::string& local) { return *platform::parseIso8601(local + "+08:00"); }

std::vector<std::string> titles(const std::vector<FakeNotificationService::Shown>& shown,
                                std::size_t from) {
  std::vector<std::string> result;
  for (std::size_t i = from; i < shown.size(); ++i) {
    result.push_back(shown[i].summary);
  }
  return result;
}

// The machine sleeps, and the notification service goes away and comes back, while reminders
// are pending. The centre's clock is the test's; its timers look at it every 10 ms.
TEST_F(NotificationSchedulerOnBus, RemindersKeepTheLearnersClock) {
  const std::string review = "Vorn · 复习时间";
  const std::string glance = "Vorn · apple";
  struct Step {
    enum class Kind { clockTo, rebuild, serviceStops, serviceStarts } kind;
    std::string at = {};                  // clockTo: the moment in Shanghai
    std::vector<std::string> shows = {};  // the titles shown meanwhile
  };
  using enum Step::Kind;
  const struct Case {
    const char* name;
    const char* start;  // the clock as the row begins, in Shanghai
    bool newWord;       // saved at the start (glances 5 and 30 minutes on), else the day before
    std::vector<Step> steps;
    std::size_t dropped;  // diagnostic lines of requests given up
  } cases[] = {
      {"asleep from 14:00 to 20:00: the 21:00 reminder comes at 21:00",
       "2024-03-05T13:00:00",
       false,
       {{rebuild},
        {clockTo, "2024-03-05T14:00:00"},
        {clockTo, "2024-03-05T20:00:00"},
        {clockTo, "2024-03-05T21:00:00.5", {review}}},
       0},
      {"asleep from 14:00 to 03:00: the reminder missed in sleep is given up",
       "2024-03-05T13:00:00",
       false,
       {{rebuild}, {clockTo, "2024-03-05T14:00:00"}, {clockTo, "2024-03-06T03:00:00"}},
       1},
      {"a glance held for the service into the quiet hours is given up",
       "2024-03-05T22:54:59.5",
       true,
       {{rebuild},
        {serviceStops},
        {clockTo, "2024-03-05T22:59:59.5"},
        {clockTo, "2024-03-05T23:00:01"},
        {serviceStarts}},
       1},
      {"a glance held for the service through a rebuild is shown once it is back",
       "2024-03-05T10:00:00",
       true,
       {{rebuild},
        {serviceStops},
        {clockTo, "2024-03-05T10:05:00.5"},
        {clockTo, "2024-03-05T10:06:00"},
        {rebuild},
        {serviceStarts, {}, {glance}}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clock = std::make_shared<platform::SettableClock>(inShanghai(c.start));
    auto timed =
        NotificationScheduler::create(DesktopNotificationCenter::create("Vorn", 1h, clock, 10ms));
    Word word = savedWord(0);
    word.createdAt = c.newWord ? clock->now() : clock->now() - 86400;
    WordProgress row;
    row.wordId = word.id;
    row.dueAt = word.createdAt;
    const std::size_t before = service.shown().size();
    std::vector<std::string> expected;
    platform::DiagnosticCapture capture;

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      switch (step.kind) {
        case clockTo: clock->set(inShanghai(step.at)); break;
        case rebuild:
          runToCompletion(timed->scheduleAllReviews({word}, {row}, {{21, 0}}, {}, 0, clock->now()));
          break;
        case serviceStops: service.stop(); break;
        case serviceStarts: ASSERT_TRUE(service.start()); break;
      }
      expected.insert(expected.end(), step.shows.begin(), step.shows.end());
      runFor(50ms);
      ASSERT_TRUE(runUntil([&] { return service.shown().size() >= before + expected.size(); }));
      EXPECT_EQ(titles(service.shown(), before), expected);
    }
    ASSERT_TRUE(runUntil([&] { return capture.lines().size() >= c.dropped; }));
    EXPECT_EQ(capture.lines().size(), c.dropped);
  }
}

}  // namespace
}  // namespace vorn
