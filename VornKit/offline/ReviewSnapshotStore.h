#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "VornKit/model/WordProgressUpdate.h"
#include "VornKit/offline/PendingProgressWrite.h"
#include "VornKit/offline/PendingReviewWrite.h"
#include "VornKit/offline/ReviewSnapshot.h"
#include "platform/foundation/FolderLock.h"
#include "platform/foundation/Uuid.h"

namespace vorn {

// One user's offline review files: the snapshot of the user's words, progress rows and
// settings, the queue of progress writes and the queue of review rows not yet sent. The files
// are the only state; nothing is cached, so every call reads (and a change rewrites) whole
// files.
//
// Layout: <base>/offline_review/<user id in lower case>/ holding "snapshot.json",
// "progress_queue.json" and "reviews_queue.json". The base is the one given, else the kit's
// application-support folder (VornApplicationSupport). The user's folder is readable by its
// owner alone (0700) and so is each file (0600): they hold the user's words and answers.
//
// Writes replace a file atomically, so a failure at any point leaves the previous file whole. A
// file that cannot be read or decoded is moved aside to its name with ".corrupt" appended
// (replacing an older copy) and then counts as absent. No call throws: failures are printed as
// one "[ReviewSnapshotStore] " line, and only the two enqueue calls say whether they wrote.
//
// Every call is synchronous and blocks on file I/O; the store serves one call at a time, from
// any thread. Every call that changes a file (a save, an enqueue, a replace, a remove, a patch,
// a clear, moving an unreadable file aside) holds the change lock from its read to its rename,
// and every store respects it, in this process or another (an app started twice): so no
// read-modify-write undoes another's, and a save or answer that returned stays queued. The lock
// is an flock on the "offline_review" folder (so the stores of all users under one base take
// turns, each for one call), never on the user's folder: clear() removes and remakes that one,
// and the offline data source's flushes take its lock (see `directory()`). A call waits in its
// thread while another store changes files (for one file operation: no holder waits for anything
// else). Reads that only read take no such lock: each file is replaced whole, so they see the old
// file or the new one. The wait for another store's lock is made of short sleeps (no thread
// blocks in flock) and ends after `lockWait`: a store that kept the lock that long is stopped or
// stalled. A change whose wait ends so is not made: it prints one "[ReviewSnapshotStore] 写入失败"
// line naming the lock, as a failed write does, and an enqueue then gives false; clear() goes on
// unguarded (the user's files must still go), and an unreadable file is not moved aside.
class ReviewSnapshotStore {
 public:
  static constexpr std::string_view directoryName = "offline_review";
  static constexpr std::string_view snapshotFileName = "snapshot.json";
  static constexpr std::string_view progressQueueFileName = "progress_queue.json";
  static constexpr std::string_view reviewsQueueFileName = "reviews_queue.json";
  static constexpr std::string_view corruptSuffix = ".corrupt";

  // A file larger than this is unreadable, and moved aside as any unreadable file is, and a
  // write that would make one larger fails: the snapshot of 5000 enriched words is about 7 MB,
  // and decoding a file takes several times its size in memory while it runs.
  static constexpr std::uintmax_t maxFileSize = 64u << 20;

  // How long a changing call waits for another store's change lock.
  static constexpr std::chrono::milliseconds lockWait = platform::FolderLock::defaultBound;

  // Called with the file a write is about to replace, after the new content is whole in its
  // temporary file and before it takes the file's place; whatever it throws fails that write
  // (reported like any failed write, the old file kept). Tests use it to fail writes at that
  // point; the store needs none.
  using BeforeReplaceHook = std::function<void(const std::filesystem::path& file)>;

  // Fixes the paths, creates the user's folder and removes the temporaries that writes of the
  // three files left when their process died (see platform::removeStaleTemporaries; nothing
  // else in the folder is touched). When creating the folder fails it prints
  // "[ReviewSnapshotStore] 无法创建离线目录 <path>: <error>" and is built all the same (reads then
  // find nothing and writes fail until clear() manages to create the folder).
  explicit ReviewSnapshotStore(platform::Uuid userId,
                               std::optional<std::filesystem::path> baseDirectory = std::nullopt,
                               BeforeReplaceHook beforeReplace = {});

  ReviewSnapshotStore(const ReviewSnapshotStore&) = delete;
  ReviewSnapshotStore& operator=(const ReviewSnapshotStore&) = delete;

  // Replaces "snapshot.json" whole.
  void saveSnapshot(const ReviewSnapshot& snapshot);
  // The snapshot; nothing when the file is absent or unreadable.
  std::optional<ReviewSnapshot> loadSnapshot();

  // Drops the queued writes of the same word, appends `write` (so the queue holds the latest
  // write per word, last written last) and writes the queue. True when the file was written;
  // an unreadable queue counts as empty (it has been moved aside). A queued write of the word
  // that was reviewed later than `write` (another process's, queued first) stays instead, and
  // the queue is left as it is; that is true too, since the write is superseded, not lost.
  bool enqueueProgress(const PendingProgressWrite& write);

