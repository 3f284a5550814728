#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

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

Date dateFromTimespec(const timespec& time) {
  return Date::fromUnixTime(static_cast<double>(time.tv_sec) +
                            static_cast<double>(time.tv_nsec) / 1e9);
}

mode_t modeBits(std::optional<fs::perms> mode, mode_t fallback) {
  return mode ? static_cast<mode_t>(*mode & fs::perms::mask) : fallback;
}

}  // namespace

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

void writeFileAtomically(const fs::path& path, std::string_view contents,
                         std::optional<fs::perms> mode, const BeforeReplaceHook& beforeReplace) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A hidden name in the same folder, so the rename stays on one file system and a listing
  // of the folder that skips dot files never shows a half-written file.
  std::string temporary = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) failWithErrno("cannot create a temporary file for", path);

  auto abandon = [&](std::string_view operation) {
    const int error = errno;
    file.close();
    ::unlink(temporary.c_str());
    fail(operation, path, std::error_code(error, std::generic_category()));
  };
  if (::fchmod(file.get(), modeBits(mode, 0644)) != 0) abandon("cannot set the mode of");
  if (!writeAll(file.get(), contents)) abandon("cannot write");
  if (::fsync(file.get()) != 0) abandon("cannot flush");
  if (file.close() != 0) abandon("cannot write");
  if (beforeReplace) {
    try {
      beforeReplace(fs::path(temporary));
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) abandon("cannot replace");

  // Make the rename itself durable; the new file is in place whatever this gives.
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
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
