#pragma once

#include "VornKit/model/NotificationTime.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "platform/concurrency/SerialGate.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/notifications/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorn {

// The kit's gateway to the device's local notifications: permission, and the reminders it keeps
// scheduled there: glances (a newly saved word shown again 5 and 30 minutes later, at most 20)
// and daily review reminders (how many words are due, at the user's reminder times, at most 40),
// plus a one-off test reminder. Every request it adds carries `dailyReviewCategoryId`, which is
// how it tells its own pending requests from others. Days and hours are those of the current
// calendar (`platform::Calendar::current()`), taken afresh by each rebuild, so a rebuild after
// the device's zone changed reckons in the new zone.
//
// A reminder that cannot be shown at its time (the machine sleeps, no notification service is
// there) may be shown up to an hour late, a glance only until the quiet hours begin: each request
// carries that as its lateness bound. One whose time has come while it is still pending (held for
// the service) survives a rebuild that would still have made it (its word still there with a
// glance, its day still holding due words), so it is shown once; its time being past, it is not
// added again.
//
// Main actor only: every operation runs there (debug builds check it) and suspends only while
// the centre works. A rebuild waits for the one before it to end, so two never interleave and
// no reminder of an older call survives a newer one. Failed adds print one line each and the
// run goes on; nothing is retried.
class NotificationScheduler : public std::enable_shared_from_this<NotificationScheduler> {
 public:
  static constexpr std::string_view dailyReviewCategoryId = "VORN_DAILY_REVIEW";
  // Limits for the app's editor of custom reminder lines; the scheduler uses whatever it is given.
  static constexpr int maxCustomReviewLineLength = 50;
  static constexpr int maxCustomReviewLines = 20;

  // The scheduler on the process's notification centre, created on first use.
  static NotificationScheduler& shared();
  // A scheduler on another centre (tests, or an app that brings its own).
  static std::shared_ptr<NotificationScheduler> create(
      std::shared_ptr<platform::notifications::NotificationCenter> center);

  NotificationScheduler(const NotificationScheduler&) = delete;
  NotificationScheduler& operator=(const NotificationScheduler&) = delete;

  // Asks for alert and sound permission; true when granted. Throws the centre's error unchanged.
  platform::Task<bool> requestAuthorization();
  platform::Task<platform::notifications::AuthorizationStatus> currentStatus();

  // The pending requests of the scheduler's category (glances, reviews and tests), in the
  // centre's order.
  platform::Task<std::vector<platform::notifications::NotificationRequest>> pendingDailyReviews();
  // Removes them all in one call; other requests stay.
  platform::Task<void> cancelAllDailyReviews();

  // Replaces every pending reminder of the scheduler with the glances of `words` and the review
  // reminders of the progress rows of their ready words, all measured from `now`. Review bodies
  // take the custom lines in turn ("{count}" and "{streak}" filled in), else a fixed text by the
  // count. Never throws.
  platform::Task<void> scheduleAllReviews(std::vector<Word> words,
                                          std::vector<WordProgress> progresses,
                                          std::vector<NotificationTime> dailyTimes,
                                          std::vector<std::string> customReviewLines,
                                          std::int64_t streak, platform::Date now);

  // Adds a test reminder `delaySeconds` from now (at least 1), showing `previewLine` rendered
  // with count 3 when it holds more than white space, else a fixed text. Cancels nothing.
  // Never throws.
  platform::Task<void> scheduleTest(std::int64_t delaySeconds,
                                    std::optional<std::string> previewLine, std::int64_t streak);

  // `line` with every "{count}" replaced by `count`, then every "{streak}" by `streak`.
  static std::string renderReviewLine(const std::string& line, std::int64_t count,
                                      std::int64_t streak);

 private:
  explicit NotificationScheduler(
      std::shared_ptr<platform::notifications::NotificationCenter> center)
      : center_(std::move(center)) {}

  // The public operations hold the scheduler until their body has ended.
  template <typename T>
  static platform::Task<T> holding([[maybe_unused]] std::shared_ptr<NotificationScheduler> self,
                                   platform::Task<T> body) {
    co_return co_await std::move(body);
  }
  platform::Task<std::vector<platform::notifications::NotificationRequest>> pendingBody();
  platform::Task<void> cancelAllBody();
  // Removes the scheduler's pending requests but those in `kept`.
  platform::Task<void> removeOwnPending(const std::unordered_set<std::string>& kept);
  // The identifiers of the reminders a rebuild with these arguments keeps if still pending: those
  // whose time came in the hour before `now`. `dueDates`: those of the ready words' rows.
  static std::unordered_set<std::string> lateReminders(
      const std::vector<Word>& words, const std::vector<platform::Date>& dueDates,
      const std::vector<NotificationTime>& dailyTimes, platform::Date now,
      const platform::Calendar& calendar);
  platform::Task<void> scheduleAllBody(std::vector<Word> words,
                                       std::vector<WordProgress> progresses,
                                       std::vector<NotificationTime> dailyTimes,
                                       std::vector<std::string> customReviewLines,
                                       std::int64_t streak, platform::Date now);
  platform::Task<void> scheduleTestBody(std::int64_t delaySeconds,
                                        std::optional<std::string> previewLine,
                                        std::int64_t streak);
  platform::Task<void> scheduleGlances(const std::vector<Word>& words, platform::Date now,
                                       const platform::Calendar& calendar, std::size_t limit);
  platform::Task<void> scheduleDailyReviews(const std::vector<platform::Date>& dueDates,
                                            const std::vector<NotificationTime>& dailyTimes,
                                            const std::vector<std::string>& customReviewLines,
                                            std::int64_t streak, platform::Date now,
                                            const platform::Calendar& calendar, std::size_t limit);
  // Adds `request`; a refusal prints "<failureMessage> <description>".
  platform::Task<void> addReporting(platform::notifications::NotificationRequest request,
                                    std::string_view failureMessage);
  static std::optional<std::string> glanceBody(const Word& word);

  const std::shared_ptr<platform::notifications::NotificationCenter> center_;
  platform::SerialGate rebuilds_;
};

}  // namespace vorn
