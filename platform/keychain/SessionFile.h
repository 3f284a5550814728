#pragma once

// Where the signed-in session is kept between runs: one file readable only by its owner (0600)
// inside a folder only its owner can enter (0700), under the user's data folder. The file's
// text is never printed; errors name the path and the system's reason, never the content.
//
// A file that is not ours (another owner, not a regular file, a link, too large) is treated as
// no session and left in place for the user to look at; it is never deleted or overwritten
// through a link. The folder is checked by load() as by save(): one that is a link or not
// ours holds no session. A file of ours that group or others may read is tightened to 0600
// through its open descriptor before its text is trusted (not refused and removed: the user
// stays signed in). Temporaries an interrupted save left (they hold tokens too) are removed when
// the object is made and by remove(). Every member may run on any thread; calls on one file are
// serialised.
//
// Several holders (other objects on the same file, in this process or another) may share the
// file. Every write takes an exclusive lock on the folder itself (flock; no lock file is added
// to it) for the few system calls from its read to its rename or removal, so a conditional
// write never acts on a text that another holder replaced meanwhile. Readers take no lock:
// they see the old text or the new one whole.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::keychain {

class SessionFile {
 public:
  // The file `<folder>/<key>.json`; `key` names the stored item (one per backend project) and
  // must be a plain file name. Throws std::invalid_argument for an empty key or one holding a
  // slash or starting with a dot. Removes the file's stale temporaries from a folder of ours.
  SessionFile(std::filesystem::path folder, std::string key);

  // The folder the kit keeps sessions in: "<data folder>/vorn/keychain".
  static std::filesystem::path defaultFolder();

  const std::filesystem::path& path() const noexcept { return path_; }

  // The stored text, or nothing when no file is there or it is not one we can trust (see
  // above). Never throws.
  std::optional<std::string> load() const;

  // Replaces the stored text atomically (a reader sees the old text or the new, whole), creating
  // the folder with mode 0700 when it is missing and tightening it to 0700 when it is ours.
  // Throws platform::FileError on failure.
  void save(std::string_view text) const;

  // Removes the stored file when it is ours, and its stale temporaries; nothing there is no
  // failure. Throws platform::FileError when a file of ours cannot be removed.
  void remove() const;

  // What a conditional write is told of the stored text: nothing when no file of ours is there.
  using Holds = std::function<bool(const std::optional<std::string>& stored)>;

  // As save(), but only while `holds` accepts what is stored now, under the folder's lock;
  // gives whether it wrote. Throws platform::FileError when the write fails.
  bool saveIf(std::string_view text, const Holds& holds) const;

  // As remove(), but only while `holds` accepts the stored text, under the folder's lock;
  // gives whether it removed. Throws platform::FileError when a file of ours cannot be removed.
  bool removeIf(const Holds& holds) const;

 private:
  std::optional<std::string> read(int folder) const;
  bool removeLocked(int folder) const;

  std::filesystem::path folder_;
  std::filesystem::path path_;
  mutable std::mutex mutex_;
};

}  // namespace platform::keychain
