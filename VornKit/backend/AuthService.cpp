#include "VornKit/backend/AuthService.h"

#include "VornKit/model/VornError.h"
#include "platform/backend/AuthClient.h"
#include "platform/backend/AuthError.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Spawn.h"

namespace vorn {
namespace {

using platform::backend::AuthClient;
using platform::backend::AuthError;
using platform::backend::AuthSession;
using platform::backend::AuthStateChange;
using platform::backend::EmailOTPType;

const char* const noSessionMessage = "OTP 验证通过但未建立会话(verify 返回 user 而非 session)";

platform::Task<void> relay(std::shared_ptr<platform::backend::BackendClient> supabase,
                           platform::AsyncStream<AuthStateChange>::Continuation out) {
  if (auto auth = supabase->auth()) {
    auto events = auth->authStateChanges();
    auth.reset();
    for (;;) {
      auto pending = events.next();
      auto change = co_await std::move(pending);
      if (!change || !out.yield(std::move(*change))) break;
    }
  }
  out.finish();
}

// The auth client's valid session, or nothing on any failure but a cancellation.
platform::Task<std::optional<AuthSession>> validSession(std::shared_ptr<AuthClient> auth) {
  try {
    auto pending = auth->session();
    co_return co_await std::move(pending);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (...) {
    co_return std::nullopt;
  }
}

// The valid session for the calls that never throw: nothing on any failure, and for a caller
// cancelled while a refresh is under way the session in memory, which is all that is known then.
platform::Task<std::optional<AuthSession>> knownSession(std::shared_ptr<AuthClient> auth) {
  try {
    auto pending = validSession(auth);
    co_return co_await std::move(pending);
  } catch (const platform::CancellationError&) {
    co_return auth->currentSession();
  }
}

}  // namespace

std::shared_ptr<AuthClient> AuthService::authClient() const {
  auto auth = supabase->auth();
  if (!auth) throw AuthError::sessionMissing();
  return auth;
}

platform::Task<std::optional<AuthSession>> AuthService::sessionOrStored() const {
  auto auth = supabase->auth();
  if (!auth) co_return std::nullopt;
  auto pending = knownSession(auth);
  auto valid = co_await std::move(pending);
  co_return valid ? valid : auth->currentSession();
}

platform::Task<std::optional<platform::Uuid>> AuthService::currentUserId() const {
  auto pending = sessionOrStored();
  const auto session = co_await std::move(pending);
  if (!session) co_return std::nullopt;
  co_return session->user.id;
}

platform::Task<std::optional<std::string>> AuthService::currentEmail() const {
  auto pending = sessionOrStored();
  const auto session = co_await std::move(pending);
  if (!session) co_return std::nullopt;
  co_return session->user.email;
}

platform::Task<std::optional<AuthSession>> AuthService::currentSession() const {
  auto auth = supabase->auth();
  if (!auth) co_return std::nullopt;
  auto pending = knownSession(auth);
  co_return co_await std::move(pending);
}

platform::Task<void> AuthService::signInWithMagicLink(std::string email,
                                                      std::optional<std::string> redirectTo) const {
  auto auth = authClient();
  auto pending = auth->signInWithOTP(std::move(email), std::move(redirectTo), true, std::nullopt);
  co_await std::move(pending);
}

platform::Task<platform::Uuid> AuthService::handleCallback(std::string url) const {
  auto auth = authClient();
  auto pending = auth->sessionFromURL(std::move(url));
  const auto session = co_await std::move(pending);
  co_return session.user.id;
}

platform::Task<platform::Uuid> AuthService::verifyEmailOTP(std::string email,
                                                           std::string token) const {
  try {
    auto first = verifyOTPAttempt(email, token, EmailOTPType::magiclink);
    co_return co_await std::move(first);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (...) {
    // Whatever the magic-link attempt gave, the sign-up attempt decides.
  }
  auto second = verifyOTPAttempt(std::move(email), std::move(token), EmailOTPType::signup);
  co_return co_await std::move(second);
}

platform::Task<platform::Uuid> AuthService::verifyOTPAttempt(std::string email, std::string token,
                                                             EmailOTPType type) const {
  auto auth = authClient();
  auto pending =
      auth->verifyOTP(std::move(email), std::move(token), type, std::nullopt, std::nullopt);
  const auto answer = co_await std::move(pending);
  if (answer.session) co_return answer.session->user.id;
  auto reading = validSession(auth);
  const auto current = co_await std::move(reading);
  if (!current || current->user.id != answer.user.id)
    throw VornError::invalidState(noSessionMessage);
  co_return answer.user.id;
}

platform::Task<void> AuthService::signOut() const {
  auto auth = authClient();
  auto pending = auth->signOut(platform::backend::SignOutScope::global);
  co_await std::move(pending);
}

platform::AsyncStream<AuthStateChange> AuthService::authStateChanges() const {
  auto [stream, continuation] = platform::AsyncStream<AuthStateChange>::make();
  const auto handle = platform::spawnDetached(relay(supabase, continuation), "Auth event relay");
  continuation.onTermination([handle] { handle.cancel(); });
  return std::move(stream);
}

}  // namespace vorn
