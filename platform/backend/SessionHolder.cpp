#include "platform/backend/SessionHolder.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/JsonError.h"
#include "platform/foundation/LockWait.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform::backend {
namespace {

using keychain::SessionFile;

void reportFailedWrite(const std::exception& error) {
  // The session stays in effect for this run; the next start finds the older file, or none when
  // a sign-in could not replace it.
  diagnostic(std::string("The sign-in session could not be kept: ") + error.what());
}

void reportLockWaitedOut(const SessionFile& file, std::chrono::milliseconds bound,
                         std::string_view outcome) {
  diagnostic("Another holder kept the folder of " + file.path().string() + " locked for " +
             std::to_string(bound.count()) + " ms: " + std::string(outcome));
}

// A pause between tries of the lock that the caller's cancellation does not cut short: a write
// that has begun runs to its end or its bound whatever happens to the task awaiting it.
Task<void> pauseUncancelled(boost::asio::steady_timer& timer, std::chrono::milliseconds length) {
  timer.expires_after(length);
  co_await timer.async_wait(boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(),
                                                                boost::asio::use_awaitable));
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
      if (change) {
        settlePending(*change);
        act(*change);
      }
      return change.has_value();
    }();
    if (done) co_return true;
    if (wait.over()) co_return false;
    auto pausing = pauseUncancelled(timer, wait.nextPause());
    co_await std::move(pausing);
  }
}

void SessionHolder::writeChoice(const SessionFile::Change& change,
                                const std::optional<AuthSession>& session) {
  if (!session) {
    change.remove();
    setKnown(std::nullopt);
    return;
  }
  try {
    change.save(session->encode());
    setKnown(session->refreshToken);
  } catch (const std::exception&) {
    // The older file must not outlive the sign-in: the next start would come up as its user.
    // A removal needs no space where the write found none.
    try {
      change.remove();
      setKnown(std::nullopt);
    } catch (const std::exception&) {
      // It stays; the write's failure is reported.
    }
    throw;
  }
}

Task<void> SessionHolder::replace(std::optional<AuthSession> session) {
  {
    std::lock_guard lock(mutex_);
    awaiting_.reset();
    pending_.reset();  // this choice is the latest
  }
  const auto write = [&](const SessionFile::Change& change) { writeChoice(change, session); };
  try {
    auto changing = withChange(session.has_value(), write);
    const bool written = co_await std::move(changing);
    if (written) co_return;
    reportLockWaitedOut(*file_, lockWait_,
                        session ? "the sign-in is written without the lock"
                                : "the sign-out removes the file without the lock");
    // Pending before the write, so that a write that fails now is tried again under the lock.
    const auto executor = co_await boost::asio::this_coro::executor;
    keepPending(session, executor);
    write(file_->unguardedChange(session.has_value()));
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
}

void SessionHolder::keepPending(std::optional<AuthSession> session, Executor executor) {
  {
    std::lock_guard lock(mutex_);
    pending_ = Choice{std::move(session)};
    if (std::exchange(settling_, true)) return;
  }
  spawnOn(std::move(executor), settleOnceLocked(weak_from_this()), "Session file");
}

void SessionHolder::settlePending(const SessionFile::Change& change) {
  std::optional<Choice> choice;
  {
    std::lock_guard lock(mutex_);
    choice = std::exchange(pending_, std::nullopt);
  }
  if (!choice) return;
  // The holder that kept the lock past the bound may have landed its change since (a stopped
  // process that went on); it began before the user's choice, so the choice goes in again.
  const auto stored = change.stored();
  const auto storedSession = sessionIn(stored);
  const bool holds = choice->session ? storedSession && storedSession->refreshToken ==
                                                            choice->session->refreshToken
                                     : !stored.has_value();
  if (holds) return;
  try {
    writeChoice(change, choice->session);
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
}

bool SessionHolder::triedToSettle() {
  bool forWrite = false;
  {
    std::lock_guard lock(mutex_);
    if (!pending_) {
      settling_ = false;
      return false;
    }
    forWrite = pending_->session.has_value();
  }
  try {
    if (const auto change = file_->tryChange(forWrite)) settlePending(*change);
  } catch (const std::exception& error) {
    // The folder cannot be made: the choice has no file to go to.
    reportFailedWrite(error);
    std::lock_guard lock(mutex_);
    pending_.reset();
  }
  std::lock_guard lock(mutex_);
  if (pending_) return true;
  settling_ = false;
  return false;
}

Task<void> SessionHolder::settleOnceLocked(std::weak_ptr<SessionHolder> weak) {
  // Only the pause schedule of a lock wait: this one lasts as long as the holder, since the
  // stalled holder may go on at any time.
  LockWait pauses(SessionHolder::lockWait);
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    {
      const auto self = weak.lock();
      if (!self || !self->triedToSettle()) co_return;
    }
    auto pausing = pauseUncancelled(timer, pauses.nextPause());
    co_await std::move(pausing);
  }
}

Task<void> SessionHolder::storeRefreshed(AuthSession refreshed, AuthSession spent,
                                         std::function<bool()> wanted) {
  {
    // A sign-in still to be written again goes in as refreshed: its own token is spent now.
    std::lock_guard lock(mutex_);
    if (pending_ && pending_->session && pending_->session->refreshToken == spent.refreshToken)
      pending_->session = refreshed;
  }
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

Task<SessionHolder::Settled> SessionHolder::settleUnderLock(AuthSession spent,
                                                            std::function<bool()> wanted) {
  Settled settled;
  const auto settle = [&](const std::optional<AuthSession>& stored) {
    if (takeSuccessor(stored, spent)) settled.successor = stored;
    settled.holdsSpent = stored && stored->refreshToken == spent.refreshToken;
  };
  try {
    auto changing = withChange(false, [&](const SessionFile::Change& change) {
      settle(sessionIn(change.stored()));
      if (!settled.holdsSpent || !wanted()) return;
      change.remove();
      setKnown(std::nullopt);
      settled.holdsSpent = false;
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
  // Under the lock, a winner still writing (a slow disk) has finished. With no successor there the
  // sign-in is over, and its session goes from the file; it stays only where the lock could not
  // be had, for whoever holds its successor.
  auto settling = settleUnderLock(spent, wanted);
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
