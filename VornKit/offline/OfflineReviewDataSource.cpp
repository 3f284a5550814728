#include "VornKit/offline/OfflineReviewDataSource.h"

#include "VornKit/backend/MissingReference.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Deadline.h"
#include "platform/concurrency/PendingWait.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"

#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/cancellation_condition.hpp>
#include <boost/asio/experimental/parallel_group.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <tuple>
#include <unordered_set>

namespace vorn {
namespace {

using platform::Task;
using platform::Uuid;

// The facade's own limit, for the words and their progress alike.
constexpr std::int64_t maxListedRows = VornSupabaseClient::listWordsLimit;
// A removal whose write failed is tried again at once this many times in all before the entries
// wait for the next cycle: a restart in between would send them once more.
constexpr int removalAttempts = 3;
// The pauses between tries of the flush lock while another process holds it: short at first,
// since its cycle may be about to end, then no more than a few tries a second.
constexpr std::chrono::milliseconds firstFlushLockPause{5};
constexpr std::chrono::milliseconds longestFlushLockPause{200};

std::vector<WordProgress> dueFromSnapshot(const ReviewSnapshot& snapshot, platform::Date at,
                                          std::int64_t limit) {
  std::set<Uuid> ready;
  for (const Word& word : snapshot.words) {
    if (word.status == WordStatus::ready) ready.insert(word.id);
  }
  std::vector<WordProgress> due;
  for (const WordProgress& row : snapshot.progress) {
    if (row.dueAt < at && ready.contains(row.wordId)) due.push_back(row);
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const WordProgress& a, const WordProgress& b) { return a.dueAt < b.dueAt; });
  due.resize(std::min<std::size_t>(due.size(),
                                   static_cast<std::size_t>(std::max<std::int64_t>(limit, 0))));
  return due;
}

template <class Entry>
std::set<Uuid> idsIn(const std::vector<Entry>& queue, const std::set<Uuid>& wanted) {
  std::set<Uuid> found;
  for (const Entry& entry : queue) {
    if (wanted.contains(entry.id)) found.insert(entry.id);
  }
  return found;
}

// Keeps in `confirmed` only ids still queued, and gives the queued entries not yet confirmed.
template <class Entry>
std::vector<Entry> unconfirmed(const std::vector<Entry>& queue, std::set<Uuid>& confirmed) {
  confirmed = idsIn(queue, confirmed);
  std::vector<Entry> rest;
  for (const Entry& entry : queue) {
    if (!confirmed.contains(entry.id)) rest.push_back(entry);
  }
  return rest;
}

// Removes `confirmed` from the queue through `remove`, reading the queue back through `load` to
// see that it took; what is still queued stays in `confirmed`.
template <class Remove, class Load>
void removeConfirmed(std::set<Uuid>& confirmed, Remove remove, Load load) {
  for (int attempt = 0; attempt < removalAttempts && !confirmed.empty(); ++attempt) {
    remove(confirmed);
    confirmed = idsIn(load(), confirmed);
  }
}

// Awaits `task` and gives its failure (cancellation included), or none when it returned.
template <class T>
Task<std::exception_ptr> failureOf(Task<T> task) {
  try {
    co_await std::move(task);
    co_return nullptr;
  } catch (...) {
    co_return std::current_exception();
  }
}

std::string describe(const PendingProgressWrite& entry) {
  return "progress save of word " + entry.wordId.uuidString();
}

std::string describe(const PendingReviewWrite& entry) {
  return "review of word " + entry.review.wordId.uuidString();
}

// What sending one queue in a cycle came to.
struct Sent {
  bool something = false;  // an entry was confirmed or dropped
  bool refused = false;    // a request found someone else, or nobody, signed in
};

// Sends the entries one after another through `send`, putting the ids of those the backend
// confirmed into `confirmed`, until a request is refused for the signed-in user: the rest is
// then not sent. An entry refused because its word no longer exists counts as confirmed, with a
// printed line: no later flush could land it. Every other failure leaves its entry queued.
template <class Entry, class Send>
Task<Sent> sendEach(const std::vector<Entry>& queue, std::set<Uuid>& confirmed,
                    const OwnUserBackend& backend, Send send) {
  Sent sent;
  for (const Entry& entry : queue) {
    const std::uint64_t refusals = backend.refusals();
    auto sending = failureOf(send(entry));
    const std::exception_ptr failure = co_await std::move(sending);
    if (failure && backend.refusals() != refusals) {
      sent.refused = true;
      break;
    }
    if (failure) {
      if (!refusedForMissingReference(failure)) continue;
      platform::diagnostic("[OfflineReviewDataSource] queued " + describe(entry) +
                           " dropped: the backend no longer has the word");
    }
    confirmed.insert(entry.id);
    sent.something = true;
  }
  co_return sent;
}

// The flush that `runFlush` starts: it holds the flush gate's turn until it ends.
Task<void> runHoldingTurn(std::shared_ptr<OfflineReviewDataSource> self,
                          platform::SerialGate::Turn turn, Task<void> flush) {
  (void)self;
  (void)turn;
  co_await std::move(flush);
}

// Awaits `task`, which ends by throwing CancellationError when its caller is cancelled; the calls
// that never throw then return to that caller, and a flush they started goes on by itself.
Task<void> returnsWhenCancelled(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const platform::CancellationError&) {
    // Nothing to report: the caller has gone.
  }
}

