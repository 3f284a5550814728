#include "VornKit/services/NotificationScheduler.h"

#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/notifications/InProcessNotificationCenter.h"
#include "platform/notifications/NotificationError.h"
#include "testing/RequestIdentifiers.h"
#include "testing/RunToCompletion.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using platform::Date;
using platform::notifications::AuthorizationOptions;
using platform::notifications::InProcessNotificationCenter;
using platform::notifications::NotificationContent;
using platform::notifications::NotificationRequest;
using platform::notifications::NotificationSound;
using platform::testing::identifiers;
using platform::testing::runToCompletion;

// 2024-03-05 10:00:00.75 in Shanghai (02:00:00.75Z, 1709604000.75 since 1970).
constexpr Date now{731296800.75};
constexpr double hour = 3600;
constexpr double day = 86400;

std::vector<std::string> bodies(const std::vector<NotificationRequest>& requests) {
  std::vector<std::string> result;
  for (const auto& r : requests) {
    result.push_back(r.content.body);
  }
  return result;
}

class NotificationSchedulerTest : public ::testing::Test {
 protected:
  NotificationSchedulerTest() { platform::MainActor::adoptCurrentThread(); }

  // A ready word with a gist, saved `secondsAgo` before now.
  static Word word(std::string text, double secondsAgo = day,
                   WordStatus status = WordStatus::ready) {
    Word w;
    w.id = platform::Uuid::random();
    w.text = std::move(text);
    w.gist = "释义";
    w.status = status;
    w.createdAt = now - secondsAgo;
    return w;
  }

  static WordProgress due(const Word& w, Date dueAt) {
    WordProgress row;
    row.wordId = w.id;
    row.dueAt = dueAt;
    return row;
  }

  void rebuild(const std::vector<Word>& words, const std::vector<WordProgress>& rows,
               std::vector<NotificationTime> times = {{21, 0}}, std::vector<std::string> lines = {},
               std::int64_t streak = 0) {
    runToCompletion(scheduler->scheduleAllReviews(words, rows, std::move(times), std::move(lines),
                                                  streak, now));
  }

  // Requests of one kind ("vorn.glance." ...), in the centre's order.
  std::vector<NotificationRequest> pending(const std::string& prefix) const {
    auto all = center->pending();
    std::erase_if(all,
                  [&](const NotificationRequest& r) { return !r.identifier.starts_with(prefix); });
    return all;
  }

  std::optional<platform::ScopedCurrentTimeZone> zone{std::in_place, "Asia/Shanghai"};
  std::shared_ptr<InProcessNotificationCenter> center = InProcessNotificationCenter::create();
  std::shared_ptr<NotificationScheduler> scheduler = NotificationScheduler::create(center);
};

