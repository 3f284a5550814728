#include "platform/keychain/SessionFile.h"

#include "platform/foundation/Directories.h"
#include "platform/foundation/LockWait.h"
#include "platform/foundation/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <thread>

namespace platform::keychain {
namespace {

namespace fs = std::filesystem;

// A session is a few kilobytes; anything much larger was not written by us.
constexpr off_t maxSessionBytes = 64 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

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
}

// Whether the folder open as `fd` is one of ours, tightened to 0700 as a write would.
bool isOurTightenedFolder(int fd) {
  struct stat info {};
  return fd >= 0 && ::fstat(fd, &info) == 0 && isOurFolder(info) &&
         ((info.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
}

// The session folder opened for reading, when it is a folder of ours (a link is refused, as
// save() refuses one), tightened to 0700 as save() would; -1 otherwise.
int openOurFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && !isOurTightenedFolder(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

constexpr std::string_view asideInfix = ".aside-";

// Removes `name` in the folder open as `folder` when it is a regular file of ours; gives whether
// it went. `path` names it in errors.
bool removeOurFileAt(int folder, const std::string& name, const fs::path& path) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    fail("cannot read", path, errno);
  }
  if (!S_ISREG(info.st_mode) || !isOwnedByUs(info)) return false;
  if (::unlinkat(folder, name.c_str(), 0) != 0) {
    if (errno == ENOENT) return false;
    fail("cannot remove", path, errno);
  }
  return true;
}

// The stored text of `name` in the folder open as `folder` (-1: none of ours); see load().
std::optional<std::string> readAt(int folder, const std::string& name) {
  if (folder < 0) return std::nullopt;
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

}  // namespace

SessionFile::SessionFile(fs::path folder, std::string key, BeforeReplaceHook beforeReplace)
    : folder_(std::move(folder)), beforeReplace_(std::move(beforeReplace)) {
  if (key.empty() || key.front() == '.' || key.find('/') != std::string::npos) {
    throw std::invalid_argument("a session key must be a plain file name");
  }
  name_ = key + ".json";
  path_ = folder_ / name_;
  // The temporaries an interrupted save left hold tokens too; they go only from a folder of ours.
  struct stat info {};
  if (::lstat(folder_.c_str(), &info) == 0 && isOurFolder(info))
    removeStaleTemporaries(folder_, [this](std::string_view name) { return ownsName(name); });
}

bool SessionFile::isAsideName(std::string_view entryName) const {
  return entryName.size() > name_.size() + asideInfix.size() && entryName.starts_with(name_) &&
         entryName.substr(name_.size()).starts_with(asideInfix);
}

bool SessionFile::ownsName(std::string_view entryName) const {
  return entryName == name_ || isAsideName(entryName);
}

std::vector<SessionFile::Aside> SessionFile::asidesAt(int folder) const {
  std::vector<Aside> asides;
  if (folder < 0) return asides;
  for (auto& name : entryNamesAt(folder)) {
    if (!isAsideName(name)) continue;
    // One that went meanwhile (moved into the file by a change) is no aside any more.
    if (auto text = readAt(folder, name)) asides.push_back({std::move(name), std::move(*text)});
  }
  return asides;
}

fs::path SessionFile::defaultFolder() { return dataDirectory() / "vorn" / "keychain"; }

std::optional<std::string> SessionFile::load() const {
  std::lock_guard lock(mutex_);
  const Descriptor folder(openOurFolder(folder_));
  return readAt(folder.get(), name_);
}

SessionFile::Contents SessionFile::contentsAt(int folder) const {
  // The asides first: see Contents.
  auto asides = asidesAt(folder);
  return {std::move(asides), readAt(folder, name_)};
}

SessionFile::Contents SessionFile::contents() const {
  std::lock_guard lock(mutex_);
  const Descriptor folder(openOurFolder(folder_));
  return contentsAt(folder.get());
}

SessionFile::Change::Change(const SessionFile& file, std::unique_lock<std::mutex> serial,
                            FolderLock lock)
    : file_(&file), serial_(std::move(serial)), lock_(std::move(lock)) {}

int SessionFile::Change::folder() const {
  const int fd = lock_.descriptor();
  return isOurTightenedFolder(fd) ? fd : -1;
}

std::optional<std::string> SessionFile::Change::stored() const {
  return readAt(folder(), file_->name_);
}

SessionFile::Contents SessionFile::Change::contents() const { return file_->contentsAt(folder()); }

void SessionFile::Change::save(std::string_view text) const {
  const int folder = this->folder();
  if (folder < 0) fail("refusing to use", file_->folder_, EACCES);
  writeFileAtomicallyAt(folder, file_->path_, text, fs::perms::owner_read | fs::perms::owner_write,
                        file_->beforeReplace_);
}

bool SessionFile::Change::remove() const {
  const int folder = this->folder();
  if (folder < 0) return false;
  removeStaleTemporariesAt(folder,
                           [this](std::string_view owner) { return file_->ownsName(owner); });
  return removeOurFileAt(folder, file_->name_, file_->path_);
}

void SessionFile::Change::saveAside(std::string_view text) const {
  const int folder = this->folder();
  if (folder < 0) fail("refusing to use", file_->folder_, EACCES);
  const auto name = file_->name_ + std::string(asideInfix) + Uuid::random().lowercaseString();
  writeFileAtomicallyAt(folder, file_->folder_ / name, text,
                        fs::perms::owner_read | fs::perms::owner_write, file_->beforeReplace_);
}

bool SessionFile::Change::removeAside(const std::string& name) const {
  const int folder = this->folder();
  return folder >= 0 && file_->isAsideName(name) &&
         removeOurFileAt(folder, name, file_->folder_ / name);
}

std::optional<SessionFile::Change> SessionFile::tryChange(bool forWrite) const {
  std::unique_lock serial(mutex_);
  if (forWrite) prepareFolder(folder_);
  FolderLock lock = FolderLock::tryLock(folder_);
  if (lock.status() == FolderLock::Status::busy) return std::nullopt;
  return Change(*this, std::move(serial), std::move(lock));
}

SessionFile::Change SessionFile::unguardedChange(bool forWrite) const {
  std::unique_lock serial(mutex_);
  if (forWrite) prepareFolder(folder_);
  return Change(*this, std::move(serial), FolderLock::unlocked(folder_));
}

SessionFile::Change SessionFile::change(bool forWrite) const {
  LockWait wait(lockWait);
  for (;;) {
    if (auto change = tryChange(forWrite)) return std::move(*change);
    if (wait.over()) {
      throw FileError("cannot lock " + folder_.string() + ": another holder kept it locked for " +
                          std::to_string(lockWait.count()) + " s",
                      std::make_error_code(std::errc::timed_out));
    }
    std::this_thread::sleep_for(wait.nextPause());
  }
}

void SessionFile::save(std::string_view text) const { change(true).save(text); }

void SessionFile::remove() const { change(false).remove(); }

bool SessionFile::saveIf(std::string_view text, const Holds& holds) const {
  const Change change = this->change(true);
  if (!holds(change.stored())) return false;
  change.save(text);
  return true;
}

bool SessionFile::removeIf(const Holds& holds) const {
  const Change change = this->change(false);
  const auto stored = change.stored();
  return stored && holds(stored) && change.remove();
}

}  // namespace platform::keychain
