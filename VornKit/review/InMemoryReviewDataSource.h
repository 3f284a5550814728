#pragma once

// Tests only: a review data source held in memory that can fail on demand, hold calls until the
// test lets them go, and records every call in the order it arrived.

#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewDataSource.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::testing {

class InMemoryReviewDataSource : public ReviewDataSource {
 public:
  enum class Call {
    dueWords,
    listWords,
    loadSettings,
    currentUserId,
    saveProgress,
    insertReview,
    pendingSyncCount,
    flushPending
  };
  static constexpr int always = -1;

  struct Saved {
    platform::Uuid wordId;
    platform::Uuid userId;
    WordProgressUpdate update;
  };
  struct Inserted {
    ReviewInsert review;
    platform::Uuid userId;
  };

  // The stored data. Set up before the session runs; read afterwards.
  std::vector<WordProgress> progress;
  std::vector<Word> words;
  std::optional<UserSettings> settings;
  std::optional<platform::Uuid> userId;
  std::int64_t queuedWrites = 0;
  // When false the data source behaves like one without a queue: the protocol's defaults answer.
  bool hasQueue = true;
  // Saves of these words always fail (with "offline"), whatever `fail` says.
  std::vector<platform::Uuid> failingWords;

  // The next `times` calls of `call` (or all of them, `always`) throw
  // VornError::databaseError carrying `message`.
  void fail(Call call, int times = always, std::string message = "offline") {
    std::lock_guard lock(mutex_);
    failures_[call] = Failure{times, std::move(message)};
  }

  // The next `calls` calls of `call` (or all of them, `always`) wait until `release`.
  void hold(Call call, int calls = always) {
    std::lock_guard lock(mutex_);
    held_[call] = calls;
  }
  void release(Call call) {
    std::lock_guard lock(mutex_);
    held_[call] = 0;
    for (auto& timer : waiting_[call]) {
      boost::asio::post(timer->get_executor(), [timer] { timer->cancel(); });
    }
    waiting_[call].clear();
  }
  int waitingCount(Call call) const {
    std::lock_guard lock(mutex_);
    const auto found = waiting_.find(call);
    return found == waiting_.end() ? 0 : static_cast<int>(found->second.size());
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The calls without the background review inserts, whose place among the others is not fixed.
  std::vector<Call> mainActorCalls() const {
    auto all = calls();
    std::erase(all, Call::insertReview);
    return all;
  }
  int count(Call call) const {
    const auto all = calls();
    return static_cast<int>(std::count(all.begin(), all.end(), call));
  }
  std::vector<Saved> saved() const {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  // The stored update of a word's row: the last one saved (saves insert or replace).
  std::optional<WordProgressUpdate> storedUpdate(platform::Uuid wordId) const {
    std::lock_guard lock(mutex_);
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wordId == wordId) return it->update;
    }
    return std::nullopt;
  }
  // The word of every save call, failed or not, in order.
  std::vector<platform::Uuid> saveAttempts() const {
    std::lock_guard lock(mutex_);
    return saveAttempts_;
  }
  std::vector<Inserted> inserted() const {
    std::lock_guard lock(mutex_);
    return inserted_;
  }
  // The arguments of the last dueWords call.
  platform::Date lastDueAt() const {
    std::lock_guard lock(mutex_);
    return lastDueAt_;
  }
  std::int64_t lastLimit() const {
    std::lock_guard lock(mutex_);
    return lastLimit_;
  }

  platform::Task<std::vector<WordProgress>> dueWords(platform::Date at,
                                                     std::int64_t limit) override {
    co_await enter(Call::dueWords);
    {
      std::lock_guard lock(mutex_);
      lastDueAt_ = at;
      lastLimit_ = limit;
    }
    std::vector<WordProgress> due;
    for (const auto& row : progress) {
      if (row.dueAt < at && static_cast<std::int64_t>(due.size()) < limit) {
        due.push_back(row);
      }
    }
    co_return due;
  }

  platform::Task<std::vector<Word>> listWords() override {
    co_await enter(Call::listWords);
    co_return words;
  }

  platform::Task<std::optional<UserSettings>> loadSettings() override {
    co_await enter(Call::loadSettings);
    co_return settings;
  }

  platform::Task<std::optional<platform::Uuid>> currentUserId() override {
    co_await enter(Call::currentUserId);
    co_return userId;
  }

  platform::Task<void> saveProgress(platform::Uuid wordId, platform::Uuid owner,
                                    WordProgressUpdate update) override {
    {
      std::lock_guard lock(mutex_);
      saveAttempts_.push_back(wordId);
    }
    co_await enter(Call::saveProgress);
    std::lock_guard lock(mutex_);
    if (std::find(failingWords.begin(), failingWords.end(), wordId) != failingWords.end()) {
      throw VornError::databaseError(std::make_exception_ptr(std::runtime_error("offline")));
    }
    saved_.push_back(Saved{wordId, owner, std::move(update)});
  }

  platform::Task<void> insertReview(ReviewInsert review, platform::Uuid owner) override {
    co_await enter(Call::insertReview);
    std::lock_guard lock(mutex_);
    inserted_.push_back(Inserted{std::move(review), owner});
  }

  platform::Task<std::int64_t> pendingSyncCount() override {
    if (!hasQueue) {
      co_return co_await ReviewDataSource::pendingSyncCount();
    }
    co_await enter(Call::pendingSyncCount);
    co_return queuedWrites;
  }

  platform::Task<void> flushPending() override {
    if (!hasQueue) {
      co_await ReviewDataSource::flushPending();
      co_return;
    }
    co_await enter(Call::flushPending);
  }

 private:
  struct Failure {
    int remaining = 0;
    std::string message;
  };

  // Records the call, waits while the call is held, then throws when a failure is due.
  platform::Task<void> enter(Call call) {
    const auto executor = co_await boost::asio::this_coro::executor;
    std::shared_ptr<boost::asio::steady_timer> timer;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      if (int& held = held_[call]; held != 0) {
        if (held > 0) --held;
        timer = std::make_shared<boost::asio::steady_timer>(
            executor, boost::asio::steady_timer::time_point::max());
        waiting_[call].push_back(timer);
      }
    }
    if (timer) {
      co_await timer->async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
    std::string message;
    bool failing = false;
    {
      std::lock_guard lock(mutex_);
      auto& failure = failures_[call];
      if (failure.remaining != 0) {
        failing = true;
        message = failure.message;
        if (failure.remaining > 0) {
          --failure.remaining;
        }
      }
    }
    if (failing) {
      throw VornError::databaseError(std::make_exception_ptr(std::runtime_error(message)));
    }
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<Call, Failure> failures_;
  std::map<Call, int> held_;  // calls still to hold, or `always`
  std::map<Call, std::vector<std::shared_ptr<boost::asio::steady_timer>>> waiting_;
  std::vector<Saved> saved_;
  std::vector<platform::Uuid> saveAttempts_;
  std::vector<Inserted> inserted_;
  platform::Date lastDueAt_{};
  std::int64_t lastLimit_ = 0;
};

}  // namespace vorn::testing
