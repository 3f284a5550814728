#pragma once

// An exclusive lock on a folder, for writers of the files in it that may live in several
// processes. The lock is an flock on the folder itself, so it adds no file anywhere. It belongs
// to the open folder, not to the process: two FolderLocks on one folder exclude each other in one
// process as well as in two, and the system drops it when its process dies. A folder that was
// removed and made again under the same path is a new folder; a lock taken on the removed one
// is given up and taken again on the new one, so that everyone holding the lock holds the same
// folder's, and `descriptor()` is the folder that is at the path once the lock is held.
//
// Nothing here blocks in flock: a wait for another holder is a series of attempts with short
// sleeps between them, and it ends at the bound given. On a file system without folder locks
// (some network file systems) the folder is opened unlocked, and the first such folder of the
// process is named in one diagnostic line: writers there go on unguarded.

#include <chrono>
#include <filesystem>

namespace platform {

class FolderLock {
 public:
  enum class Status {
    held,         // this object holds the lock until it is destroyed
    busy,         // someone else holds it (from tryLock, or when lock's bound passed)
    unguarded,    // the folder's file system has no locks: it is open, but not locked
    unavailable,  // the path is no folder (missing, or a link)
  };

  // A wait that every holder of the lock keeps short (a few file operations): longer means a
  // holder that is stopped or stalled.
  static constexpr std::chrono::seconds defaultBound{10};

  // Holds the lock on `folder`, waiting in the calling thread (in short sleeps) while another
  // holder keeps it, for at most `bound`; busy once the bound has passed. Any thread.
  static FolderLock lock(const std::filesystem::path& folder,
                         std::chrono::milliseconds bound = defaultBound);
  // Holds the lock on `folder` when nobody else does; never waits. Any thread.
  static FolderLock tryLock(const std::filesystem::path& folder);
  // The folder open without its lock (unguarded, or unavailable when it is no folder), for a
  // write that needs none: one into a file of its own that no other holder writes.
  static FolderLock unlocked(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock();

  Status status() const { return status_; }
  bool held() const { return status_ == Status::held; }
  // The folder open (read-only, as a directory) while held or unguarded; -1 otherwise. It is the
  // folder the lock is on: act on the files in it through this descriptor (openat, renameat,
  // unlinkat), not through the path, which may name another folder by then. Owned by this
  // object.
  int descriptor() const { return descriptor_; }

 private:
  FolderLock(int descriptor, Status status) : descriptor_(descriptor), status_(status) {}
  void release();

  int descriptor_;
  Status status_;
};

}  // namespace platform
