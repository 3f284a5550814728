#include "platform/backend/SessionHolder.h"

#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/JsonError.h"
#include "platform/foundation/LockWait.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform::backend {
namespace {

using keychain::SessionFile;

void reportFailedWrite(const std::exception& error) {
  // The session stays in effect for this run; the next start finds the older file.
  diagnostic(std::string("The sign-in session could not be kept: ") + error.what());
}

void reportLockWaitedOut(const SessionFile& file, std::chrono::milliseconds bound,
                         std::string_view outcome) {
  diagnostic("Another holder kept the folder of " + file.path().string() + " locked for " +
             std::to_string(bound.count()) + " ms: " + std::string(outcome));
}

}  // namespace

SessionHolder::SessionHolder(std::shared_ptr<keychain::SessionFile> file,
                             std::shared_ptr<const Clock> clock, double expiryMargin,
                             std::chrono::milliseconds lockWait)
    : file_(std::move(file)),
      clock_(std::move(clock)),
      expiryMargin_(expiryMargin),
      lockWait_(lockWait) {}

std::optional<AuthSession> SessionHolder::sessionIn(
    const std::optional<std::string>& stored) const {
  if (!stored) return std::nullopt;
  try {
    return AuthSession::decode(*stored, clock_->now());
  } catch (const json::DecodingError&) {
    // A garbled file is no session; it stays where it is for the user to look at, and is
    // replaced only by the next sign-in.
    return std::nullopt;
  }
}

bool SessionHolder::isSuccessor(const std::optional<AuthSession>& stored,
                                const AuthSession& spent) const {
  return stored && stored->user.id == spent.user.id && stored->refreshToken != spent.refreshToken &&
         stored->refreshToken != known_;
}

void SessionHolder::setKnown(std::optional<std::string> refreshToken) {
  std::lock_guard lock(mutex_);
  known_ = std::move(refreshToken);
}

std::optional<AuthSession> SessionHolder::load() {
  const auto text = file_->load();
  auto stored = sessionIn(text);
  if (text && !stored) diagnostic("The stored sign-in session could not be read; signed out.");
  setKnown(stored ? std::optional(stored->refreshToken) : std::nullopt);
  return stored;
}

SessionHolder::Refresh SessionHolder::beforeRefresh(const AuthSession& held) {
  const auto stored = sessionIn(file_->load());
  std::lock_guard lock(mutex_);
  if (!isSuccessor(stored, held)) return {std::nullopt, held};
  known_ = stored->refreshToken;
  if (stored->expiresWithin(expiryMargin_, clock_->now())) return {std::nullopt, *stored};
  return {stored, *stored};
}

