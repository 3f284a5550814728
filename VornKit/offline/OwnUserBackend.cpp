#include "VornKit/offline/OwnUserBackend.h"

#include "VornKit/model/VornError.h"
#include "platform/backend/AuthClient.h"
#include "platform/backend/AuthError.h"

#include <optional>
#include <string>

namespace vorn {
namespace {

using platform::backend::AuthError;
using platform::backend::AuthSession;
using platform::backend::BackendClient;
using Refusals = std::shared_ptr<std::atomic<std::uint64_t>>;

// The token of `shared`'s valid session while it is `userId`'s; refused otherwise. The session
// and its token are taken together, so the token sent is always the user's own; the stored
// session is looked at first, so that no one else's session is refreshed for it.
platform::Task<std::optional<std::string>> ownUsersToken(std::shared_ptr<BackendClient> shared,
                                                         platform::Uuid userId, Refusals refusals) {
  std::optional<AuthSession> session;
  const auto auth = shared->auth();
  const auto stored = auth ? auth->currentSession() : std::nullopt;
  if (stored && stored->user.id == userId) {
    try {
      auto pending = auth->session();
      session = co_await std::move(pending);
    } catch (const AuthError& error) {
      if (error.kind() != AuthError::Kind::sessionMissing) throw;
    }
  }
  if (!session || session->user.id != userId) {
    ++*refusals;
    throw VornError::notAuthenticated();
  }
  co_return session->accessToken;
}

std::shared_ptr<BackendClient> pinnedTo(const VornSupabaseClient& facade, platform::Uuid userId,
                                        const Refusals& refusals) {
  const auto& shared = facade.supabase;
  auto pinned = BackendClient::create(shared->baseURL(), shared->publishableKey(), shared->http());
  pinned->setAccessTokenSource(
      [shared, userId, refusals] { return ownUsersToken(shared, userId, refusals); });
  return pinned;
}

}  // namespace

OwnUserBackend::OwnUserBackend(const VornSupabaseClient& facade, platform::Uuid userId)
    : refusals_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      pinned_(pinnedTo(facade, userId, refusals_)),
      words(pinned_),
      progress(pinned_),
      reviews(pinned_),
      settings(pinned_) {}

}  // namespace vorn
