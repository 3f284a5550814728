#include "platform/foundation/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace platform {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(std::string_view operation, const fs::path& path, std::error_code code) {
  throw FileError(std::string(operation) + " " + path.string() + ": " + code.message(), code);
}

[[noreturn]] void failWithErrno(std::string_view operation, const fs::path& path) {
  fail(operation, path, std::error_code(errno, std::generic_category()));
}

// Closes a descriptor on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int close() {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

constexpr char temporaryInfix[] = ".tmp-";
constexpr std::size_t temporaryInfixLength = sizeof temporaryInfix - 1;
constexpr std::size_t temporarySuffixLength = 6;  // mkostemp's XXXXXX

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Six letters and digits, as mkostemp's XXXXXX.
std::string temporarySuffix() {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string suffix(temporarySuffixLength, 'x');
  for (char& c : suffix) c = letters[pick(random)];
  return suffix;
}

// Creates and locks a temporary for `name` in the folder open as `folder`; the descriptor, or -1
// with errno set. The lock tells removeStaleTemporaries that the temporary is no leftover; one
// that a cleaner holds this moment, or that it removed before the lock, is given up for another
// name rather than waited for. Where the file system has no locks the write goes on unguarded.
int openLockedTemporary(int folder, const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = "." + name + temporaryInfix + temporarySuffix();
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat named {};
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!busy && ::fstat(fd, &opened) == 0 &&
        ::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The file name whose temporary `entryName` is, when it has exactly that form.
std::optional<std::string_view> temporaryOwner(std::string_view entryName) {
  const std::size_t tail = temporaryInfixLength + temporarySuffixLength;
  if (entryName.size() <= 1 + tail || entryName.front() != '.') return std::nullopt;
  const std::string_view suffix = entryName.substr(entryName.size() - temporarySuffixLength);
  const bool alphanumeric = std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!alphanumeric ||
      entryName.substr(entryName.size() - tail, temporaryInfixLength) != temporaryInfix) {
    return std::nullopt;
  }
  return entryName.substr(1, entryName.size() - 1 - tail);
}

// Removes the temporary `name` in the folder open as `directory` when it is a regular file of
// ours that no write holds.
bool removeIfStale(int directory, const std::string& name) {
  Descriptor file(
      ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return false;  // a link, or gone already
  struct stat opened {};
  struct stat named {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_uid != ::geteuid()) {
    return false;
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // its write is under way
  // The name must still be the file just checked, not one put in its place meanwhile.
  if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !sameFile(opened, named)) {
    return false;
  }
  return ::unlinkat(directory, name.c_str(), 0) == 0;
}

Date dateFromTimespec(const timespec& time) {
  return Date::fromUnixTime(static_cast<double>(time.tv_sec) +
                            static_cast<double>(time.tv_nsec) / 1e9);
}

mode_t modeBits(std::optional<fs::perms> mode, mode_t fallback) {
  return mode ? static_cast<mode_t>(*mode & fs::perms::mask) : fallback;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string readFile(const fs::path& path, std::uintmax_t maxBytes) {
  // Non-blocking, so that a named pipe or device put where a file belongs is refused below
  // instead of hanging the reader in open(); regular files ignore the flag.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) failWithErrno("cannot open", path);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) failWithErrno("cannot read the attributes of", path);
  if (S_ISDIR(info.st_mode))
    fail("cannot read", path, std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(info.st_mode))
    fail("cannot read", path, std::make_error_code(std::errc::invalid_argument));
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    fail("refusing to read", path, std::make_error_code(std::errc::file_too_large));
  }

  std::string contents;
  contents.reserve(static_cast<std::size_t>(info.st_size) + readFileSpareCapacity);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      failWithErrno("cannot read", path);
    }
    if (got == 0) break;
    // The file may have grown since fstat.
    if (contents.size() + static_cast<std::size_t>(got) > maxBytes) {
      fail("refusing to read", path, std::make_error_code(std::errc::file_too_large));
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

void refuseWriteBeyond(const fs::path& path, std::string_view contents, std::uintmax_t maxBytes) {
  if (contents.size() > maxBytes) {
    fail("refusing to write", path, std::make_error_code(std::errc::file_too_large));
  }
}

void writeFileAtomically(const fs::path& path, std::string_view contents,
                         std::optional<fs::perms> mode, const BeforeReplaceHook& beforeReplace) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) failWithErrno("cannot create a temporary file for", path);
  writeFileAtomicallyAt(directory.get(), path, contents, mode, beforeReplace);
}

