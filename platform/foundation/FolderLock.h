#pragma once

// An exclusive lock on a folder, for writers of the files in it that may live in several
// processes. The lock is an flock on the folder itself, so it adds no file anywhere. It belongs
// to the open folder, not to the process: two FolderLocks on one folder exclude each other in one
// process as well as in two, and the system drops it when its process dies. A folder that was
// removed and made again under the same path is a new folder; a lock taken on the removed one
// is given up and taken again on the new one, so that everyone holding the lock holds the same
// folder's.

#include <filesystem>

namespace platform {

class FolderLock {
 public:
  enum class Status {
    held,         // this object holds the lock until it is destroyed
    busy,         // someone else holds it (only from tryLock)
    unavailable,  // the path is no folder (missing, or a link), or its file system has no locks
  };

  // Holds the lock on `folder`, waiting in the calling thread for as long as another holder
  // keeps it: for locks that every holder keeps only for a few file operations. Any thread.
  static FolderLock lock(const std::filesystem::path& folder);
  // Holds the lock on `folder` when nobody else does; never waits. Any thread.
  static FolderLock tryLock(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  ~FolderLock();

  Status status() const { return status_; }
  bool held() const { return status_ == Status::held; }

 private:
  FolderLock(int descriptor, Status status) : descriptor_(descriptor), status_(status) {}
  static FolderLock take(const std::filesystem::path& folder, bool wait);
  void release();

  int descriptor_;
  Status status_;
};

}  // namespace platform