void reportStuckFlush(const std::string& what) {
  platform::diagnostic("[OfflineReviewDataSource] " + what + " has not ended within " +
                       std::to_string(OfflineReviewDataSource::flushTurnWait.count()) +
                       " s; this call returns and what is queued stays for the next flush");
}

}  // namespace

std::shared_ptr<OfflineReviewDataSource> OfflineReviewDataSource::create(
    std::shared_ptr<VornSupabaseClient> client, Uuid userId,
    std::optional<std::filesystem::path> baseDirectory,
    ReviewSnapshotStore::BeforeReplaceHook beforeReplace, const platform::Clock& clock) {
  return std::shared_ptr<OfflineReviewDataSource>(new OfflineReviewDataSource(
      std::move(client), userId, std::move(baseDirectory), std::move(beforeReplace), clock));
}

OfflineReviewDataSource::OfflineReviewDataSource(
    std::shared_ptr<VornSupabaseClient> client, Uuid userId,
    std::optional<std::filesystem::path> baseDirectory,
    ReviewSnapshotStore::BeforeReplaceHook beforeReplace, const platform::Clock& clock)
    : client_(std::move(client)),
      backend_(*client_, userId),
      userId_(userId),
      clock_(clock),
      store_(userId, std::move(baseDirectory), std::move(beforeReplace)) {}

Task<std::vector<WordProgress>> OfflineReviewDataSource::dueWords(platform::Date at,
                                                                  std::int64_t limit) {
  return actor_.run([self = shared_from_this(), at, limit]() -> Task<std::vector<WordProgress>> {
    const auto snapshot = self->store_.loadSnapshot();
    if (snapshot) co_return dueFromSnapshot(*snapshot, at, limit);
    auto reading = self->client_->dueWords(at, limit);
    co_return co_await std::move(reading);
  });
}

Task<std::vector<Word>> OfflineReviewDataSource::listWords() {
  return actor_.run([self = shared_from_this()]() -> Task<std::vector<Word>> {
    auto snapshot = self->store_.loadSnapshot();
    if (snapshot) co_return std::move(snapshot->words);
    auto reading = self->client_->listWords();
    co_return co_await std::move(reading);
  });
}

Task<std::optional<UserSettings>> OfflineReviewDataSource::loadSettings() {
  return actor_.run([self = shared_from_this()]() -> Task<std::optional<UserSettings>> {
    auto snapshot = self->store_.loadSnapshot();
    if (snapshot) co_return std::move(snapshot->settings);
    auto reading = self->client_->loadSettings();
    co_return co_await std::move(reading);
  });
}

Task<std::optional<Uuid>> OfflineReviewDataSource::currentUserId() {
  return actor_.run(
      [self = shared_from_this()]() -> Task<std::optional<Uuid>> { co_return self->userId_; });
}

Task<void> OfflineReviewDataSource::saveProgress(Uuid wordId, Uuid userId,
                                                 WordProgressUpdate update) {
  return actor_.run([self = shared_from_this(), wordId, userId, update]() -> Task<void> {
    const PendingProgressWrite write{Uuid::random(), wordId, userId, update};
    const auto earlier = self->lastQueuedSave_.find(wordId);
    const auto saved = self->store_.saveProgress(write, earlier == self->lastQueuedSave_.end()
                                                            ? std::nullopt
                                                            : std::make_optional(earlier->second));
    using Outcome = ReviewSnapshotStore::ProgressSave;
    if (saved == Outcome::queued) self->lastQueuedSave_[wordId] = write.id;
    if (saved == Outcome::notQueued) {
      platform::diagnostic("[OfflineReviewDataSource] 离线进度入队失败 wordId=" +
                           wordId.uuidString() + " —— 重启后将丢失。");
    }
    co_return;
  });
}

