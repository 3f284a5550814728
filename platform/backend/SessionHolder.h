#pragma once

// The rules by which one holder of the session file (an auth client) shares it with the others:
// other clients on the same file, in this process or in another process of the app. The auth
// client asks these rules which stored session is current and when to write the file; it keeps
// the requests and the events.
//
// One rule orders what is stored: a choice of the user, a sign-in (its session) or a sign-out
// (none), counts from when it was made, and what the file holds is replaced only by something
// newer: a choice by a newer choice, a session by its own refresh. So the newest choice is what
// the next start finds, whoever made it, whatever order the holders get the lock in, and whatever
// a holder stalled inside its change (a stopped process, an fsync that hangs) lands late.
// - A choice's moment is the clock's when it reaches the holder, raised past every moment stored
//   then: a choice made after one it can see is newer even with the clock set back. Only choices
//   that cannot see each other (one is still on its way into the file) are ordered by their clocks
//   alone. A sign-out is stored as its moment, with no tokens; a file stored before moments were
//   kept holds the oldest choice of all.
// - A choice that finds the lock taken goes at once into a file of its own beside the file, which
//   no other holder's rename replaces. Every read takes the newest of the file and what lies
//   beside it, and every change under the lock first moves that newest in and removes the rest:
//   nothing stays pending, and the choice waits up to `lockWait` only to move itself in.
// - A choice that cannot be written (a full disk) removes the stored session instead (a removal
//   needs no space): the next start is signed out, never signed in as the user before.
// - A refresh keeps its sign-in's moment, and stores its result only while the file holds the
//   session whose token it spent or the one this holder last had there (loaded, chosen or taken:
//   after a failed write of its own, the next refresh goes over it); a later choice holds neither.
// - The server takes each refresh token once (or, with rotation, again only in a short reuse
//   interval; a token spent long ago ends the whole sign-in on every holder). So before a holder
//   spends its refresh token it reads the file: a session of the same user with another token,
//   which another holder stored, is taken without a request while it is valid, or is the one
//   refreshed; no holder presents a token it knows another holder has spent.
// - A refresh refused as spent (refresh_token_already_used) was most likely lost to another
//   holder, whose result is its to store: the file is read again for up to `rotationGrace`, then
//   once under the lock, and a session of the same user found there is taken, whenever it landed.
//   Otherwise the sign-in is over (a token refused as spent outside its reuse interval ends it),
//   as it is for a refresh refused as ended (unknown token, ended session): the holder forgets
//   its session, and where the file still holds it, the sign-in's end (its moment, no session)
//   takes its place. A winner whose answer lands after that keeps its session for this run only.
// - A refresh's change is dropped once `lockWait` has passed (it could undo another holder's),
//   with one diagnostic line. A sign-in's or sign-out's change is not cancelled with its caller:
//   it runs to its end, or to the bound, whatever happens to the task that awaits it.
//
// A failed write is printed as one diagnostic line (never with the text), and the session stays in
// effect for this run. Every member may run on any thread; the Tasks run on the caller's executor.

#include "platform/backend/AuthSession.h"
#include "platform/backend/StoredChoice.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/keychain/SessionFile.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::backend {

class SessionHolder {
 public:
  // How long a refresh refused as spent reads the file again for the winner's result.
  static constexpr std::chrono::seconds rotationGrace{2};
  // How long a change waits for another holder's lock on the folder.
  static constexpr std::chrono::milliseconds lockWait = keychain::SessionFile::lockWait;

  // `expiryMargin`: a stored session whose access token expires within it (seconds) is no longer
  // valid to take as it is. `clock` gives the expiry's now and a choice's moment.
  SessionHolder(std::shared_ptr<keychain::SessionFile> file, std::shared_ptr<const Clock> clock,
                double expiryMargin, std::chrono::milliseconds lockWait = SessionHolder::lockWait);

  // The stored session at start; nothing for none or a garbled file (which stays until the next
  // choice).
  std::optional<AuthSession> load();

  // What to do before `held`'s refresh token is spent: take `take` without a request, or else
  // spend the token of `spend` (`held`, or another holder's newer session that is about to expire).
  struct Refresh {
    std::optional<AuthSession> take;
    AuthSession spend;
  };
  Refresh beforeRefresh(const AuthSession& held);

