#pragma once

#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/offline/OwnUserBackend.h"
#include "VornKit/offline/ReviewSnapshotStore.h"
#include "VornKit/review/ReviewDataSource.h"
#include "platform/concurrency/Actor.h"
#include "platform/concurrency/SerialGate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FolderLock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vorn {

// The offline-first review data source: reads come from the user's snapshot when there is one
// (else from the backend), saves and answered cards only touch the local files, and the queues
// reach the backend when the data source is flushed (after each rating, and by `sync()`).
//
// It is an actor: its operations run one at a time on its own strand and interleave only at
// their awaits. Created by `create` (tasks it starts keep it alive); any thread.
//
// Guards beyond a plain queue-and-send:
// - one flush cycle at a time per user's folder, across data sources and processes (an app
//   started twice): a cycle waits, without holding the actor, while another one runs, so no
//   queued entry is sent by two flushes;
// - nothing is sent and no snapshot is stored unless the backend's signed-in user is this data
//   source's user, checked at each request (see OwnUserBackend), so one user's queue never
//   reaches another user's session; a sign-in that changes during a flush ends it there, and
//   what it has not sent stays queued;
// - an entry leaves its queue only once the backend answered its user's own request, and an
//   entry the backend confirmed is never sent again by this data source, also when removing it
//   from its file failed (the removal is then tried again at the next cycle); an entry the
//   backend refuses because its word no longer exists leaves its queue with a printed line,
//   since it can never land;
// - of one word's saves through this data source, the one made last is queued and shown, even
//   when the clock was set back between them;
// - a snapshot stored by a refresh shows every save still queued that the backend will take;
// - a `clearLocal()` is not undone by a sync already under way: its refresh stores nothing and
//   the passes asked for before the clear are dropped; a sync asked after it runs.
class OfflineReviewDataSource final : public ReviewDataSource,
                                      public std::enable_shared_from_this<OfflineReviewDataSource> {
 public:
  // The data source of `userId`'s files under `baseDirectory` (the kit's application-support
  // folder when none). `beforeReplace` goes to the file store (a test seam for failing writes);
  // `clock` gives the answer time of queued reviews and the capture time of snapshots.
  static std::shared_ptr<OfflineReviewDataSource> create(
      std::shared_ptr<VornSupabaseClient> client, platform::Uuid userId,
      std::optional<std::filesystem::path> baseDirectory = std::nullopt,
      ReviewSnapshotStore::BeforeReplaceHook beforeReplace = {},
      const platform::Clock& clock = platform::SystemClock::shared());

  // From the snapshot (ready words' rows due strictly before `at`, earliest first, equal due
  // times in snapshot order, at most `limit`; a negative limit gives none), else the backend.
  platform::Task<std::vector<WordProgress>> dueWords(platform::Date at,
                                                     std::int64_t limit) override;
  // The snapshot's words, else the backend's (at most 5000).
  platform::Task<std::vector<Word>> listWords() override;
  // The snapshot's settings (nothing when it holds none), else the backend's.
  platform::Task<std::optional<UserSettings>> loadSettings() override;
  // Always the id the data source was made for.
  platform::Task<std::optional<platform::Uuid>> currentUserId() override;

  // Queues the write and patches the snapshot with it; never throws. It takes the place of this
  // data source's earlier save of the word; against a save queued by another process, the later
  // review wins. A queue file that cannot be written is reported by a printed line.
  platform::Task<void> saveProgress(platform::Uuid wordId, platform::Uuid userId,
                                    WordProgressUpdate update) override;
  // Queues the answered card with the current time as its answer time; never throws.
  platform::Task<void> insertReview(ReviewInsert review, platform::Uuid userId) override;
  // The number of queued progress writes (queued reviews are not counted).
  platform::Task<std::int64_t> pendingSyncCount() override;

  // How long one flush runs at most: past it, the flush is cut off and what it has not sent
  // stays queued. Longer than one request or token refresh may take.
  static constexpr std::chrono::seconds flushLimit{90};
  // How long a flushPending() or sync() waits at most for the flush under way and then for its
  // own: the limit of one flush with a margin, so that only a flush that failed to end at its
  // limit is given up on.
  static constexpr std::chrono::seconds flushTurnWait{flushLimit + std::chrono::seconds(10)};

  // Sends both queues, in cycles until one sends nothing, and returns once a flush started by
  // this call has finished; flushes run one at a time and are not cancelled with the caller.
  // Each of its two waits (for the flush under way, then for its own) lasts at most
  // `flushTurnWait`; after that it returns with a printed line, and what is queued stays for
  // the next flush. Never throws: a caller cancelled while it waits returns there, and its flush,
  // once started, goes on.
  platform::Task<void> flushPending() override;
  // Flushes, then replaces the snapshot with the backend's words, progress rows and settings,
  // read at once, with the saves still queued patched in; when one read fails the others are
  // cancelled and the snapshot stays as it was. A call while a sync is working returns at once
  // and makes that one run one more pass.
  // Never throws: a cancelled caller returns at its next wait that honours cancellation (a flush
  // it started goes on), and the next call runs a sync of its own.
  platform::Task<void> sync();
  // Deletes the snapshot and both queues of the user. A sync under way stores nothing after it
  // and drops the passes asked for before it.
  platform::Task<void> clearLocal();

 private:
  OfflineReviewDataSource(std::shared_ptr<VornSupabaseClient> client, platform::Uuid userId,
                          std::optional<std::filesystem::path> baseDirectory,
                          ReviewSnapshotStore::BeforeReplaceHook beforeReplace,
                          const platform::Clock& clock);

  // The bodies below run on the actor.
  // Flush-and-refresh passes until no call asked for another; throws CancellationError when the
  // caller is cancelled.
  platform::Task<void> syncPasses();
  platform::Task<void> runFlush();
  platform::Task<void> flushQueues();
  platform::Task<void> flushCycles();
  platform::Task<void> refreshSnapshot();
  platform::Task<bool> signedInAsOwnUser() const;
  // The lock a flush cycle holds against other data sources' flushes of this user's files, in
  // this process or another; waits for it without blocking the actor.
  platform::Task<platform::FolderLock> lockFlushes() const;
  // One cycle: sends what is queued and not yet confirmed; true when something new was sent
  // and the sign-in stayed the user's own, so that another cycle may send more.
  platform::Task<bool> flushCycle();

  const std::shared_ptr<VornSupabaseClient> client_;
  const OwnUserBackend backend_;
  const platform::Uuid userId_;
  const platform::Clock& clock_;
  ReviewSnapshotStore store_;
  platform::Actor actor_;
  // One turn per flush; a flush task holds its turn to its end.
  platform::SerialGate flushGate_{"offline data source flush gate"};
  bool isSyncing_ = false;
  bool needsResync_ = false;
  std::uint64_t clearCount_ = 0;  // clearLocal() calls so far, so a sync sees one it missed
  // Ids of queued entries the backend confirmed whose removal from their file has not been seen
  // to succeed yet; pruned to the queue's ids at each cycle.
  std::set<platform::Uuid> confirmedProgress_;
  std::set<platform::Uuid> confirmedReviews_;
  // Per word, the id of the progress save this data source queued last: its next save of the
  // word takes that one's place, whatever their review times.
  std::map<platform::Uuid, platform::Uuid> lastQueuedSave_;
};

}  // namespace vorn
