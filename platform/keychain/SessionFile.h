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
//
// A writer that cannot have the lock (another holder is stalled inside its change) can still
// write a text aside: into a file of its own beside the stored one, "<key>.json.aside-<random>",
// which no other writer's rename replaces, so nothing a stalled holder lands afterwards undoes
// it. Readers get the asides with the stored text; which text counts, and when an aside is moved
// into the file and removed, is for the holders to say. Asides follow the rules of the stored file
// (ours, 0600, never through a link) and go with its temporaries.

#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // A text written aside, with the name of its file in the folder.
  struct Aside {
    std::string name;
    std::string text;
  };
  // What is stored: the asides, read before the stored text, so that a reader racing a change
  // that moves an aside into the file and then removes it finds the text in one place or the
  // other; and the stored text, as load() reads it.
  struct Contents {
    std::vector<Aside> asides;
    std::optional<std::string> text;
  };
  // Never throws: what cannot be read or trusted is left out.
  Contents contents() const;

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
    // What is stored, asides included, as contents() reads it.
    Contents contents() const;
    // Replaces the stored text atomically, creating the file 0600. Throws platform::FileError on
    // failure (the old text then stays) and when the folder is missing or not ours.
    void save(std::string_view text) const;
    // Removes the stored file when it is ours, and the stale temporaries of it and its asides;
    // gives whether a file went. Throws platform::FileError when a file of ours cannot be removed.
    bool remove() const;
    // Writes `text` aside, into a new file of its own (0600). Throws platform::FileError on
    // failure (nothing is left then) and when the folder is missing or not ours.
    void saveAside(std::string_view text) const;
    // Removes the aside `name` (as contents() named it) when it is a file of ours; gives whether
    // it went. Throws platform::FileError when it cannot be removed.
    bool removeAside(const std::string& name) const;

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
  // A change without the lock, for what needs none: a text written aside, which no other
  // writer's rename replaces, or the removal of a file no holder writes any more. Never waits;
  // throws as tryChange does.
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
  // Whether `entryName` names an aside of this file, or the file itself.
  bool isAsideName(std::string_view entryName) const;
  bool ownsName(std::string_view entryName) const;
  // The asides in the folder open as `folder` (-1: none of ours).
  std::vector<Aside> asidesAt(int folder) const;
  // What is stored in the folder open as `folder` (-1: none of ours).
  Contents contentsAt(int folder) const;

  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::string name_;
  BeforeReplaceHook beforeReplace_;
  mutable std::mutex mutex_;
};

}  // namespace platform::keychain