  // What became of a progress save.
  enum class ProgressSave {
    queued,      // queued, and patched into the snapshot
    superseded,  // another store's newer queued write of the word stays; nothing changed
    notQueued,   // the queue file was not written (printed); the snapshot is patched all the same
  };
  // One progress save: queues `write` as enqueueProgress does, except that the queued write
  // `replaces` (the caller's own earlier save of the word) gives way to it whatever their review
  // times, since one caller's saves come in the order they were made and a clock set back
  // between them does not change that; then patches the snapshot as patchSnapshotProgress
  // does. Both under one change lock, so the snapshot shows the save the queue holds.
  ProgressSave saveProgress(const PendingProgressWrite& write,
                            std::optional<platform::Uuid> replaces);
  // The queued progress writes, oldest first; empty when absent or unreadable.
  std::vector<PendingProgressWrite> loadProgressQueue();
  // Writes `queue` as the whole progress queue, unchanged.
  void replaceProgressQueue(const std::vector<PendingProgressWrite>& queue);
  // Drops the entries with these ids and writes the rest in order, also when none matched (a
  // missing queue then becomes an empty one). An empty set touches no file.
  void removeProgressItems(const std::set<platform::Uuid>& ids);
  // The length of the progress queue, read afresh; 0 when absent or unreadable.
  std::int64_t pendingProgressCount();

  // Appends `write` to the review queue (reviews are never merged) and writes it. True when the
  // file was written.
  bool enqueueReview(const PendingReviewWrite& write);
  std::vector<PendingReviewWrite> loadReviewQueue();
  void replaceReviewQueue(const std::vector<PendingReviewWrite>& queue);
  void removeReviewItems(const std::set<platform::Uuid>& ids);

  // Applies `update` to the snapshot's first progress row of `wordId` (its eleven written
  // fields, and updatedAt set to the update's lastReviewedAt) and writes the snapshot back.
  // Without a readable snapshot or such a row nothing is written. The row is found by word id
  // alone; `userId` is not consulted.
  void patchSnapshotProgress(platform::Uuid wordId, platform::Uuid userId,
                             const WordProgressUpdate& update);

  // Replaces "snapshot.json" with `snapshot`, a fresh read of the backend, with each progress
  // write still queued patched into its word's first row unless that row was reviewed at or
  // after it (the backend keeps such a row over the write too): a card answered offline stays
  // answered until its write is sent. The queue is read under the same change lock.
  void saveRefreshedSnapshot(ReviewSnapshot snapshot);

  // Removes the user's folder with everything in it (".corrupt" copies, leftover temporaries,
  // folders and links too; a link goes, never what it points to) and makes it again, empty.
  // Failures are ignored and nothing is printed.
  void clear();

  // The user's folder (<base>/offline_review/<user id>), which holds the three files.
  const std::filesystem::path& directory() const { return dir_; }

 private:
  // What a changing call holds from its read to its write: the store's own mutex, then the
  // change lock that all stores on the base folder share (unheld where the file system has no
  // locks: the change then goes on unguarded between processes).
  struct Changing {
    std::unique_lock<std::mutex> thread;
    platform::FolderLock folders;
    // Whether the wait for another store's lock ended at its bound (the change is then not
    // made, see above).
    bool waitedOut() const { return folders.status() == platform::FolderLock::Status::busy; }
  };
  // `file` is the file the change is for, named in the line printed when the wait ends at its
  // bound (clear() takes the lock itself: it prints nothing).
  Changing beginChange(const std::filesystem::path& file);
  platform::FolderLock lockFolders() const;

  // `changing` is the caller's lock, if it holds one: moving an unreadable file aside takes it
  // otherwise, and reads the file once more under it, since another store may have replaced
  // the file meanwhile.
  template <class T>
  std::optional<T> readFile(const std::filesystem::path& file, const Changing* changing);
  template <class T>
  bool writeFile(const T& value, const std::filesystem::path& file);
  // A queue file's entries; empty when it is absent or unreadable.
  template <class Entry>
  std::vector<Entry> readQueue(const std::filesystem::path& file, const Changing* changing);
  template <class Entry>
  void removeItems(const std::set<platform::Uuid>& ids, const std::filesystem::path& file);
  ProgressSave queueProgress(const PendingProgressWrite& write,
                             std::optional<platform::Uuid> replaces, bool alsoPatch);
  void patchSnapshot(platform::Uuid wordId, const WordProgressUpdate& update,
                     const Changing& changing);

  // Creates the user's folder (and "offline_review"), made the owner's alone where the mode can
  // be set; throws when a folder is missing afterwards.
  void createDirectory() const;

  std::filesystem::path dir_;
  std::filesystem::path snapshotURL_;
  std::filesystem::path progressQueueURL_;
  std::filesystem::path reviewsQueueURL_;
  BeforeReplaceHook beforeReplace_;
  std::mutex mutex_;
};

}  // namespace vorn
