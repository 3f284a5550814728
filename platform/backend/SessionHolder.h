#pragma once

// The rules by which one holder of the session file (an auth client) shares it with the others:
// other clients on the same file, in this process or in another process of the app. The auth
// client asks these rules which stored session is current and when to write or remove the file;
// it keeps the requests and the events.
//
// - The server takes each refresh token once (or, with rotation, again only in a short reuse
//   interval; a token spent long ago ends the whole sign-in on every holder). So before a holder
//   spends its refresh token it reads the file: a session of the same user with another token,
//   which another holder stored, is taken without a request while it is valid, or is the one
//   refreshed; no holder presents a token it knows another holder has spent.
// - A sign-in or sign-out replaces or removes whatever is stored (the last one wins). A sign-in
//   whose session cannot be written (a full disk) removes the older file instead, so that the
//   next start is signed out rather than signed in as whoever was stored before.
// - A refresh stores its result only while the file holds the session whose token it spent, or
//   the session this holder last had there (loaded, written or taken): a write of a refreshed
//   session that failed (a full disk) leaves the file on that one, so the next refresh's write
//   goes over it instead of finding the file pinned to a spent token.
// - A refresh refused as spent (refresh_token_already_used) was most likely lost to another
//   holder, whose result is its to store: the file is read again for up to `rotationGrace`, then
//   once under the lock, and a session of the same user found there is taken, whenever it landed.
//   Otherwise the sign-in is over (with rotation a spent token is refused only outside its reuse
//   interval, and that refusal ends the whole sign-in), as it is for a refresh refused as ended
//   (unknown token, ended session): the holder forgets its session and removes the file while it
//   still holds the refused session. A winner whose answer lands after that finds no file and keeps
//   its session for this run only: it cannot tell that removal from a sign-out by another holder,
//   which it must not undo.
// - Every write waits for the folder's lock in short sleeps that give the thread back to the
//   executor, at most `lockWait`. Past it, a sign-in or sign-out is written without the lock (the
//   user's choice must reach the disk; a holder that keeps the lock that long is stopped or
//   stalled), and a refresh's write or removal is dropped (it could undo another holder's): one
//   diagnostic line says so each time. A choice written without the lock stays pending: the
//   stalled holder may still land its older change over it, so once the lock can be had (by this
//   holder's next change, or by a task that tries it in short pauses for as long as the holder
//   lives) the choice is written again if the file no longer holds it (a sign-in's session, or
//   this holder's refresh of it; for a sign-out, no file).
// - A sign-in's or sign-out's write is not cancelled with its caller: it runs to its end, or to
//   the bound, whatever happens to the task that awaits it.
//
// A failed write is printed as one diagnostic line (never with the text), and the session stays in
// effect for this run. Every member may run on any thread; the Tasks run on the caller's executor,
// and so does the task of a pending choice. Made by std::make_shared (that task holds it weakly).

#include "platform/backend/AuthSession.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/keychain/SessionFile.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::backend {

class SessionHolder : public std::enable_shared_from_this<SessionHolder> {
 public:
  // How long a refresh refused as spent reads the file again for the winner's result.
  static constexpr std::chrono::seconds rotationGrace{2};
  // How long a write waits for another holder's lock on the folder.
  static constexpr std::chrono::milliseconds lockWait = keychain::SessionFile::lockWait;

  // `expiryMargin`: a stored session whose access token expires within it (seconds) is no longer
  // valid to take as it is.
  SessionHolder(std::shared_ptr<keychain::SessionFile> file, std::shared_ptr<const Clock> clock,
                double expiryMargin, std::chrono::milliseconds lockWait = SessionHolder::lockWait);

  // The stored session at start; nothing for none or a garbled file (which stays).
  std::optional<AuthSession> load();

  // What to do before `held`'s refresh token is spent: take `take` without a request, or else
  // spend the token of `spend` (`held`, or another holder's newer session that is about to expire).
  struct Refresh {
    std::optional<AuthSession> take;
    AuthSession spend;
  };
  Refresh beforeRefresh(const AuthSession& held);

  // A sign-in (a session) or a sign-out (nothing): the file holds it, whatever it held. Returns
  // once it is written, or written without the lock past `lockWait`; a cancellation of the
  // caller does not cut it short. Never throws: a failure is printed.
  Task<void> replace(std::optional<AuthSession> session);

  // A refresh that spent `spent`'s token gave `refreshed`: stored under the rules above while
  // `wanted()` (asked under the lock) still says the result is this holder's session.
  Task<void> storeRefreshed(AuthSession refreshed, AuthSession spent, std::function<bool()> wanted);

  // A refresh of `spent` refused with an answer that ends it; `spentElsewhere` for
  // refresh_token_already_used. The session of the same user another holder stored, to be taken;
  // nothing when the holder is signed out, and then the file is removed while it holds `spent`
  // and `wanted()`.
  Task<std::optional<AuthSession>> afterRefusal(AuthSession spent, bool spentElsewhere,
                                                std::function<bool()> wanted);

  // Whether this holder forgot a session whose token another holder spent and waits for that
  // holder's result in the file.
  bool awaitsSuccessor() const;
  // That result, once stored: taken (the wait ends); nothing while the file still holds the spent
  // session, and the wait ends once it holds neither.
  std::optional<AuthSession> awaitedSuccessor();

 private:
  std::optional<AuthSession> sessionIn(const std::optional<std::string>& stored) const;
  // Whether `stored` is another holder's newer session of `spent`'s user; under mutex_.
  bool isSuccessor(const std::optional<AuthSession>& stored, const AuthSession& spent) const;
  // Runs `act` with a change of the file once its lock is had, after a pending choice is settled;
  // false when `lockWait` passed first. What `act` or the file throws passes through.
  Task<bool> withChange(bool forWrite,
                        std::function<void(const keychain::SessionFile::Change&)> act);
  // The user's choice written into `change`: a sign-in's session (the older file removed when it
  // cannot be written; the write's failure then passes through) or a sign-out's removal.
  void writeChoice(const keychain::SessionFile::Change& change,
                   const std::optional<AuthSession>& session);
  // A choice written without the lock, to be written again under it (see above).
  struct Choice {
    std::optional<AuthSession> session;
  };
  // Makes `session` the pending choice, and starts the task that settles it on `executor`
  // unless one is under way.
  void keepPending(std::optional<AuthSession> session, Executor executor);
  // Writes the pending choice into `change` (had under the lock) unless the file holds it.
  void settlePending(const keychain::SessionFile::Change& change);
  // One try of the lock for the pending choice; whether a choice is still pending afterwards.
  bool triedToSettle();
  // Tries the lock in short pauses until no choice is pending, or the holder is gone.
  static Task<void> settleOnceLocked(std::weak_ptr<SessionHolder> weak);
  void setKnown(std::optional<std::string> refreshToken);
  // Whether `stored` is a successor of `spent`; it is then the session this holder has there.
  bool takeSuccessor(const std::optional<AuthSession>& stored, const AuthSession& spent);
  // The successor another holder stored within rotationGrace, read without the lock.
  Task<std::optional<AuthSession>> successorWithinGrace(AuthSession spent);
  // What the file holds under its lock: a successor to take, or else whether it still holds the
  // spent session, which is removed while `wanted()`.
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
  // The user's latest choice while it is to be written again under the lock, and whether a task
  // waits for the lock to do so; guarded by mutex_.
  std::optional<Choice> pending_;
  bool settling_ = false;
};

}  // namespace platform::backend
