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
// the object is made and by every removal. Every member may run on any thread; calls on one
// object are serialised.
//
// Several holders (other objects on the same file, in this process or another) may share the
// file. Every write takes an exclusive lock on the folder itself (platform::FolderLock; no lock
// file is added to it) for the few system calls from its read to its rename or removal, so a
// conditional write never acts on a text that another holder replaced meanwhile. The write acts
// on the folder it locked, through that folder's descriptor: a folder moved away meanwhile (a
// restore or sync tool put another in its place) is neither read, written nor emptied. Readers
// take no lock: they see the old text or the new one whole. Nothing here blocks in flock: a
// Change is had at once or not at all, and the blocking members wait in short sleeps, at most
// `lockWait`. Where the file system has no folder locks, writes go on unguarded (said once in
// the log).

#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::keychain {

class SessionFile {
 public:
  // How long save(), remove(), saveIf() and removeIf() wait for another holder's lock before
  // they throw.
  static constexpr std::chrono::seconds lockWait{10};

  // The file `<folder>/<key>.json`; `key` names the stored item (one per backend project) and
  // must be a plain file name. Throws std::invalid_argument for an empty key or one holding a
  // slash or starting with a dot. Removes the file's stale temporaries from a folder of ours.
  // `beforeReplace` is called as writeFileAtomically calls it, with the temporary that is about
  // to take the file's place; whatever it throws fails that write. Tests use it to fail writes.
  SessionFile(std::filesystem::path folder, std::string key, BeforeReplaceHook beforeReplace = {});

  // The folder the kit keeps sessions in: "<data folder>/vorn/keychain".
  static std::filesystem::path defaultFolder();

  const std::filesystem::path& path() const noexcept { return path_; }

  // The stored text, or nothing when no file is there or it is not one we can trust (see
  // above). Never throws.
  std::optional<std::string> load() const;

  // One change of the file, from its read to its write, under the folder's lock (unless
  // unguarded), on the folder that lock is on. Holds the object's own mutex too: keep it for a
  // few file operations, on one thread, and await nothing while it lives.
  class Change {
   public:
    Change(Change&&) noexcept = default;
    // Whether other holders' writes are shut out: false where the file system has no folder
    // locks and for an unguarded change.
    bool guarded() const { return lock_.held(); }
    // What is stored, as load() reads it.
    std::optional<std::string> stored() const;
    // Replaces the stored text atomically, creating the file 0600. Throws platform::FileError on
    // failure (the old text then stays) and when the folder is missing or not ours.
    void save(std::string_view text) const;
    // Removes the stored file when it is ours, and its stale temporaries; gives whether a file
    // went. Throws platform::FileError when a file of ours cannot be removed.
    bool remove() const;

   private:
    friend class SessionFile;
    Change(const SessionFile& file, std::unique_lock<std::mutex> serial, FolderLock lock);
    int folder() const;

    const SessionFile* file_;
    std::unique_lock<std::mutex> serial_;
    FolderLock lock_;
  };

  // A change when the folder's lock can be had now; nothing while another holder keeps it (it
  // never waits). `forWrite` first creates the folder (0700) when it is missing and tightens it
  // to 0700 when it is ours; throws platform::FileError when that fails.
  std::optional<Change> tryChange(bool forWrite) const;
  // A change without the lock, for a write that must go on while another holder keeps the lock
  // past every bound (a stopped process). Throws as tryChange does.
  Change unguardedChange(bool forWrite) const;

  // Replaces the stored text atomically (a reader sees the old text or the new, whole), creating
  // the folder with mode 0700 when it is missing and tightening it to 0700 when it is ours.
  // Throws platform::FileError on failure, also when another holder keeps the lock past
  // `lockWait`.
  void save(std::string_view text) const;

  // Removes the stored file when it is ours, and its stale temporaries; nothing there is no
  // failure. Throws platform::FileError when a file of ours cannot be removed, also when another
  // holder keeps the lock past `lockWait`.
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
  Change change(bool forWrite) const;  // waits up to lockWait, then throws

  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::string name_;
  BeforeReplaceHook beforeReplace_;
  mutable std::mutex mutex_;
};

}  // namespace platform::keychain
