#include "VornKit/services/NotificationScheduler.h"

#include "VornKit/services/GlanceNotificationSchedule.h"
#include "VornKit/services/GlanceNotificationSteps.h"
#include "VornKit/services/ReviewNotificationSchedule.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Uuid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vorn {

using platform::Date;
using platform::notifications::NotificationContent;
using platform::notifications::NotificationRequest;
using platform::notifications::NotificationSound;

namespace {

constexpr std::size_t glanceLimit = 20;
constexpr std::size_t reviewLimit = 40;
// A reminder that could not be shown at its time (the machine slept, no notification service
// was there) is shown at most this late: its words are still due, and the next reminder is
// hours away.
constexpr double lateShowLimit = 3600;

std::string replacingAll(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// Whole seconds since 1970, the fraction dropped.
std::string fireTime(Date fireDate) {
  return std::to_string(static_cast<long long>(std::trunc(fireDate.unixTime())));
}

NotificationRequest request(std::string identifier, NotificationContent content, double interval,
                            double latenessBound = lateShowLimit) {
  content.categoryIdentifier = std::string(NotificationScheduler::dailyReviewCategoryId);
  return NotificationRequest{
      std::move(identifier), std::move(content), {std::max(1.0, interval)}, latenessBound};
}

std::string glanceIdentifier(const Word& word, Date fireDate) {
  return "vorn.glance." + word.id.uuidString() + "." + fireTime(fireDate);
}

std::string reviewIdentifier(Date fireDate) { return "vorn.review." + fireTime(fireDate); }

// A glance shown late must still not come in the quiet hours: it may wait until they start.
double glanceLatenessBound(Date fireDate, const platform::Calendar& calendar) {
  const Date quietStart =
      calendar.date(GlanceNotificationSchedule::quietStartHour, 0, 0, fireDate).value_or(fireDate);
  return std::clamp(quietStart - fireDate, 0.0, lateShowLimit);
}

// "pos", "pos · pronunciation" (US first, even when empty), or nothing without a first pos.
std::string glanceSubtitle(const Word& word) {
  if (word.meanings.empty() || word.meanings.front().pos.empty()) {
    return {};
  }
  std::string subtitle = word.meanings.front().pos;
  const auto& pronunciation = word.ipaUs ? word.ipaUs : word.ipaUk;
  if (pronunciation) {
    subtitle += " · " + *pronunciation;
  }
  return subtitle;
}

NotificationRequest glanceRequest(const Word& word, std::string body, Date fireDate, Date now,
                                  const platform::Calendar& calendar) {
  NotificationContent content;
  content.title = "Vorn · " + word.text;
  content.subtitle = glanceSubtitle(word);
  content.body = std::move(body);
  content.userInfo = {{"action", "open_word_detail"}, {"wordId", word.id.uuidString()}};
  return request(glanceIdentifier(word, fireDate), std::move(content), fireDate - now,
                 glanceLatenessBound(fireDate, calendar));
}

NotificationRequest reviewRequest(std::string body, Date fireDate, Date now) {
  NotificationContent content;
  content.title = "Vorn · 复习时间";
  content.body = std::move(body);
  content.sound = NotificationSound::defaultSound;
  content.userInfo = {{"action", "open_review"}};
  return request(reviewIdentifier(fireDate), std::move(content), fireDate - now);
}

NotificationRequest testRequest(std::string body, std::int64_t delaySeconds) {
  NotificationContent content;
  content.title = "Vorn · 测试通知";
  content.body = std::move(body);
  content.sound = NotificationSound::defaultSound;
  content.userInfo = {{"action", "open_review"}};
  return request("vorn.test." + platform::Uuid::random().uuidString(), std::move(content),
                 static_cast<double>(delaySeconds));
}

std::string reviewLine(const std::vector<std::string>& customLines, std::size_t slot,
                       std::int64_t count, std::int64_t streak) {
  if (!customLines.empty()) {
    return NotificationScheduler::renderReviewLine(customLines[slot % customLines.size()], count,
                                                   streak);
  }
  if (count == 1) {
    return "1 个单词到点了,点开写一写";
  }
  return std::to_string(count) + " 个单词到点了,点开写几个";
}

// The due dates of the progress rows of ready words, in row order.
std::vector<Date> readyDueDates(const std::vector<Word>& words,
                                const std::vector<WordProgress>& progresses) {
  std::unordered_set<platform::Uuid> ready;
  for (const Word& word : words) {
    if (word.status == WordStatus::ready) {
      ready.insert(word.id);
    }
  }
  std::vector<Date> dueDates;
  for (const WordProgress& progress : progresses) {
    if (ready.contains(progress.wordId)) {
      dueDates.push_back(progress.dueAt);
    }
  }
  return dueDates;
}

}  // namespace

NotificationScheduler& NotificationScheduler::shared() {
  static const std::shared_ptr<NotificationScheduler> scheduler =
      create(platform::notifications::NotificationCenter::current());
  return *scheduler;
}

std::shared_ptr<NotificationScheduler> NotificationScheduler::create(
    std::shared_ptr<platform::notifications::NotificationCenter> center) {
  return std::shared_ptr<NotificationScheduler>(new NotificationScheduler(std::move(center)));
}

platform::Task<bool> NotificationScheduler::requestAuthorization() {
  platform::assertOnMainActor("NotificationScheduler::requestAuthorization");
  auto center = center_;
  co_return co_await center->requestAuthorization({.badge = false, .sound = true, .alert = true});
}

platform::Task<platform::notifications::AuthorizationStatus>
NotificationScheduler::currentStatus() {
  platform::assertOnMainActor("NotificationScheduler::currentStatus");
  auto center = center_;
  co_return co_await center->authorizationStatus();
}

platform::Task<std::vector<NotificationRequest>> NotificationScheduler::pendingDailyReviews() {
  return holding(shared_from_this(), pendingBody());
}

platform::Task<void> NotificationScheduler::cancelAllDailyReviews() {
  return holding(shared_from_this(), cancelAllBody());
}

platform::Task<void> NotificationScheduler::scheduleAllReviews(
    std::vector<Word> words, std::vector<WordProgress> progresses,
    std::vector<NotificationTime> dailyTimes, std::vector<std::string> customReviewLines,
    std::int64_t streak, Date now) {
  return holding(shared_from_this(),
                 scheduleAllBody(std::move(words), std::move(progresses), std::move(dailyTimes),
                                 std::move(customReviewLines), streak, now));
}

platform::Task<void> NotificationScheduler::scheduleTest(std::int64_t delaySeconds,
                                                         std::optional<std::string> previewLine,
                                                         std::int64_t streak) {
  return holding(shared_from_this(),
                 scheduleTestBody(delaySeconds, std::move(previewLine), streak));
}

std::string NotificationScheduler::renderReviewLine(const std::string& line, std::int64_t count,
                                                    std::int64_t streak) {
  return replacingAll(replacingAll(line, "{count}", std::to_string(count)), "{streak}",
                      std::to_string(streak));
}

platform::Task<std::vector<NotificationRequest>> NotificationScheduler::pendingBody() {
  platform::assertOnMainActor("NotificationScheduler::pendingDailyReviews");
  std::vector<NotificationRequest> own = co_await center_->pendingNotificationRequests();
  std::erase_if(own, [](const NotificationRequest& r) {
    return r.content.categoryIdentifier != dailyReviewCategoryId;
  });
  co_return own;
}

platform::Task<void> NotificationScheduler::cancelAllBody() {
  platform::assertOnMainActor("NotificationScheduler::cancelAllDailyReviews");
  // A cancel that comes while a rebuild runs goes after it, or the rebuild's remaining adds
  // would outlive the cancel.
  auto turn = co_await rebuilds_.enter();
  co_await removeOwnPending({});
}

platform::Task<void> NotificationScheduler::removeOwnPending(
    const std::unordered_set<std::string>& kept) {
  const std::vector<NotificationRequest> own = co_await pendingBody();
  std::vector<std::string> identifiers;
  identifiers.reserve(own.size());
  for (const auto& r : own) {
    if (!kept.contains(r.identifier)) {
      identifiers.push_back(r.identifier);
    }
  }
  center_->removePendingNotificationRequests(identifiers);
}

std::unordered_set<std::string> NotificationScheduler::lateReminders(
    const std::vector<Word>& words, const std::vector<Date>& dueDates,
    const std::vector<NotificationTime>& dailyTimes, Date now, const platform::Calendar& calendar) {
  // The reminders this rebuild would have made had it come an hour earlier, of those whose time
  // has come since.
  const Date hourAgo = now - lateShowLimit;
  std::unordered_set<std::string> late;
  for (const Word& word : words) {
    if (!glanceBody(word)) {
      continue;
    }
    for (const Date fireDate : GlanceNotificationSchedule::notificationTimes(
             word.createdAt, hourAgo, GlanceNotificationSteps::standard(), calendar)) {
      if (fireDate <= now) {
        late.insert(glanceIdentifier(word, fireDate));
      }
    }
  }
  for (const auto& slot :
       ReviewNotificationSchedule::aggregate(dueDates, dailyTimes, hourAgo, calendar)) {
    if (slot.date <= now) {
      late.insert(reviewIdentifier(slot.date));
    }
  }
  return late;
}

platform::Task<void> NotificationScheduler::scheduleAllBody(
    std::vector<Word> words, std::vector<WordProgress> progresses,
    std::vector<NotificationTime> dailyTimes, std::vector<std::string> customReviewLines,
    std::int64_t streak, Date now) {
  platform::assertOnMainActor("NotificationScheduler::scheduleAllReviews");
  auto turn = co_await rebuilds_.enter();
  // One zone for the whole rebuild, the one the device has now.
  const platform::Calendar calendar = platform::Calendar::current();
  const std::vector<Date> dueDates = readyDueDates(words, progresses);
  co_await removeOwnPending(lateReminders(words, dueDates, dailyTimes, now, calendar));
  co_await scheduleGlances(words, now, calendar, glanceLimit);
  co_await scheduleDailyReviews(dueDates, dailyTimes, customReviewLines, streak, now, calendar,
                                reviewLimit);
}

platform::Task<void> NotificationScheduler::scheduleGlances(const std::vector<Word>& words,
                                                            Date now,
                                                            const platform::Calendar& calendar,
                                                            std::size_t limit) {
  struct Glance {
    const Word* word;
    std::string body;
    Date fireDate;
  };
  std::vector<Glance> glances;
  for (const Word& word : words) {
    const std::optional<std::string> body = glanceBody(word);
    if (!body) {
      continue;
    }
    for (const Date fireDate : GlanceNotificationSchedule::notificationTimes(
             word.createdAt, now, GlanceNotificationSteps::standard(), calendar)) {
      glances.push_back(Glance{&word, *body, fireDate});
    }
  }
  std::stable_sort(glances.begin(), glances.end(),
                   [](const Glance& a, const Glance& b) { return a.fireDate < b.fireDate; });
  glances.resize(std::min(glances.size(), limit));
  for (auto& glance : glances) {
    co_await addReporting(
        glanceRequest(*glance.word, std::move(glance.body), glance.fireDate, now, calendar),
        "NotificationScheduler.glance add failed:");
  }
}

platform::Task<void> NotificationScheduler::scheduleDailyReviews(
    const std::vector<Date>& dueDates, const std::vector<NotificationTime>& dailyTimes,
    const std::vector<std::string>& customReviewLines, std::int64_t streak, Date now,
    const platform::Calendar& calendar, std::size_t limit) {
  auto slots = ReviewNotificationSchedule::aggregate(dueDates, dailyTimes, now, calendar);
  slots.resize(std::min(slots.size(), limit));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    co_await addReporting(
        reviewRequest(reviewLine(customReviewLines, i, slots[i].count, streak), slots[i].date, now),
        "NotificationScheduler.review add failed:");
  }
}

