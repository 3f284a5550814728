#include "platform/foundation/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// A folder removed and made again this often while we take its lock is left unguarded rather
// than waited for without end.
constexpr int kAttempts = 8;

// Whether `folder` still names the folder open as `descriptor`.
bool stillNamed(int descriptor, const std::filesystem::path& folder) {
  struct stat locked {};
  struct stat named {};
  return ::fstat(descriptor, &locked) == 0 && ::lstat(folder.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace

FolderLock FolderLock::lock(const std::filesystem::path& folder) { return take(folder, true); }

FolderLock FolderLock::tryLock(const std::filesystem::path& folder) { return take(folder, false); }

FolderLock FolderLock::take(const std::filesystem::path& folder, bool wait) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Close-on-exec: a child holding a copy of the descriptor would hold the lock too.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return FolderLock(-1, Status::unavailable);
    int locked;
    do {
      locked = ::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(descriptor);
      return FolderLock(-1, busy ? Status::busy : Status::unavailable);
    }
    if (stillNamed(descriptor, folder)) return FolderLock(descriptor, Status::held);
    ::close(descriptor);
  }
  return FolderLock(-1, Status::unavailable);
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