  // A sign-in (a session) or a sign-out (nothing), made now: stored under the rule above. Returns
  // once it is in the file, or beside it past `lockWait`; a cancellation of the caller does not
  // cut it short. Never throws: a failure is printed.
  Task<void> replace(std::optional<AuthSession> session);

  // A refresh that spent `spent`'s token gave `refreshed`: stored under the rules above while
  // `wanted()` (asked under the lock) still says the result is this holder's session.
  Task<void> storeRefreshed(AuthSession refreshed, AuthSession spent, std::function<bool()> wanted);

  // A refresh of `spent` refused with an answer that ends it; `spentElsewhere` for
  // refresh_token_already_used. The session of the same user another holder stored, to be taken;
  // nothing when the holder is signed out, and then the sign-in's end takes the place of `spent`
  // in the file while it holds `spent` and `wanted()`.
  Task<std::optional<AuthSession>> afterRefusal(AuthSession spent, bool spentElsewhere,
                                                std::function<bool()> wanted);

  // Whether this holder forgot a session whose token another holder spent and waits for that
  // holder's result in the file.
  bool awaitsSuccessor() const;
  // That result, once stored: taken (the wait ends); nothing while the file still holds the spent
  // session, and the wait ends once it holds neither.
  std::optional<AuthSession> awaitedSuccessor();

 private:
  // The newest choice the file and the texts beside it hold (none stored: no session, older than
  // any choice); the aside it is in when one is newer than the file's own text; whether the
  // file's own text cannot be read (it counts as no session, older than any choice).
  struct Newest {
    StoredChoice choice;
    std::optional<std::size_t> aside;
    bool unreadable = false;
  };
  Newest newestOf(const keychain::SessionFile::Contents& contents) const;
  // The newest choice stored, read without the lock.
  StoredChoice read() const;
  // Under the lock: moves the newest choice into the file and removes the texts beside it, which
  // it supersedes; gives that choice.
  StoredChoice moveNewestIn(const keychain::SessionFile::Change& change) const;

  // What a change does with the file once the newest choice is in it (`stored`).
  using Act =
      std::function<void(const keychain::SessionFile::Change& change, const StoredChoice& stored)>;
  // One try of the lock: `act` runs when it is had. What `act` or the file throws passes through.
  bool changeNow(bool forWrite, const Act& act);
  // Tries until the lock is had, at most `lockWait`; false when it passed first.
  Task<bool> withChange(bool forWrite, Act act);

  Task<void> choose(std::optional<AuthSession> session);
  // Stores `choice` in `change`; where that fails the stored session is removed, and the write's
  // failure passes through.
  void writeChoice(const keychain::SessionFile::Change& change, const StoredChoice& choice);

  // Whether `stored` is another holder's newer session of `spent`'s user; under mutex_.
  bool isSuccessor(const std::optional<AuthSession>& stored, const AuthSession& spent) const;
  void setKnown(std::optional<std::string> refreshToken);
  // Whether `stored` is a successor of `spent`; it is then the session this holder has there.
  bool takeSuccessor(const std::optional<AuthSession>& stored, const AuthSession& spent);
  // The successor another holder stored within rotationGrace, read without the lock.
  Task<std::optional<AuthSession>> successorWithinGrace(AuthSession spent);
  // What the file holds under its lock: a successor to take, or else whether it still holds the
  // spent session, whose sign-in's end takes its place while `wanted()`.
  struct Settled {
    std::optional<AuthSession> successor;
    bool holdsSpent = false;
  };
  Task<Settled> settleUnderLock(AuthSession spent, std::function<bool()> wanted);

  const std::shared_ptr<keychain::SessionFile> file_;
  const std::shared_ptr<const Clock> clock_;
  const double expiryMargin_;
  const std::chrono::milliseconds lockWait_;
  mutable std::mutex mutex_;
  // The refresh token of the session this holder last had in the file; guarded by mutex_.
  std::optional<std::string> known_;
  // The session whose successor is awaited (see awaitsSuccessor); guarded by mutex_.
  std::optional<AuthSession> awaiting_;
};

}  // namespace platform::backend
