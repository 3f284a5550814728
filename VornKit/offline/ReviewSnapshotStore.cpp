#include "VornKit/offline/ReviewSnapshotStore.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "VornKit/model/VornApplicationSupport.h"
#include "VornKit/model/VornError.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

constexpr auto kDateForm = platform::json::DateForm::secondsSince2001;
constexpr auto kDirectoryMode = fs::perms::owner_all;
constexpr auto kFileMode = fs::perms::owner_read | fs::perms::owner_write;

constexpr std::string_view kTag = "[ReviewSnapshotStore] ";

void reportReadFailure(const fs::path& file, std::exception_ptr failure) {
  platform::diagnostic(std::string(kTag) + file.filename().string() +
                       " 读取/解码失败: " + describeError(failure) + " —— 备份为 .corrupt。");
}

void reportWriteFailure(const fs::path& file, std::exception_ptr failure) {
  platform::diagnostic(std::string(kTag) + "写入失败 " + file.filename().string() + ": " +
                       describeError(failure) + " —— 该次离线数据可能丢失。");
}

// The wait for another store's change lock on `folder` ended at its bound.
void reportLockWaitedOut(const fs::path& file, const fs::path& folder) {
  const auto timedOut = std::make_error_code(std::errc::timed_out);
  reportWriteFailure(file,
                     std::make_exception_ptr(platform::FileError(
                         "another process kept " + folder.string() + " locked for " +
                             std::to_string(ReviewSnapshotStore::lockWait.count() / 1000) + " s",
                         timedOut)));
}

// Moves an unreadable file out of the way, so that the next write starts afresh and the next
// read finds no file, while its bytes stay for whoever wants to look at them.
void moveAside(const fs::path& file) {
  fs::path corrupt = file;
  corrupt += ReviewSnapshotStore::corruptSuffix;
  try {
    platform::moveFile(file, corrupt);  // over an older copy
  } catch (const std::exception&) {
  }
}

// Removes `path` and, when it is a directory, everything in it at any depth, going on past
// what cannot go so that as much as possible is gone. A link is removed itself, never followed.
void removeTree(const fs::path& path) {
  std::error_code error;
  if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
    for (fs::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error)) {
      removeTree(entry->path());
    }
  }
  fs::remove(path, error);
}

void applyUpdate(WordProgress& row, const WordProgressUpdate& update) {
  row.easeFactor = update.easeFactor;
  row.intervalDays = update.intervalDays;
  row.repetitions = update.repetitions;
  row.dueAt = update.dueAt;
  row.lastReviewedAt = update.lastReviewedAt;
  row.totalReviews = update.totalReviews;
  row.correctReviews = update.correctReviews;
  row.stability = update.stability;
  row.difficulty = update.difficulty;
  row.fsrsState = update.fsrsState;
  row.lapses = update.lapses;
  row.updatedAt = update.lastReviewedAt;
}

WordProgress* firstRowOf(ReviewSnapshot& snapshot, platform::Uuid wordId) {
  const auto row = std::ranges::find(snapshot.progress, wordId, &WordProgress::wordId);
  return row == snapshot.progress.end() ? nullptr : &*row;
}

// Puts `write` in the place of the word's queued write, unless one that is not `replaces` was
// reviewed later: two processes' saves of one word may be queued in either order, and the later
// review wins, as it does on the backend. False when such a write stays.
bool takeProgressWrite(std::vector<PendingProgressWrite>& queue, const PendingProgressWrite& write,
                       std::optional<platform::Uuid> replaces) {
  const bool supersededByQueued =
      std::ranges::any_of(queue, [&](const PendingProgressWrite& entry) {
        return entry.wordId == write.wordId && entry.id != replaces &&
               entry.update.lastReviewedAt > write.update.lastReviewedAt;
      });
  if (supersededByQueued) return false;
  std::erase_if(queue,
                [&](const PendingProgressWrite& entry) { return entry.wordId == write.wordId; });
  queue.push_back(write);
  return true;
}

}  // namespace

ReviewSnapshotStore::ReviewSnapshotStore(platform::Uuid userId,
                                         std::optional<fs::path> baseDirectory,
                                         BeforeReplaceHook beforeReplace)
    : dir_((baseDirectory ? *baseDirectory : VornApplicationSupport::directory()) / directoryName /
           userId.lowercaseString()),
      snapshotURL_(dir_ / snapshotFileName),
      progressQueueURL_(dir_ / progressQueueFileName),
      reviewsQueueURL_(dir_ / reviewsQueueFileName),
      beforeReplace_(std::move(beforeReplace)) {
  try {
    createDirectory();
  } catch (...) {
    platform::diagnostic(std::string(kTag) + "无法创建离线目录 " + dir_.string() + ": " +
                         describeError(std::current_exception()));
    return;
  }
  // A process killed mid-write leaves its temporary (a whole queue, perhaps) for good otherwise.
  platform::removeStaleTemporaries(dir_, [](std::string_view name) {
    return name == snapshotFileName || name == progressQueueFileName ||
           name == reviewsQueueFileName;
  });
}