Task<bool> SessionHolder::withChange(bool forWrite,
                                     std::function<void(const SessionFile::Change&)> act) {
  LockWait wait(lockWait_);
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    // The change holds a mutex: it lives only in this synchronous step, never across a wait.
    const bool done = [&] {
      const auto change = file_->tryChange(forWrite);
      if (change) act(*change);
      return change.has_value();
    }();
    if (done) co_return true;
    if (wait.over()) co_return false;
    timer.expires_after(wait.nextPause());
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

Task<void> SessionHolder::replace(std::optional<AuthSession> session) {
  {
    std::lock_guard lock(mutex_);
    awaiting_.reset();
  }
  const auto write = [&](const SessionFile::Change& change) {
    if (session) {
      change.save(session->encode());
      setKnown(session->refreshToken);
    } else {
      change.remove();
      setKnown(std::nullopt);
    }
  };
  try {
    auto changing = withChange(session.has_value(), write);
    const bool written = co_await std::move(changing);
    if (written) co_return;
    reportLockWaitedOut(*file_, lockWait_,
                        session ? "the sign-in is written without the lock"
                                : "the sign-out removes the file without the lock");
    write(file_->unguardedChange(session.has_value()));
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
}

Task<void> SessionHolder::storeRefreshed(AuthSession refreshed, AuthSession spent,
                                         std::function<bool()> wanted) {
  try {
    auto changing = withChange(true, [&](const SessionFile::Change& change) {
      if (!wanted()) return;
      const auto stored = sessionIn(change.stored());
      {
        std::lock_guard lock(mutex_);
        if (!stored ||
            (stored->refreshToken != spent.refreshToken && stored->refreshToken != known_))
          return;
        // Ours: should the write below fail, the file still holds this one.
        known_ = stored->refreshToken;
      }
      change.save(refreshed.encode());
      setKnown(refreshed.refreshToken);
    });
    const bool had = co_await std::move(changing);
    if (!had)
      reportLockWaitedOut(*file_, lockWait_, "the refreshed session is kept for this run only");
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
}

Task<std::optional<AuthSession>> SessionHolder::successorWithinGrace(AuthSession spent) {
  constexpr auto pollInterval = std::chrono::milliseconds(25);
  const auto deadline = std::chrono::steady_clock::now() + rotationGrace;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    const auto stored = sessionIn(file_->load());
    if (takeSuccessor(stored, spent)) co_return stored;
    // Nothing more to wait for once the file holds no session or another one.
    if (!stored || stored->refreshToken != spent.refreshToken ||
        std::chrono::steady_clock::now() >= deadline)
      co_return std::nullopt;
    timer.expires_after(pollInterval);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

bool SessionHolder::takeSuccessor(const std::optional<AuthSession>& stored,
                                  const AuthSession& spent) {
  std::lock_guard lock(mutex_);
  if (!isSuccessor(stored, spent)) return false;
  known_ = stored->refreshToken;
  return true;
}

Task<SessionHolder::Settled> SessionHolder::settleUnderLock(AuthSession spent, bool removeSpent,
                                                            std::function<bool()> wanted) {
  Settled settled;
  const auto settle = [&](const std::optional<AuthSession>& stored) {
    if (takeSuccessor(stored, spent)) settled.successor = stored;
    settled.holdsSpent = stored && stored->refreshToken == spent.refreshToken;
  };
  try {
    auto changing = withChange(false, [&](const SessionFile::Change& change) {
      settle(sessionIn(change.stored()));
      if (settled.holdsSpent && removeSpent && wanted() && change.remove()) setKnown(std::nullopt);
    });
    const bool had = co_await std::move(changing);
    if (!had) {
      reportLockWaitedOut(*file_, lockWait_, "the refused session is forgotten here, left there");
      settle(sessionIn(file_->load()));
    }
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
  co_return settled;
}

Task<std::optional<AuthSession>> SessionHolder::afterRefusal(AuthSession spent, bool spentElsewhere,
                                                             std::function<bool()> wanted) {
  if (spentElsewhere) {
    // The winner stores its result a moment after the server has answered both of us.
    auto reading = successorWithinGrace(spent);
    auto successor = co_await std::move(reading);
    if (successor) co_return successor;
  }
  // Under the lock, a winner still writing (a slow disk) has finished. A session ended on the
  // server goes from the file; a spent one is left for whoever holds its successor.
  auto settling = settleUnderLock(spent, !spentElsewhere, wanted);
  const Settled settled = co_await std::move(settling);
  if (settled.successor) co_return settled.successor;
  if (spentElsewhere && settled.holdsSpent && wanted()) {
    std::lock_guard lock(mutex_);
    awaiting_ = spent;
  }
  co_return std::nullopt;
}

bool SessionHolder::awaitsSuccessor() const {
  std::lock_guard lock(mutex_);
  return awaiting_.has_value();
}

std::optional<AuthSession> SessionHolder::awaitedSuccessor() {
  if (!awaitsSuccessor()) return std::nullopt;
  const auto stored = sessionIn(file_->load());
  std::lock_guard lock(mutex_);
  if (!awaiting_) return std::nullopt;
  if (isSuccessor(stored, *awaiting_)) {
    awaiting_.reset();
    known_ = stored->refreshToken;
    return stored;
  }
  if (!stored || stored->refreshToken != awaiting_->refreshToken) awaiting_.reset();
  return std::nullopt;
}

}  // namespace platform::backend