TEST_F(NotificationSchedulerTest, GlanceAndReviewRequestsCarryTheirFieldsByteForByte) {
  Word apple = word("apple", 100);
  apple.id = *platform::Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  apple.meanings = {Meaning{"n.", "苹果", "a fruit"}};
  apple.ipaUs = "/ˈæp.əl/";
  rebuild({apple}, {due(apple, now - day)});

  NotificationContent glance;
  glance.title = "Vorn \xC2\xB7 apple";
  glance.subtitle = "n. \xC2\xB7 /ˈæp.əl/";
  glance.body = "释义";
  glance.categoryIdentifier = "VORN_DAILY_REVIEW";
  glance.userInfo = {{"action", "open_word_detail"},
                     {"wordId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}};
  NotificationContent review;
  review.title = "Vorn \xC2\xB7 复习时间";
  review.body = "1 个单词到点了,点开写一写";
  review.sound = NotificationSound::defaultSound;
  review.categoryIdentifier = "VORN_DAILY_REVIEW";
  review.userInfo = {{"action", "open_review"}};
  // Fire times in identifiers drop the fraction; intervals keep it (21:00 is 39599.25 s ahead).
  // Each may be shown up to an hour late.
  const std::vector<NotificationRequest> expected{
      {"vorn.glance.E621E1F8-C36C-495A-93FC-0C247A3E6E5F.1709604200", glance, {200}, hour},
      {"vorn.glance.E621E1F8-C36C-495A-93FC-0C247A3E6E5F.1709605700", glance, {1700}, hour},
      {"vorn.review.1709643600", review, {39599.25}, hour},
  };
  EXPECT_EQ(center->pending(), expected);
  EXPECT_EQ(runToCompletion(scheduler->pendingDailyReviews()), expected);
}

TEST_F(NotificationSchedulerTest, GlanceSubtitleAndBodyFollowTheFirstMeaningAndThePronunciations) {
  struct Case {
    const char* name;
    std::vector<Meaning> meanings;
    std::optional<std::string> gist, ipaUs, ipaUk;
    std::optional<std::string> subtitle;  // nothing: no glance at all
    std::string body;
  };
  const std::vector<Case> cases{
      {"pos alone", {{"n.", "苹果", ""}}, "要点", std::nullopt, std::nullopt, "n.", "要点"},
      {"UK when US is absent",
       {{"v.", "跑", ""}},
       "",
       std::nullopt,
       "/rʌn/",
       "v. \xC2\xB7 /rʌn/",
       "跑"},
      {"an empty US is still US",
       {{"adj.", "快", ""}},
       std::nullopt,
       "",
       "/fɑːst/",
       "adj. \xC2\xB7 ",
       "快"},
      {"empty pos", {{"", "词", ""}}, std::nullopt, "/us/", std::nullopt, "", "词"},
      {"no meanings", {}, "要点", "/us/", std::nullopt, "", "要点"},
      {"nothing to show", {{"n.", "", ""}}, "", "/us/", std::nullopt, std::nullopt, ""},
  };
  std::vector<Word> words;
  for (const auto& c : cases) {
    Word w = word(c.name, 100);
    w.meanings = c.meanings;
    w.gist = c.gist;
    w.ipaUs = c.ipaUs;
    w.ipaUk = c.ipaUk;
    words.push_back(w);
  }
  words.push_back(word("not ready yet", 100, WordStatus::pendingAI));  // still glanced
  rebuild(words, {});

  const auto glances = pending("vorn.glance.");
  ASSERT_EQ(glances.size(), 2 * (cases.size() - 1) + 2);
  for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
    // Both fire dates of each word, word order kept among equal dates.
    for (const auto& r : {glances[i], glances[i + cases.size()]}) {
      EXPECT_EQ(r.content.subtitle, *cases[i].subtitle) << cases[i].name;
      EXPECT_EQ(r.content.body, cases[i].body) << cases[i].name;
      EXPECT_EQ(r.content.title, "Vorn \xC2\xB7 " + std::string(cases[i].name));
      EXPECT_FALSE(r.content.sound) << cases[i].name;
    }
  }
  EXPECT_EQ(glances[cases.size() - 1].content.title, "Vorn \xC2\xB7 not ready yet");
}

TEST_F(NotificationSchedulerTest, KeepsTheTwentyEarliestGlancesAndTheFortyEarliestReminders) {
  std::vector<Word> words;
  std::vector<WordProgress> rows;
  for (int i = 0; i < 25; ++i) {
    words.push_back(
        word("w" + std::to_string(i), 10 + 10 * (24 - i)));  // earlier words fire earlier
  }
  for (int d = 1; d <= 15; ++d) {
    rows.push_back(due(words[0], now + d * day));
  }
  rebuild(words, rows, {{9, 0}, {12, 0}, {18, 0}});

  const auto all = center->pending();
  const auto glances = pending("vorn.glance.");
  const auto reviews = pending("vorn.review.");
  ASSERT_EQ(glances.size(), 20u);
  ASSERT_EQ(reviews.size(), 40u);
  EXPECT_EQ(identifiers(std::vector(all.begin(), all.begin() + 20)),
            identifiers(glances));  // glances first
  // The 300-second glances of the first 20 words, 50 to 240 seconds ahead; the five after them
  // and every 1800-second glance come later.
  auto interval = [](const NotificationRequest& r) { return r.trigger.timeInterval; };
  EXPECT_TRUE(std::is_sorted(glances.begin(), glances.end(),
                             [&](auto& a, auto& b) { return interval(a) < interval(b); }));
  EXPECT_EQ(interval(glances.front()), 50);
  EXPECT_EQ(interval(glances.back()), 240);
  EXPECT_EQ(glances.back().content.title, "Vorn \xC2\xB7 w19");
  EXPECT_EQ(interval(reviews.front()), day - hour - 0.75);      // tomorrow 09:00
  EXPECT_EQ(interval(reviews.back()), 14 * day - hour - 0.75);  // 13 days of three, then 09:00
}

TEST_F(NotificationSchedulerTest, CountsOnlyRowsOfReadyWordsAndTakesCustomLinesInTurn) {
  const Word ready = word("ready");
  const Word pendingAI = word("pending", day, WordStatus::pendingAI);
  const Word unknown = word("unknown");
  std::vector<WordProgress> rows{due(ready, now - day), due(ready, now - hour), due(pendingAI, now),
                                 due(unknown, now)};
  for (int d = 1; d <= 11; ++d) {
    rows.push_back(due(ready, now + day));  // tomorrow: 11 rows
  }
  rows.push_back(due(ready, now + 2 * day));
  rebuild({ready, pendingAI}, rows);
  EXPECT_EQ(bodies(pending("vorn.review.")),
            (std::vector<std::string>{"2 个单词到点了,点开写几个", "11 个单词到点了,点开写几个",
                                      "1 个单词到点了,点开写一写"}));

  std::vector<WordProgress> fiveDays;
  for (int d = 0; d < 5; ++d) {
    fiveDays.push_back(due(ready, now + d * day));
  }
  rebuild({ready}, fiveDays, {{21, 0}}, {"A{count}", "B", "C{streak}"}, 7);
  EXPECT_EQ(bodies(pending("vorn.review.")),
            (std::vector<std::string>{"A1", "B", "C7", "A1", "B"}));
}

TEST_F(NotificationSchedulerTest, RendersPlaceholdersExactlyAsWritten) {
  struct Case {
    std::string line;
    std::int64_t count, streak;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{
           {"{count} 个，再来 {count}！连续 {streak} 天", 4, 0, "4 个，再来 4！连续 0 天"},
           {"{Count} {STREAK} {count", 4, 2, "{Count} {STREAK} {count"},
           {"{streak}{count}", -3, 12, "12-3"},
           {"", 4, 2, ""},
           {"no placeholders", 4, 2, "no placeholders"},
       }) {
    EXPECT_EQ(NotificationScheduler::renderReviewLine(c.line, c.count, c.streak), c.expected)
        << c.line;
  }
}

TEST_F(NotificationSchedulerTest, ARebuildReplacesOnlyTheSchedulersOwnRequests) {
  NotificationRequest foreign{"other.app", {}, {60}, {}};
  foreign.content.categoryIdentifier = "OTHER";
  runToCompletion(center->add(foreign));
  const Word old = word("old", 100);
  rebuild({old}, {due(old, now)});
  runToCompletion(scheduler->scheduleTest(5, std::nullopt, 0));
  ASSERT_EQ(center->pending().size(), 5u);  // foreign, two glances, a reminder, a test
  EXPECT_EQ(runToCompletion(scheduler->pendingDailyReviews()).size(), 4u);

  const Word fresh = word("fresh", 200);
  rebuild({fresh}, {due(fresh, now + day)});
  const auto after = center->pending();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], foreign);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(after[i].content.title, "Vorn \xC2\xB7 fresh");
  }
  EXPECT_TRUE(after[3].identifier.starts_with("vorn.review."));

  runToCompletion(scheduler->cancelAllDailyReviews());
  EXPECT_EQ(center->pending(), std::vector{foreign});
}