platform::Task<void> NotificationScheduler::scheduleTestBody(std::int64_t delaySeconds,
                                                             std::optional<std::string> previewLine,
                                                             std::int64_t streak) {
  platform::assertOnMainActor("NotificationScheduler::scheduleTest");
  std::string body =
      previewLine && !platform::text::trimmingWhitespacesAndNewlines(*previewLine).empty()
          ? renderReviewLine(*previewLine, 3, streak)
          : "看到这条说明通知配置成功。点开就进入复习模式";
  co_await addReporting(testRequest(std::move(body), delaySeconds),
                        "NotificationScheduler.scheduleTest failed:");
}

platform::Task<void> NotificationScheduler::addReporting(NotificationRequest request,
                                                         std::string_view failureMessage) {
  try {
    co_await center_->add(std::move(request));
  } catch (...) {
    platform::diagnostic(std::string(failureMessage) + " " +
                         platform::describeFailure(std::current_exception()));
  }
}

std::optional<std::string> NotificationScheduler::glanceBody(const Word& word) {
  if (word.gist && !word.gist->empty()) {
    return word.gist;
  }
  if (!word.meanings.empty() && !word.meanings.front().zh.empty()) {
    return word.meanings.front().zh;
  }
  return std::nullopt;
}

}  // namespace vorn