Task<void> OfflineReviewDataSource::insertReview(ReviewInsert review, Uuid userId) {
  return actor_.run(
      [self = shared_from_this(), review = std::move(review), userId]() -> Task<void> {
        const bool queued = self->store_.enqueueReview(
            PendingReviewWrite{Uuid::random(), review, userId, self->clock_.now()});
        if (!queued) {
          platform::diagnostic(
              "[OfflineReviewDataSource] 离线流水入队失败 —— 该条统计流水可能丢失(不影响进度)。");
        }
        co_return;
      });
}

Task<std::int64_t> OfflineReviewDataSource::pendingSyncCount() {
  return actor_.run([self = shared_from_this()]() -> Task<std::int64_t> {
    co_return self->store_.pendingProgressCount();
  });
}

Task<void> OfflineReviewDataSource::flushPending() {
  return actor_.run([self = shared_from_this()]() -> Task<void> {
    auto flushing = returnsWhenCancelled(self->runFlush());
    co_await std::move(flushing);
  });
}

Task<void> OfflineReviewDataSource::sync() {
  return actor_.run([self = shared_from_this()]() -> Task<void> {
    if (self->isSyncing_) {
      self->needsResync_ = true;
      co_return;
    }
    self->isSyncing_ = true;
    // A sync that ends by its caller's cancellation must not leave every later one to return
    // at once.
    struct SyncEnd {
      OfflineReviewDataSource& source;
      ~SyncEnd() {
        source.needsResync_ = false;
        source.isSyncing_ = false;
      }
    };
    const SyncEnd end{*self};
    auto passes = returnsWhenCancelled(self->syncPasses());
    co_await std::move(passes);
  });
}

// A pass asked for before a clear is dropped by it (see clearLocal), one asked for after it runs.
Task<void> OfflineReviewDataSource::syncPasses() {
  do {
    needsResync_ = false;
    co_await runFlush();
    co_await refreshSnapshot();
  } while (needsResync_);
}

Task<void> OfflineReviewDataSource::clearLocal() {
  return actor_.run([self = shared_from_this()]() -> Task<void> {
    self->store_.clear();
    ++self->clearCount_;
    self->needsResync_ = false;
    self->confirmedProgress_.clear();
    self->confirmedReviews_.clear();
    self->lastQueuedSave_.clear();
    co_return;
  });
}

// Every caller first waits for the flush under way (the gate's current turn), then starts one
// of its own that holds the next turn, and waits for it by asking for the turn after that. The
// flush is a task of its own on this actor, so a caller's cancellation never stops it halfway.
// Each wait is bounded: a flush ends by its own limit, so a caller that still has no turn a
// while after that gives up rather than wait without end; what was not sent stays queued.
Task<void> OfflineReviewDataSource::runFlush() {
  auto entering = flushGate_.enter(flushTurnWait);
  auto turn = co_await std::move(entering);
  if (!turn) {
    reportStuckFlush("the flush under way");
    co_return;
  }
  auto flush = runHoldingTurn(shared_from_this(), std::move(*turn), flushQueues());
  platform::spawnOn(actor_.executor(), std::move(flush), "OfflineReviewDataSource flush");
  auto waiting = flushGate_.enter(flushTurnWait);
  const auto after = co_await std::move(waiting);
  if (!after) reportStuckFlush("this call's flush");
}

// Cycles until one sends nothing, for at most `flushLimit`: then the cycle under way is cancelled
// (its lock wait, session check and request end at once) and what it has not sent stays queued.
Task<void> OfflineReviewDataSource::flushQueues() {
  auto cycles = flushCycles();
  auto limited = platform::finishesWithin(std::move(cycles), flushLimit);
  const bool finished = co_await std::move(limited);
  if (!finished) {
    platform::diagnostic("[OfflineReviewDataSource] flush cut off after " +
                         std::to_string(flushLimit.count()) + " s; the rest stays queued");
  }
}

Task<void> OfflineReviewDataSource::flushCycles() {
  for (;;) {
    auto cycle = flushCycle();
    const bool sentSomething = co_await std::move(cycle);
    if (!sentSomething) co_return;
  }
}

Task<bool> OfflineReviewDataSource::signedInAsOwnUser() const {
  auto asking = client_->auth.currentUserId();
  const std::optional<Uuid> signedIn = co_await std::move(asking);
  co_return signedIn == userId_;
}

