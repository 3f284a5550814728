#include "platform/keychain/SessionFile.h"

#include "platform/foundation/Directories.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace platform::keychain {
namespace {

namespace fs = std::filesystem;

// A session is a few kilobytes; anything much larger was not written by us.
constexpr off_t maxSessionBytes = 64 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void fail(std::string_view operation, const fs::path& path, int error) {
  throw FileError(
      std::string(operation) + " " + path.string() + ": " + std::generic_category().message(error),
      std::error_code(error, std::generic_category()));
}

// Whether `path` (not followed when a link) is owned by this process's user.
bool isOwnedByUs(const struct stat& info) { return info.st_uid == ::geteuid(); }

// Whether `info` (of the folder itself, not followed when a link) is a directory of ours.
bool isOurFolder(const struct stat& info) { return S_ISDIR(info.st_mode) && isOwnedByUs(info); }

void prepareFolder(const fs::path& folder) {
  createDirectories(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", folder, errno);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) fail("cannot read", folder, errno);
  if (!isOurFolder(info)) fail("refusing to use", folder, EACCES);
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    fail("cannot set the mode of", folder, errno);
}

// The session folder opened for reading, when it is a folder of ours (a link is refused, as
// save() refuses one), tightened to 0700 as save() would; -1 otherwise.
int openOurFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !isOurFolder(info) ||
      ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The session folder of ours (see openOurFolder) for a write, with the exclusive lock that every
// holder's write takes on it, both kept while the object lives. `folder()` is -1 when the folder
// is missing or not ours. On a file system without folder locks the write goes on unguarded, as
// the offline files' writes do: a sign-out must still take the tokens away.
class LockedFolder {
 public:
  explicit LockedFolder(const fs::path& folder)
      : fd_(openOurFolder(folder)), lock_(FolderLock::lock(folder)) {}
  int folder() const { return fd_.get(); }

 private:
  Descriptor fd_;
  FolderLock lock_;
};

// The temporaries an interrupted save left hold tokens too; they go only from a folder of ours.
void removeStaleTemporariesOf(const fs::path& folder, const fs::path& path) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && isOurFolder(info)) removeStaleTemporaries(path);
}

}  // namespace

SessionFile::SessionFile(fs::path folder, std::string key) : folder_(std::move(folder)) {
  if (key.empty() || key.front() == '.' || key.find('/') != std::string::npos) {
    throw std::invalid_argument("a session key must be a plain file name");
  }
  path_ = folder_ / (key + ".json");
  removeStaleTemporariesOf(folder_, path_);
}

fs::path SessionFile::defaultFolder() { return dataDirectory() / "vorn" / "keychain"; }

std::optional<std::string> SessionFile::load() const {
  std::lock_guard lock(mutex_);
  const Descriptor folder(openOurFolder(folder_));
  return read(folder.get());
}

std::optional<std::string> SessionFile::read(int folder) const {
  if (folder < 0) return std::nullopt;
  const std::string name = path_.filename().string();
  Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || !isOwnedByUs(info) ||
      info.st_size > maxSessionBytes) {
    return std::nullopt;
  }
  // Ours, but others could read it (an old copy, a restored backup): closed to them before the
  // tokens are trusted. The user stays signed in; what was exposed is the user's to revoke.
  if ((info.st_mode & 077) != 0 && ::fchmod(file.get(), 0600) != 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const auto count = ::read(file.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;  // a file that cannot be read is no session
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  text.resize(done);
  return text;
}

void SessionFile::save(std::string_view text) const {
  saveIf(text, [](const std::optional<std::string>&) { return true; });
}

bool SessionFile::saveIf(std::string_view text, const Holds& holds) const {
  std::lock_guard lock(mutex_);
  prepareFolder(folder_);
  const LockedFolder folder(folder_);
  if (folder.folder() < 0) fail("refusing to use", folder_, EACCES);
  if (!holds(read(folder.folder()))) return false;
  // The temporary file is created 0600 and renamed over the old name, so a link planted there is
  // replaced, never written through.
  writeFileAtomically(path_, text, fs::perms::owner_read | fs::perms::owner_write);
  return true;
}

void SessionFile::remove() const {
  std::lock_guard lock(mutex_);
  removeStaleTemporariesOf(folder_, path_);
  const LockedFolder folder(folder_);
  removeLocked(folder.folder());
}

bool SessionFile::removeIf(const Holds& holds) const {
  std::lock_guard lock(mutex_);
  removeStaleTemporariesOf(folder_, path_);
  const LockedFolder folder(folder_);
  const auto stored = read(folder.folder());
  return stored && holds(stored) && removeLocked(folder.folder());
}

bool SessionFile::removeLocked(int folder) const {
  if (folder < 0) return false;
  const std::string name = path_.filename().string();
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    fail("cannot read", path_, errno);
  }
  if (!S_ISREG(info.st_mode) || !isOwnedByUs(info)) return false;
  if (::unlinkat(folder, name.c_str(), 0) != 0) {
    if (errno == ENOENT) return false;
    fail("cannot remove", path_, errno);
  }
  return true;
}

}  // namespace platform::keychain
