// Saving rated progress: the attempts with their pauses, the kept failures and their retry, the
// count of unsaved updates, and the flush that follows each saved rating.

#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/WeakOwner.h"
#include "platform/foundation/Diagnostics.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <memory>

namespace vorn {
namespace {

constexpr int saveAttempts = 3;
constexpr std::chrono::milliseconds pauseBetweenAttempts{400};

// The two data-source calls that must not fail; a conformer that fails anyway is taken as having
// nothing queued, and whatever its flush could not deliver stays in its own queue.
platform::Task<std::int64_t> pendingCountOf(std::shared_ptr<ReviewDataSource> dataSource) {
  try {
    co_return co_await dataSource->pendingSyncCount();
  } catch (...) {
    co_return 0;
  }
}

platform::Task<void> flush(std::shared_ptr<ReviewDataSource> dataSource) {
  try {
    co_await dataSource->flushPending();
  } catch (...) {
  }
}

}  // namespace

bool ReviewSession::isSuperseded(const PendingProgress& item) const {
  const auto saved = latestSavedRating_.find(RowKey{item.wordId, item.userId});
  return saved != latestSavedRating_.end() && saved->second > item.rating;
}

void ReviewSession::recordSaved(const PendingProgress& item) {
  const RowKey key{item.wordId, item.userId};
  auto& latest = latestSavedRating_[key];
  latest = std::max(latest, item.rating);
  // A kept update older than the one just stored must never be written over it.
  std::erase_if(pendingProgress_, [&](const PendingProgress& kept) {
    return RowKey{kept.wordId, kept.userId} == key && kept.rating < item.rating;
  });
}

platform::Task<void> ReviewSession::saveProgressWithRetries(PendingProgress item) {
  platform::assertOnMainActor("ReviewSession::saveProgressWithRetries");
  auto self = shared_from_this();
  std::exception_ptr failure;
  for (int attempt = 0; attempt < saveAttempts; ++attempt) {
    if (attempt > 0) {
      try {
        co_await platform::sleepFor(pauseBetweenAttempts);
      } catch (...) {
        // A cancelled task pauses no longer: the next attempt follows at once.
      }
    }
    if (isSuperseded(item)) {
      // A later rating of the word has been stored meanwhile; this older state is obsolete.
      co_return;
    }
    failure = nullptr;
    try {
      co_await dataSource_->saveProgress(item.wordId, item.userId, item.update);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      recordSaved(item);
      co_return;
    }
  }
  platform::diagnostic("ReviewSession progress save failed after retries: " +
                       describeError(failure));
  if (!isSuperseded(item)) {
    pendingProgress_.push_back(std::move(item));
  }
  co_await refreshUnsavedCount();
}

platform::Task<void> ReviewSession::refreshUnsavedCount() {
  auto self = shared_from_this();
  // Read before the wait: a change of the list during it shows at the next refresh.
  const auto kept = static_cast<std::int64_t>(pendingProgress_.size());
  const std::int64_t queued = co_await pendingCountOf(dataSource_);
  const std::int64_t sum = queued > std::numeric_limits<std::int64_t>::max() - kept
                               ? std::numeric_limits<std::int64_t>::max()
                               : kept + queued;
  unsavedCount.value_.set(sum);
}

platform::Task<void> ReviewSession::postRateFlush(std::weak_ptr<ReviewSession> session) {
  const platform::WeakOwner<ReviewSession> owner(std::move(session));
  std::shared_ptr<ReviewSession> self = owner.lock();
  if (!self) {
    co_return;  // the screen let the session go before the flush could start
  }
  auto dataSource = self->dataSource_;
  self.reset();  // the flush itself does not keep the session alive
  self = co_await owner.after(flush(std::move(dataSource)));
  if (!self) {
    co_return;
  }
  co_await self->refreshUnsavedCount();
}

platform::Task<void> ReviewSession::retryUnsaved() {
  return holding(shared_from_this(), retryUnsavedBody());
}

platform::Task<void> ReviewSession::retryUnsavedBody() {
  platform::assertOnMainActor("ReviewSession::retryUnsaved");
  auto self = shared_from_this();
  if (!pendingProgress_.empty()) {
    // Works on what is kept now; saves that fail meanwhile, or again, are kept for the next retry.
    auto kept = std::move(pendingProgress_);
    pendingProgress_.clear();
    for (auto& item : kept) {
      co_await saveProgressWithRetries(std::move(item));
    }
  }
  co_await flush(dataSource_);
  co_await refreshUnsavedCount();
}

}  // namespace vorn
