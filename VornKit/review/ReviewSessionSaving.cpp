// Saving rated progress: the attempts with their pauses, the kept failures and their retry, the
// count of unsaved updates, and the flush that follows each saved rating.

#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/SerialGate.h"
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

struct ReviewSession::RowTurns {
  platform::SerialGate gate{"ReviewSession saves of one word"};
  int users = 0;
};

bool ReviewSession::isSuperseded(const PendingProgress& item) const {
  const auto newest = newestRating_.find(keyOf(item));
  return newest != newestRating_.end() && newest->second > item.rating;
}

void ReviewSession::dropKeptBefore(const PendingProgress& item) {
  std::erase_if(pendingProgress_, [&](const PendingProgress& kept) {
    return keyOf(kept) == keyOf(item) && kept.rating < item.rating;
  });
}

platform::Task<ReviewSession::Attempt> ReviewSession::attemptInTurn(const PendingProgress& item) {
  auto self = shared_from_this();
  const RowKey key = keyOf(item);
  // The row's entry lives while attempts use it; the last one to leave removes it.
  struct Use {
    std::map<RowKey, std::shared_ptr<RowTurns>>& rows;
    RowKey key;
    std::shared_ptr<RowTurns> row;
    ~Use() {
      if (--row->users == 0) rows.erase(key);
    }
  };
  auto& slot = rowTurns_[key];
  if (!slot) slot = std::make_shared<RowTurns>();
  ++slot->users;
  const Use use{rowTurns_, key, slot};
  // The wait lasts one call of the data source, which bounds its own calls (requests time out,
  // the offline files' lock waits are bounded); a cancelled rating still waits, so that it
  // never lands under an earlier save. The turn ends before `use`.
  auto entering = use.row->gate.enter();
  const auto turn = co_await std::move(entering);
  if (isSuperseded(item)) co_return Attempt{Attempt::Outcome::superseded, nullptr};
  std::exception_ptr failure;
  try {
    auto saving = dataSource_->saveProgress(item.wordId, item.userId, item.update);
    co_await std::move(saving);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return Attempt{Attempt::Outcome::stored, nullptr};
  const bool refused = dataSource_->refusedForGood(failure);
  co_return Attempt{refused ? Attempt::Outcome::refused : Attempt::Outcome::failed, failure};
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
    auto attempting = attemptInTurn(item);
    const Attempt result = co_await std::move(attempting);
    switch (result.outcome) {
      case Attempt::Outcome::stored:
        // A kept update older than the one just stored must never be written over it.
        dropKeptBefore(item);
        co_return;
      case Attempt::Outcome::superseded:
        // A later rating of the word is stored, kept or on its way; this older state is obsolete.
        co_return;
      case Attempt::Outcome::refused: {
        auto dropping = dropRefused(item, result.failure);
        co_await std::move(dropping);
        co_return;
      }
      case Attempt::Outcome::failed: failure = result.failure; break;
    }
  }
  auto keeping = keepFailed(std::move(item), failure);
  co_await std::move(keeping);
}

platform::Task<void> ReviewSession::keepFailed(PendingProgress item,
                                               const std::exception_ptr& failure) {
  platform::diagnostic("ReviewSession progress save failed after retries: " +
                       describeError(failure));
  if (!isSuperseded(item)) {
    dropKeptBefore(item);
    pendingProgress_.push_back(std::move(item));
  }
  co_await refreshUnsavedCount();
}

platform::Task<void> ReviewSession::dropRefused(const PendingProgress& item,
                                                const std::exception_ptr& failure) {
  platform::diagnostic("ReviewSession progress save dropped, its word no longer exists: " +
                       describeError(failure));
  // The word's older kept updates can never land either.
  dropKeptBefore(item);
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
