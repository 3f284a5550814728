#pragma once

// The file operations the kit needs, over POSIX and std::filesystem. Failures throw FileError,
// whose `what()` names the operation, the path and the system's reason. Every function may run
// on any thread; none keeps state.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/foundation/Date.h"

namespace platform {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& description, std::error_code code)
      : std::runtime_error(description), code_(code) {}
  const std::error_code& code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

// Files larger than this are refused by default: no file the kit reads comes near it.
inline constexpr std::uintmax_t defaultReadLimit = 256u * 1024u * 1024u;

// Spare capacity that readFile's string has past the file's bytes (unless the file grew while
// it was read): enough for the JSON decoder to parse the text where it lies, without a copy.
inline constexpr std::size_t readFileSpareCapacity = 64;

// The whole content of the regular file at `path`. Throws when it cannot be read, is not a
// regular file, or is larger than `maxBytes` (std::errc::file_too_large).
std::string readFile(const std::filesystem::path& path, std::uintmax_t maxBytes = defaultReadLimit);

// Throws FileError (std::errc::file_too_large) naming `path` when `contents` is larger than
// `maxBytes`: a writer calls it first so that it never replaces a readable file with one that
// its own reader, capped at `maxBytes`, would refuse.
void refuseWriteBeyond(const std::filesystem::path& path, std::string_view contents,
                       std::uintmax_t maxBytes);

// Writes all of `bytes` to the open descriptor `fd`, going on after interruptions and short
// writes; false (with errno set) when a write fails.
bool writeAll(int fd, std::string_view bytes);

// Called by writeFileAtomically with the temporary file once it holds the new contents whole
// and is flushed, just before it replaces the old file. Whatever it throws abandons the write
// as any other failure does and reaches the caller unchanged. Tests use it to fail a write at
// the one point where both versions of the file exist.
using BeforeReplaceHook = std::function<void(const std::filesystem::path& temporary)>;

// Replaces the file at `path` with `contents` so that readers see either the old file or the
// new one whole: the bytes go to a temporary file in the same folder, are flushed to disk, and
// the temporary is renamed over `path`. On failure the old file is untouched, no temporary is
// left behind, and FileError is thrown. The folder must exist; the new file gets `mode`, or
// 0644 when none is given. The temporary is named "." + the file's name + ".tmp-" + six letters
// and digits, and the write holds a lock on it (flock) until it has taken the file's place.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::optional<std::filesystem::perms> mode = std::nullopt,
                         const BeforeReplaceHook& beforeReplace = {});

// The same inside the folder open as `folder`, whatever its path names now: `path` gives the
// file's name and names it in errors and to `beforeReplace`.
void writeFileAtomicallyAt(int folder, const std::filesystem::path& path, std::string_view contents,
                           std::optional<std::filesystem::perms> mode = std::nullopt,
                           const BeforeReplaceHook& beforeReplace = {});

// Whether `entryName` has exactly the form of a temporary that writeFileAtomically makes for a
// file named `fileName`.
bool isAtomicWriteTemporaryOf(std::string_view entryName, std::string_view fileName);

// Removes, directly in `folder`, the temporaries that writeFileAtomically left when its process
// died mid-write, for each file name that `ownsFileName` accepts; gives how many went. Only
// entries of exactly the temporary form are considered, and of those only regular files of this
// user: a link is never followed or removed, and a temporary whose write is still under way
// (in this process or another; it holds the lock) stays. Never throws: what cannot be listed or
// removed stays. For the single writer of those files, when it is made or before it writes.
std::size_t removeStaleTemporaries(
    const std::filesystem::path& folder,
    const std::function<bool(std::string_view fileName)>& ownsFileName);
// The same for the one file at `path`.
std::size_t removeStaleTemporaries(const std::filesystem::path& path);
// The same inside the folder open as `folder`.
std::size_t removeStaleTemporariesAt(
    int folder, const std::function<bool(std::string_view fileName)>& ownsFileName);

// Moves the file at `from` to `to` (same file system), replacing a file already at `to`.
// Throws when `from` is missing or `to` is a directory.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file or symbolic link at `path` (a link itself, never its target). Refuses a
// directory (std::errc::is_a_directory); throws when nothing is there.
void removeFile(const std::filesystem::path& path);

// Removes the directory at `path` together with the files and links directly inside it. It
// never descends: a subdirectory inside stays, and then the directory stays too and the call
// throws after removing what it could. Throws when `path` is not a directory.
void removeDirectoryAndFiles(const std::filesystem::path& path);

// Creates `path` and any missing parent folders; an existing directory is no failure.
void createDirectories(const std::filesystem::path& path,
                       std::optional<std::filesystem::perms> mode = std::nullopt);

// Whether anything (a symbolic link counts as its target) exists at `path`; never throws.
bool fileExists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);

struct DirectoryEntry {
  std::filesystem::path path;
  // Only for regular files.
  std::optional<std::uintmax_t> size;
  std::optional<Date> modificationDate;
};

// The entries directly inside `directory`, hidden ones included, in the order the file system
// lists them, each with its size and modification time where they can be read (links are not
// followed). Throws when the directory cannot be listed.
std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& directory);

// The names of the entries directly inside the folder open as `folder`, hidden ones included and
// "." and ".." left out, in the order the file system lists them; nothing when it cannot be
// listed. Never throws.
std::vector<std::string> entryNamesAt(int folder);

// The modification time of the file at `path`; throws when it cannot be read or set.
Date modificationDate(const std::filesystem::path& path);
void setModificationDate(const std::filesystem::path& path, Date date);

}  // namespace platform
