#include "platform/foundation/FolderLock.h"

#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/LockWait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

// A folder removed and made again this often while we take its lock is given up on
// (unavailable) rather than followed without end.
constexpr int kAttempts = 8;

// Whether `folder` still names the folder open as `descriptor`.
bool stillNamed(int descriptor, const std::filesystem::path& folder) {
  struct stat locked {};
  struct stat named {};
  return ::fstat(descriptor, &locked) == 0 && ::lstat(folder.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// Said once per process: every later folder without locks goes unguarded the same way.
void reportNoLocks(const std::filesystem::path& folder, int error) {
  static std::atomic<bool> reported = false;
  if (reported.exchange(true)) return;
  diagnostic("Folder locks are unavailable on the file system of " + folder.string() + " (" +
             std::generic_category().message(error) +
             "): processes sharing files there write them unguarded.");
}

}  // namespace

FolderLock FolderLock::lock(const std::filesystem::path& folder, std::chrono::milliseconds bound) {
  LockWait wait(bound);
  for (;;) {
    FolderLock attempt = tryLock(folder);
    if (attempt.status() != Status::busy || wait.over()) return attempt;
    std::this_thread::sleep_for(wait.nextPause());
  }
}

FolderLock FolderLock::tryLock(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Close-on-exec: a child holding a copy of the descriptor would hold the lock too.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return FolderLock(-1, Status::unavailable);
    int locked;
    do {
      locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
      ::close(descriptor);
      return FolderLock(-1, Status::busy);
    }
    if (locked != 0) reportNoLocks(folder, errno);
    if (stillNamed(descriptor, folder))
      return FolderLock(descriptor, locked == 0 ? Status::held : Status::unguarded);
    ::close(descriptor);
  }
  return FolderLock(-1, Status::unavailable);
}

FolderLock FolderLock::unlocked(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return FolderLock(descriptor, descriptor < 0 ? Status::unavailable : Status::unguarded);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      status_(std::exchange(other.status_, Status::unavailable)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    status_ = std::exchange(other.status_, Status::unavailable);
  }
  return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing the last descriptor drops the lock
  descriptor_ = -1;
}

}  // namespace platform