TEST_F(NotificationSchedulerTest, RebuildsAndCancelsTakeTurnsSoNoStaleReminderSurvives) {
  const Word first = word("first", 100);
  const Word second = word("second", 200);
  platform::spawnOnMain(
      scheduler->scheduleAllReviews({first}, {due(first, now)}, {{21, 0}}, {}, 0, now));
  platform::spawnOnMain(scheduler->scheduleAllReviews(
      {second}, {due(second, now), due(second, now)}, {{20, 0}}, {}, 0, now));
  platform::testing::runUntilIdle();
  auto titlesAndBodies = [&] {
    std::vector<std::string> result;
    for (const auto& r : center->pending()) {
      result.push_back(r.content.title + "|" + r.content.body);
    }
    return result;
  };
  EXPECT_EQ(titlesAndBodies(),
            (std::vector<std::string>{"Vorn \xC2\xB7 second|释义", "Vorn \xC2\xB7 second|释义",
                                      "Vorn \xC2\xB7 复习时间|2 个单词到点了,点开写几个"}));

  // Reminders switched off while a rebuild is under way: nothing of it is left.
  platform::spawnOnMain(
      scheduler->scheduleAllReviews({first}, {due(first, now)}, {{21, 0}}, {}, 0, now));
  platform::spawnOnMain(scheduler->cancelAllDailyReviews());
  platform::testing::runUntilIdle();
  EXPECT_TRUE(center->pending().empty());
}

