#include "platform/backend/SessionHolder.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/JsonError.h"
#include "platform/foundation/LockWait.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace platform::backend {
namespace {

using keychain::SessionFile;

void reportFailedWrite(const std::exception& error) {
  // The session stays in effect for this run; the next start finds what the file holds.
  diagnostic(std::string("The sign-in session could not be kept: ") + error.what());
}

void reportLockWaitedOut(const SessionFile& file, std::chrono::milliseconds bound,
                         std::string_view outcome) {
  diagnostic("Another holder kept the folder of " + file.path().string() + " locked for " +
             std::to_string(bound.count()) + " ms: " + std::string(outcome));
}

// A stored text as a choice; nothing for a garbled one.
std::optional<StoredChoice> choiceIn(const std::string& text, Date now) {
  try {
    return StoredChoice::decode(text, now);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

SessionHolder::SessionHolder(std::shared_ptr<keychain::SessionFile> file,
                             std::shared_ptr<const Clock> clock, double expiryMargin,
                             std::chrono::milliseconds lockWait)
    : file_(std::move(file)),
      clock_(std::move(clock)),
      expiryMargin_(expiryMargin),
      lockWait_(lockWait) {}

SessionHolder::Newest SessionHolder::newestOf(const SessionFile::Contents& contents) const {
  const auto now = clock_->now();
  Newest newest;
  if (contents.text) {
    auto stored = choiceIn(*contents.text, now);
    // A garbled file is no session; it stays where it is for the user to look at, and is
    // replaced only by the next choice.
    newest.unreadable = !stored;
    if (stored) newest.choice = std::move(*stored);
  }
  for (std::size_t index = 0; index < contents.asides.size(); ++index) {
    auto aside = choiceIn(contents.asides[index].text, now);
    if (!aside || !aside->newerThan(newest.choice)) continue;
    newest.choice = std::move(*aside);
    newest.aside = index;
  }
  return newest;
}

StoredChoice SessionHolder::read() const { return newestOf(file_->contents()).choice; }

StoredChoice SessionHolder::moveNewestIn(const SessionFile::Change& change) const {
  const auto contents = change.contents();
  auto newest = newestOf(contents);
  try {
    if (newest.aside) change.save(contents.asides[*newest.aside].text);
    // Each of them is that newest choice, in the file now, or older than it.
    for (const auto& aside : contents.asides) change.removeAside(aside.name);
  } catch (const std::exception& error) {
    // What stays beside the file is read as before and moved in by a later change.
    reportFailedWrite(error);
  }
  return std::move(newest.choice);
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
  auto newest = newestOf(file_->contents());
  if (newest.unreadable && !newest.aside)
    diagnostic("The stored sign-in session could not be read; signed out.");
  auto& stored = newest.choice.session;
  setKnown(stored ? std::optional(stored->refreshToken) : std::nullopt);
  return std::move(stored);
}

SessionHolder::Refresh SessionHolder::beforeRefresh(const AuthSession& held) {
  const auto stored = read().session;
  std::lock_guard lock(mutex_);
  if (!isSuccessor(stored, held)) return {std::nullopt, held};
  known_ = stored->refreshToken;
  if (stored->expiresWithin(expiryMargin_, clock_->now())) return {std::nullopt, *stored};
  return {stored, *stored};
}

bool SessionHolder::changeNow(bool forWrite, const Act& act) {
  // The change holds a mutex: it lives only in this synchronous step, never across a wait.
  const auto change = file_->tryChange(forWrite);
  if (!change) return false;
  act(*change, moveNewestIn(*change));
  return true;
}

Task<bool> SessionHolder::withChange(bool forWrite, Act act) {
  LockWait wait(lockWait_);
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  for (;;) {
    if (changeNow(forWrite, act)) co_return true;
    if (wait.over()) co_return false;
    timer.expires_after(wait.nextPause());
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
}

void SessionHolder::writeChoice(const SessionFile::Change& change, const StoredChoice& choice) {
  try {
    change.save(choice.encode());
  } catch (const std::exception&) {
    // The older session must not outlive the choice: the next start would come up as its user.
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
  return uncancelled(choose(std::move(session)));
}

Task<void> SessionHolder::choose(std::optional<AuthSession> session) {
  const StoredChoice choice{std::max(StoredChoice::momentOf(clock_->now()), read().madeAt + 1),
                            std::move(session)};
  {
    std::lock_guard lock(mutex_);
    awaiting_.reset();
    known_ = choice.session ? std::optional(choice.session->refreshToken) : std::nullopt;
  }
  const Act write = [&](const SessionFile::Change& change, const StoredChoice& stored) {
    if (choice.newerThan(stored)) writeChoice(change, choice);
  };
  try {
    if (changeNow(true, write)) co_return;
    try {
      file_->unguardedChange(true).saveAside(choice.encode());
    } catch (const std::exception& error) {
      // Still written under the lock if it comes within the bound.
      reportFailedWrite(error);
    }
    auto changing = withChange(true, write);
    const bool had = co_await std::move(changing);
    if (!had)
      reportLockWaitedOut(*file_, lockWait_,
                          choice.session
                              ? "the sign-in waits beside the file for the next change"
                              : "the sign-out waits beside the file for the next change");
  } catch (const std::exception& error) {
    reportFailedWrite(error);
  }
}

Task<void> SessionHolder::storeRefreshed(AuthSession refreshed, AuthSession spent,
                                         std::function<bool()> wanted) {
  try {
    auto changing =
        withChange(true, [&](const SessionFile::Change& change, const StoredChoice& stored) {
          if (!wanted() || !stored.session) return;
          {
            std::lock_guard lock(mutex_);
            const auto& token = stored.session->refreshToken;
            if (token != spent.refreshToken && token != known_) return;
            // Ours: should the write below fail, the file still holds this one.
            known_ = token;
          }
          change.save(StoredChoice{stored.madeAt, refreshed}.encode());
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
    const auto stored = read().session;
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
    auto changing =
        withChange(false, [&](const SessionFile::Change& change, const StoredChoice& stored) {
          settle(stored.session);
          if (!settled.holdsSpent || !wanted()) return;
          // In the sign-in's place, with its stamp: no older choice still on its way takes it.
          writeChoice(change, StoredChoice{stored.madeAt, std::nullopt});
          setKnown(std::nullopt);
          settled.holdsSpent = false;
        });
    const bool had = co_await std::move(changing);
    if (!had) {
      reportLockWaitedOut(*file_, lockWait_, "the refused session is forgotten here, left there");
      settle(read().session);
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
  const auto stored = read().session;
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
