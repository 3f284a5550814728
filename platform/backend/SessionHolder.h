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
// - A sign-in or sign-out replaces or removes whatever is stored (the last one wins).
// - A refresh stores its result only while the file holds the session whose token it spent, or
//   the session this holder last had there (loaded, written or taken): a write of a refreshed
//   session that failed (a full disk) leaves the file on that one, so the next refresh's write
//   goes over it instead of finding the file pinned to a spent token.
// - A refresh refused as spent (refresh_token_already_used) was most likely lost to another
//   holder, whose result is its to store: the file is read again for up to `rotationGrace`, then
//   once under the lock, and a session of the same user found there is taken, whenever it landed.
//   Otherwise the holder forgets its session in memory only and leaves the file to the winner; its
//   next request takes what the winner stores. A refresh refused as ended (unknown token, ended
//   session) removes the file only while it still holds the refused session.
// - Every write waits for the folder's lock in short sleeps that give the thread back to the
//   executor, at most `lockWait`. Past it, a sign-in or sign-out is written without the lock (the
//   user's choice must reach the disk; a holder that keeps the lock that long is stopped or
//   stalled), and a refresh's write or removal is dropped (it could undo another holder's): one
//   diagnostic line says so each time.
//
// A failed write is printed as one diagnostic line (never with the text), and the session stays in
// effect for this run. Every member may run on any thread; the Tasks run on the caller's executor.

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

class SessionHolder {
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

  // A sign-in (a session) or a sign-out (nothing): the file holds it, whatever it held.
  Task<void> replace(std::optional<AuthSession> session);

  // A refresh that spent `spent`'s token gave `refreshed`: stored under the rules above while
  // `wanted()` (asked under the lock) still says the result is this holder's session.
  Task<void> storeRefreshed(AuthSession refreshed, AuthSession spent, std::function<bool()> wanted);

  // A refresh of `spent` refused with an answer that ends it; `spentElsewhere` for
  // refresh_token_already_used. The session of the same user another holder stored, to be taken;
  // nothing when the holder is signed out, and then the file is left or removed as the rules say
  // (removed only while `wanted()`).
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
  // Runs `act` with a change of the file once its lock is had; false when `lockWait` passed
  // first. What `act` or the file throws passes through.
  Task<bool> withChange(bool forWrite,
                        std::function<void(const keychain::SessionFile::Change&)> act);
  void setKnown(std::optional<std::string> refreshToken);
  // Whether `stored` is a successor of `spent`; it is then the session this holder has there.
  bool takeSuccessor(const std::optional<AuthSession>& stored, const AuthSession& spent);
  // The successor another holder stored within rotationGrace, read without the lock.
  Task<std::optional<AuthSession>> successorWithinGrace(AuthSession spent);
  // What the file holds under its lock: a successor to take, or the spent session (removed
  // then when `removeSpent` and `wanted()`).
  struct Settled {
    std::optional<AuthSession> successor;
    bool holdsSpent = false;
  };
  Task<Settled> settleUnderLock(AuthSession spent, bool removeSpent, std::function<bool()> wanted);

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