void writeFileAtomicallyAt(int folder, const fs::path& path, std::string_view contents,
                           std::optional<fs::perms> mode, const BeforeReplaceHook& beforeReplace) {
  const std::string name = path.filename().string();
  std::string temporary;
  // Open until the rename is done, holding the lock that marks it as no leftover.
  Descriptor file(openLockedTemporary(folder, name, temporary));
  if (file.get() < 0) failWithErrno("cannot create a temporary file for", path);

  auto abandon = [&](std::string_view operation) {
    const int error = errno;
    file.close();
    ::unlinkat(folder, temporary.c_str(), 0);
    fail(operation, path, std::error_code(error, std::generic_category()));
  };
  if (::fchmod(file.get(), modeBits(mode, 0644)) != 0) abandon("cannot set the mode of");
  if (!writeAll(file.get(), contents)) abandon("cannot write");
  if (::fsync(file.get()) != 0) abandon("cannot flush");
  if (beforeReplace) {
    try {
      beforeReplace((path.has_parent_path() ? path.parent_path() : fs::path(".")) / temporary);
    } catch (...) {
      file.close();
      ::unlinkat(folder, temporary.c_str(), 0);
      throw;
    }
  }
  // Renamed over the old name, so a link planted there is replaced, never written through.
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) abandon("cannot replace");
  file.close();  // the bytes reached the disk at the fsync above

  // Make the rename itself durable; the new file is in place whatever this gives.
  ::fsync(folder);
}

bool isAtomicWriteTemporaryOf(std::string_view entryName, std::string_view fileName) {
  const auto owner = temporaryOwner(entryName);
  return owner && *owner == fileName;
}

std::size_t removeStaleTemporaries(const fs::path& folder,
                                   const std::function<bool(std::string_view)>& ownsFileName) {
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.get() < 0 ? 0 : removeStaleTemporariesAt(directory.get(), ownsFileName);
}

std::vector<std::string> entryNamesAt(int folder) {
  // A listing of its own: closedir closes the descriptor it reads from.
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return {};
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return {};
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

std::size_t removeStaleTemporariesAt(int folder,
                                     const std::function<bool(std::string_view)>& ownsFileName) {
  std::size_t removed = 0;
  for (const std::string& name : entryNamesAt(folder)) {
    const auto owner = temporaryOwner(name);
    if (owner && ownsFileName(*owner) && removeIfStale(folder, name)) ++removed;
  }
  return removed;
}

std::size_t removeStaleTemporaries(const fs::path& path) {
  const std::string fileName = path.filename().string();
  return removeStaleTemporaries(path.has_parent_path() ? path.parent_path() : fs::path("."),
                                [&](std::string_view name) { return name == fileName; });
}

void moveFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    failWithErrno("cannot move " + from.string() + " to", to);
}

void removeFile(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) failWithErrno("cannot remove", path);
  if (S_ISDIR(info.st_mode))
    fail("refusing to remove", path, std::make_error_code(std::errc::is_a_directory));
  if (::unlink(path.c_str()) != 0) failWithErrno("cannot remove", path);
}

void removeDirectoryAndFiles(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) failWithErrno("cannot remove", path);
  if (!S_ISDIR(info.st_mode))
    fail("cannot remove", path, std::make_error_code(std::errc::not_a_directory));

  std::error_code error;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code typeError;
    if (entry->symlink_status(typeError).type() == fs::file_type::directory) continue;
    ::unlink(entry->path().c_str());  // what cannot go keeps the directory, reported below
  }
  if (error) fail("cannot list", path, error);
  if (::rmdir(path.c_str()) != 0) failWithErrno("cannot remove", path);
}

void createDirectories(const fs::path& path, std::optional<fs::perms> mode) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) fail("cannot create", path, error);
  if (!fs::is_directory(path, error)) {
    fail("cannot create", path, error ? error : std::make_error_code(std::errc::not_a_directory));
  }
  if (mode) {
    fs::permissions(path, *mode, error);
    if (error) fail("cannot set the mode of", path, error);
  }
}

bool fileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::vector<DirectoryEntry> listDirectory(const fs::path& directory) {
  std::vector<DirectoryEntry> entries;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    DirectoryEntry item{entry->path(), std::nullopt, std::nullopt};
    struct stat info {};
    if (::lstat(item.path.c_str(), &info) == 0) {
      if (S_ISREG(info.st_mode)) item.size = static_cast<std::uintmax_t>(info.st_size);
      item.modificationDate = dateFromTimespec(info.st_mtim);
    }
    entries.push_back(std::move(item));
  }
  if (error) fail("cannot list", directory, error);
  return entries;
}

Date modificationDate(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) failWithErrno("cannot read the attributes of", path);
  return dateFromTimespec(info.st_mtim);
}

void setModificationDate(const fs::path& path, Date date) {
  const double unix = date.unixTime();
  if (!std::isfinite(unix))
    fail("cannot set the date of", path, std::make_error_code(std::errc::invalid_argument));
  const double whole = std::floor(unix);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = static_cast<time_t>(whole);
  times[1].tv_nsec = static_cast<long>((unix - whole) * 1e9);
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    failWithErrno("cannot set the date of", path);
}

}  // namespace platform
