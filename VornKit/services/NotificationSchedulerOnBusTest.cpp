#include "VornKit/services/NotificationScheduler.h"

#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Calendar.h"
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

}  // namespace
}  // namespace vorn