// The centre holds a reminder whose time has come for want of a notification service (this
// centre's clock stands still, so everything stays pending): a rebuild keeps it while it would
// still make it, so it is shown once the service is back, and drops it with its word or its
// reviews.
TEST_F(NotificationSchedulerTest, AReminderHeldPastItsTimeSurvivesARebuildThatStillAsksForIt) {
  Word apple = word("apple", 100);  // glances at now + 200 and now + 1700
  apple.id = *platform::Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  const std::string glance = "vorn.glance.E621E1F8-C36C-495A-93FC-0C247A3E6E5F.1709604200";
  const std::string reminder = "vorn.review.1709643600";  // 21:00, now + 39599.25
  const struct Case {
    const char* name;
    double later;  // seconds from now to the second rebuild
    bool wordKept;
    bool reviewed;
    const std::string& held;
    bool kept;
  } cases[] = {
      {"a glance, its word still there", 250, true, false, glance, true},
      {"a glance, its word gone", 250, false, false, glance, false},
      {"a glance more than an hour past its time", 200 + hour + 1, true, false, glance, false},
      {"a reminder, its words still due", 39599.25 + 30, true, false, reminder, true},
      {"a reminder, its reviews done", 39599.25 + 30, true, true, reminder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center = InProcessNotificationCenter::create();
    scheduler = NotificationScheduler::create(center);
    rebuild({apple}, {due(apple, now - day)});
    ASSERT_EQ(identifiers(center->pending()).size(), 3u);
    const std::vector<Word> words = c.wordKept ? std::vector{apple} : std::vector<Word>{};
    runToCompletion(scheduler->scheduleAllReviews(
        words, {due(apple, c.reviewed ? now + day : now - day)}, {{21, 0}}, {}, 0, now + c.later));
    const auto pending = identifiers(center->pending());
    EXPECT_EQ(std::count(pending.begin(), pending.end(), c.held), c.kept ? 1 : 0);
  }
}

TEST_F(NotificationSchedulerTest, AFailedAddPrintsOneLineAndTheRunGoesOn) {
  const Word apple = word("apple", 100);
  center->failAdds([](const NotificationRequest& r) -> std::optional<std::string> {
    if (r.identifier.ends_with("1709604200") || r.identifier.starts_with("vorn.review.") ||
        r.identifier.starts_with("vorn.test.")) {
      return "boom";
    }
    return std::nullopt;
  });
  platform::DiagnosticCapture capture;
  rebuild({apple}, {due(apple, now), due(apple, now + day)});
  runToCompletion(scheduler->scheduleTest(5, std::nullopt, 0));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"NotificationScheduler.glance add failed: boom",
                                      "NotificationScheduler.review add failed: boom",
                                      "NotificationScheduler.review add failed: boom",
                                      "NotificationScheduler.scheduleTest failed: boom"}));
  ASSERT_EQ(center->pending().size(), 1u);
  EXPECT_TRUE(center->pending()[0].identifier.ends_with(".1709605700"));

  // A centre that refuses everything, because permission was denied, is handled the same way.
  center->failAdds(nullptr);
  center->setAuthorizationStatus(platform::notifications::AuthorizationStatus::denied);
  rebuild({apple}, {});
  EXPECT_EQ(capture.lines().back(),
            "NotificationScheduler.glance add failed: notifications are not allowed");
}