void ReviewSnapshotStore::createDirectory() const {
  // The parent too: it lists which users have offline data.
  for (const fs::path& folder : {dir_.parent_path(), dir_}) {
    platform::createDirectories(folder);
    // Owner-only where the mode can be set. A folder that is already there (say, someone else's
    // or on a file system without modes) still holds the store's files, each owner-only itself.
    std::error_code ignored;
    fs::permissions(folder, kDirectoryMode, ignored);
  }
}

ReviewSnapshotStore::Changing ReviewSnapshotStore::beginChange(const fs::path& file) {
  std::unique_lock thread(mutex_);
  Changing changing{std::move(thread), lockFolders()};
  if (changing.waitedOut()) reportLockWaitedOut(file, dir_.parent_path());
  return changing;
}

platform::FolderLock ReviewSnapshotStore::lockFolders() const {
  // The "offline_review" folder: clear() never removes it, so every store locks the same one.
  return platform::FolderLock::lock(dir_.parent_path(), lockWait);
}

template <class T>
std::optional<T> ReviewSnapshotStore::readFile(const fs::path& file, const Changing* changing) {
  const auto read = [&]() -> std::optional<T> {
    if (!platform::fileExists(file)) return std::nullopt;
    return platform::json::decode<T>(platform::readFile(file, maxFileSize), kDateForm);
  };
  std::exception_ptr failure;
  try {
    return read();
  } catch (...) {
    failure = std::current_exception();
  }
  std::optional<platform::FolderLock> locked;
  if (!changing) {
    locked.emplace(lockFolders());
    try {
      return read();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  reportReadFailure(file, failure);
  // Another store that kept the lock past the bound may be replacing the file this moment.
  if (!(locked && locked->status() == platform::FolderLock::Status::busy)) moveAside(file);
  return std::nullopt;
}

template <class T>
bool ReviewSnapshotStore::writeFile(const T& value, const fs::path& file) {
  try {
    const std::string bytes = platform::json::encode(value, kDateForm);
    // What the next read would refuse is not written: the previous file stays readable.
    platform::refuseWriteBeyond(file, bytes, maxFileSize);
    platform::BeforeReplaceHook hook;
    if (beforeReplace_) hook = [&](const fs::path&) { beforeReplace_(file); };
    platform::writeFileAtomically(file, bytes, kFileMode, hook);
    return true;
  } catch (...) {
    reportWriteFailure(file, std::current_exception());
  }
  return false;
}

template <class Entry>
std::vector<Entry> ReviewSnapshotStore::readQueue(const fs::path& file, const Changing* changing) {
  return readFile<std::vector<Entry>>(file, changing).value_or(std::vector<Entry>{});
}

template <class Entry>
void ReviewSnapshotStore::removeItems(const std::set<platform::Uuid>& ids, const fs::path& file) {
  if (ids.empty()) return;
  const Changing changing = beginChange(file);
  if (changing.waitedOut()) return;
  auto queue = readQueue<Entry>(file, &changing);
  std::erase_if(queue, [&](const Entry& entry) { return ids.contains(entry.id); });
  writeFile(queue, file);
}

void ReviewSnapshotStore::saveSnapshot(const ReviewSnapshot& snapshot) {
  const Changing changing = beginChange(snapshotURL_);
  if (changing.waitedOut()) return;
  writeFile(snapshot, snapshotURL_);
}

std::optional<ReviewSnapshot> ReviewSnapshotStore::loadSnapshot() {
  std::lock_guard lock(mutex_);
  return readFile<ReviewSnapshot>(snapshotURL_, nullptr);
}

bool ReviewSnapshotStore::enqueueProgress(const PendingProgressWrite& write) {
  return queueProgress(write, std::nullopt, false) != ProgressSave::notQueued;
}

ReviewSnapshotStore::ProgressSave ReviewSnapshotStore::saveProgress(
    const PendingProgressWrite& write, std::optional<platform::Uuid> replaces) {
  return queueProgress(write, replaces, true);
}

// The queue first: a process killed in between leaves the save queued, and the next refresh
// patches it in, rather than a snapshot that shows a save no queue holds.
ReviewSnapshotStore::ProgressSave ReviewSnapshotStore::queueProgress(
    const PendingProgressWrite& write, std::optional<platform::Uuid> replaces, bool alsoPatch) {
  const Changing changing = beginChange(progressQueueURL_);
  if (changing.waitedOut()) return ProgressSave::notQueued;
  auto queue = readQueue<PendingProgressWrite>(progressQueueURL_, &changing);
  if (!takeProgressWrite(queue, write, replaces)) return ProgressSave::superseded;
  const bool written = writeFile(queue, progressQueueURL_);
  if (alsoPatch) patchSnapshot(write.wordId, write.update, changing);
  return written ? ProgressSave::queued : ProgressSave::notQueued;
}

std::vector<PendingProgressWrite> ReviewSnapshotStore::loadProgressQueue() {
  std::lock_guard lock(mutex_);
  return readQueue<PendingProgressWrite>(progressQueueURL_, nullptr);
}

void ReviewSnapshotStore::replaceProgressQueue(const std::vector<PendingProgressWrite>& queue) {
  const Changing changing = beginChange(progressQueueURL_);
  if (changing.waitedOut()) return;
  writeFile(queue, progressQueueURL_);
}

void ReviewSnapshotStore::removeProgressItems(const std::set<platform::Uuid>& ids) {
  removeItems<PendingProgressWrite>(ids, progressQueueURL_);
}

std::int64_t ReviewSnapshotStore::pendingProgressCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(
      readQueue<PendingProgressWrite>(progressQueueURL_, nullptr).size());
}

bool ReviewSnapshotStore::enqueueReview(const PendingReviewWrite& write) {
  const Changing changing = beginChange(reviewsQueueURL_);
  if (changing.waitedOut()) return false;
  auto queue = readQueue<PendingReviewWrite>(reviewsQueueURL_, &changing);
  queue.push_back(write);
  return writeFile(queue, reviewsQueueURL_);
}

std::vector<PendingReviewWrite> ReviewSnapshotStore::loadReviewQueue() {
  std::lock_guard lock(mutex_);
  return readQueue<PendingReviewWrite>(reviewsQueueURL_, nullptr);
}

void ReviewSnapshotStore::replaceReviewQueue(const std::vector<PendingReviewWrite>& queue) {
  const Changing changing = beginChange(reviewsQueueURL_);
  if (changing.waitedOut()) return;
  writeFile(queue, reviewsQueueURL_);
}

void ReviewSnapshotStore::removeReviewItems(const std::set<platform::Uuid>& ids) {
  removeItems<PendingReviewWrite>(ids, reviewsQueueURL_);
}

void ReviewSnapshotStore::patchSnapshotProgress(platform::Uuid wordId, platform::Uuid /*userId*/,
                                                const WordProgressUpdate& update) {
  const Changing changing = beginChange(snapshotURL_);
  if (changing.waitedOut()) return;
  patchSnapshot(wordId, update, changing);
}

void ReviewSnapshotStore::patchSnapshot(platform::Uuid wordId, const WordProgressUpdate& update,
                                        const Changing& changing) {
  auto snapshot = readFile<ReviewSnapshot>(snapshotURL_, &changing);
  if (!snapshot) return;
  WordProgress* row = firstRowOf(*snapshot, wordId);
  if (!row) return;
  applyUpdate(*row, update);
  writeFile(*snapshot, snapshotURL_);
}

void ReviewSnapshotStore::saveRefreshedSnapshot(ReviewSnapshot snapshot) {
  const Changing changing = beginChange(snapshotURL_);
  if (changing.waitedOut()) return;
  for (const auto& write : readQueue<PendingProgressWrite>(progressQueueURL_, &changing)) {
    WordProgress* row = firstRowOf(snapshot, write.wordId);
    // The backend's own guard: a write lands only over a row reviewed before it, or never.
    if (row && !(row->lastReviewedAt && *row->lastReviewedAt >= write.update.lastReviewedAt))
      applyUpdate(*row, write.update);
  }
  writeFile(snapshot, snapshotURL_);
}

void ReviewSnapshotStore::clear() {
  // Past the lock's bound it goes on unguarded: the user's files must go all the same.
  const std::lock_guard thread(mutex_);
  const platform::FolderLock folders = lockFolders();
  removeTree(dir_);
  try {
    createDirectory();
  } catch (const std::exception&) {
  }
}

}  // namespace vorn