// Another process of the user's (the app started twice) may be flushing the same queues; a
// cycle holds the lock on the user's folder, so that no entry is sent by both. The other one
// holds it across its requests, for as long as the network takes, so it is waited for in short
// sleeps on this actor, which meanwhile serves every other call. A cycle that cannot lock the
// folder (no folder, no locks on its file system) runs unguarded.
Task<platform::FolderLock> OfflineReviewDataSource::lockFlushes() const {
  std::chrono::milliseconds pause = firstFlushLockPause;
  std::optional<platform::PendingWait> noted;
  for (;;) {
    platform::FolderLock lock = platform::FolderLock::tryLock(store_.directory());
    if (lock.status() != platform::FolderLock::Status::busy) co_return lock;
    if (!noted) noted.emplace("offline data source: the flush lock of another flush");
    auto sleeping = platform::sleepFor(pause);
    co_await std::move(sleeping);
    pause = std::min(pause * 2, longestFlushLockPause);
  }
}

Task<bool> OfflineReviewDataSource::flushCycle() {
  auto locking = lockFlushes();
  const platform::FolderLock flushing = co_await std::move(locking);
  auto checking = signedInAsOwnUser();
  const bool ownUser = co_await std::move(checking);
  if (!ownUser) co_return false;
  const auto progressQueue = unconfirmed(store_.loadProgressQueue(), confirmedProgress_);
  const auto reviewQueue = unconfirmed(store_.loadReviewQueue(), confirmedReviews_);
  // The backend's answer is not consulted: an entry whose stored row is as recent, or that has
  // no row, leaves the queue without a write.
  auto sendingProgress =
      sendEach(progressQueue, confirmedProgress_, backend_, [this](const auto& entry) {
        return backend_.progress.updateIfNewer(entry.wordId, entry.userId, entry.update);
      });
  const Sent progress = co_await std::move(sendingProgress);
  removeConfirmed(
      confirmedProgress_, [this](const std::set<Uuid>& ids) { store_.removeProgressItems(ids); },
      [this] { return store_.loadProgressQueue(); });
  Sent reviews;
  if (!progress.refused) {
    // Each row carries its answer time, not the time of the flush.
    auto sendingReviews =
        sendEach(reviewQueue, confirmedReviews_, backend_, [this](const auto& entry) {
          return backend_.reviews.insert(entry.review, entry.userId, entry.reviewedAt);
        });
    reviews = co_await std::move(sendingReviews);
  }
  removeConfirmed(
      confirmedReviews_, [this](const std::set<Uuid>& ids) { store_.removeReviewItems(ids); },
      [this] { return store_.loadReviewQueue(); });
  co_return (progress.something || reviews.something) && !progress.refused && !reviews.refused;
}

Task<void> OfflineReviewDataSource::refreshSnapshot() {
  auto checking = signedInAsOwnUser();
  const bool ownUser = co_await std::move(checking);
  if (!ownUser) co_return;
  const std::uint64_t clears = clearCount_;
  namespace asio = boost::asio;
  const auto executor = co_await asio::this_coro::executor;
  auto words = asio::co_spawn(
      executor, platform::detail::cooperative(backend_.words.list(maxListedRows)), asio::deferred);
  auto progress = asio::co_spawn(
      executor, platform::detail::cooperative(backend_.progress.listAll(maxListedRows)),
      asio::deferred);
  auto settings = asio::co_spawn(executor, platform::detail::cooperative(backend_.settings.get()),
                                 asio::deferred);
  auto group = asio::experimental::make_parallel_group(std::move(words), std::move(progress),
                                                       std::move(settings));
  // The first read that fails decides the refresh, so the others are cancelled (and awaited)
  // rather than waited for: a slow read must not hold up a refresh that already failed.
  auto reading = group.async_wait(asio::experimental::wait_for_one_error(), asio::use_awaitable);
  auto [order, wordsFailure, wordRows, progressFailure, progressRows, settingsFailure,
        settingsRow] = co_await std::move(reading);
  (void)order;
  if (wordsFailure || progressFailure || settingsFailure) co_return;
  // Nothing is stored while another user is signed in, and a clear meanwhile must stay a clear.
  auto checkingAgain = signedInAsOwnUser();
  const bool stillOwnUser = co_await std::move(checkingAgain);
  if (!stillOwnUser || clearCount_ != clears) co_return;
  store_.saveRefreshedSnapshot(ReviewSnapshot{std::move(wordRows), std::move(progressRows),
                                              std::move(settingsRow), clock_.now()});
}

}  // namespace vorn