TEST_F(NotificationSchedulerTest,
       TestReminderUsesAPreviewWithTextOrTheFixedLineAndFiresAfterAtLeastASecond) {
  struct Case {
    std::optional<std::string> preview;
    std::int64_t delay;
    std::string body;
    double interval;
  };
  const std::string fixed = "看到这条说明通知配置成功。点开就进入复习模式";
  const std::vector<Case> cases{
      {std::nullopt, 5, fixed, 5},
      {"", 0, fixed, 1},
      {" \n\t ", -5, fixed, 1},
      {" {count} 个{streak}{count}\n", 30, " 3 个73\n", 30},
  };
  for (const auto& c : cases) {
    runToCompletion(scheduler->scheduleTest(c.delay, c.preview, 7));
  }
  const auto tests = center->pending();
  ASSERT_EQ(tests.size(), cases.size());  // nothing cancelled, each under a new identifier
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& r = tests[i];
    EXPECT_EQ(r.content.body, cases[i].body) << i;
    EXPECT_EQ(r.trigger.timeInterval, cases[i].interval) << i;
    EXPECT_EQ(r.content.title, "Vorn \xC2\xB7 测试通知");
    EXPECT_EQ(r.content.sound, NotificationSound::defaultSound);
    EXPECT_EQ(r.content.userInfo, (std::map<std::string, std::string>{{"action", "open_review"}}));
    ASSERT_EQ(r.identifier.size(), 10u + 36u);
    EXPECT_TRUE(r.identifier.starts_with("vorn.test."));
    EXPECT_EQ(platform::Uuid::parse(r.identifier.substr(10))->uuidString(),
              r.identifier.substr(10));  // upper case
  }

  // A glance less than a second ahead also waits one second.
  const Word soon = word("soon", 299.7);
  rebuild({soon}, {});
  EXPECT_EQ(pending("vorn.glance.").front().trigger.timeInterval, 1);
}

TEST_F(NotificationSchedulerTest, AsksForAlertAndSoundAndPassesTheCentresErrorOn) {
  EXPECT_TRUE(runToCompletion(scheduler->requestAuthorization()));
  EXPECT_EQ(center->lastAuthorizationOptions(),
            (AuthorizationOptions{.badge = false, .sound = true, .alert = true}));
  EXPECT_EQ(runToCompletion(scheduler->currentStatus()),
            platform::notifications::AuthorizationStatus::authorized);
  center->answerAuthorization(false, "not now");
  try {
    runToCompletion(scheduler->requestAuthorization());
    FAIL() << "no error";
  } catch (const platform::notifications::NotificationError& error) {
    EXPECT_STREQ(error.what(), "not now");
  }
}

// The laptop goes from Shanghai to Tokyo while the app runs: the next rebuild puts the 21:00
// reminder at 21:00 in Tokyo.
TEST_F(NotificationSchedulerTest, ARebuildReckonsInTheZoneTheDeviceHasNow) {
  zone.reset();
  platform::testing::ScopedEnvironment inShanghai("TZ", "Asia/Shanghai");
  const Word apple = word("apple");
  rebuild({apple}, {due(apple, now - day)});
  EXPECT_EQ(identifiers(pending("vorn.review.")),
            std::vector<std::string>{"vorn.review.1709643600"});

  platform::testing::ScopedEnvironment inTokyo("TZ", "Asia/Tokyo");
  rebuild({apple}, {due(apple, now - day)});
  EXPECT_EQ(identifiers(pending("vorn.review.")),
            std::vector<std::string>{"vorn.review.1709640000"});  // 12:00Z
}

}  // namespace
}  // namespace vorn
