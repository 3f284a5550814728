// The auth client and the session file it shares with other holders (other clients on the same
// file, as a second process of the app has), and sign-out while a refresh is away.

#include "platform/backend/AuthClient.h"

#include "platform/backend/AuthTestFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/TableQuery.h"
#include "platform/concurrency/Spawn.h"
#include "platform/http/HttpClient.h"
#include "testing/LoopbackBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <type_traits>

namespace platform::backend {
namespace {

using namespace std::chrono_literals;
using platform::testing::LoopbackFault;
using platform::testing::runUntil;
using testing::AuthTestFixture;
using testing::email;

// What a task started on the pool gave; read only once `done` is set.
struct Outcome {
  std::optional<AuthSession> session;
  std::exception_ptr failure;
  std::atomic<bool> done = false;
};

// Runs `work` to its end and records how it ended in `outcome`, the session it gave included;
// `owner`, whose member `work` runs, is kept alive until then.
template <class T>
Task<void> recordInto([[maybe_unused]] std::shared_ptr<const void> owner, Task<T> work,
                      Outcome& outcome) {
  try {
    if constexpr (std::is_same_v<T, AuthSession>) {
      outcome.session = co_await std::move(work);
    } else {
      co_await std::move(work);
    }
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  outcome.done = true;
}

Task<void> readWordsInto(std::shared_ptr<BackendClient> backend, Outcome& outcome) {
  return recordInto(backend, backend->from("words").select("*").executeDiscardingBody(), outcome);
}

Task<void> sessionInto(std::shared_ptr<AuthClient> client, Outcome& outcome) {
  return recordInto(client, client->session(), outcome);
}

Task<void> signOutInto(std::shared_ptr<AuthClient> client, Outcome& outcome) {
  return recordInto(client, client->signOut(), outcome);
}

class AuthClientSessionFileTest : public AuthTestFixture {
 protected:
  // Another holder of the session file: a backend client of its own with an auth client on its
  // own object for the same file, as another process of the app has.
  struct Holder {
    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<AuthClient> client;
  };
  Holder anotherHolder() {
    auto backend = BackendClient::create(
        server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
        http::HttpClient::create());
    auto file = std::make_shared<keychain::SessionFile>(storage->path().parent_path(),
                                                        "sb-test-auth-token");
    auto client = AuthClient::install(backend, {file, AuthFlowType::implicit, true, false, clock});
    return {backend, client};
  }

  std::optional<AuthSession> stored() const {
    const auto text = storage->load();
    if (!text) return std::nullopt;
    return AuthSession::decode(*text, clock->now());
  }

  // Sends a refresh of `session` past the client, as another holder would: its token is spent.
  AuthSession refreshElsewhere(const AuthSession& session) {
    BackendRequest refresh;
    refresh.method = "POST";
    refresh.service = "auth/v1";
    refresh.path = {"token"};
    refresh.query = {{"grant_type", "refresh_token"}};
    refresh.body = R"({"refresh_token":")" + session.refreshToken + R"("})";
    refresh.authorization = BackendAuthorization::publishableKey;
    return AuthSession::decode(run(backend->performChecked(refresh)).body, clock->now());
  }

  AuthSession sessionOf(const platform::testing::LoopbackAuth::IssuedSession& issued,
                        std::string address) const {
    return {issued.accessToken,  "bearer",
            issued.expiresIn,    Date::fromUnixTime(static_cast<double>(issued.expiresAt)),
            issued.refreshToken, {*Uuid::parse(issued.userId), std::move(address)}};
  }
};

TEST_F(AuthClientSessionFileTest, TwoHoldersRefreshingAtOnceBothStaySignedInOnTheWinnersSession) {
  const auto first = signIn();
  const auto other = anotherHolder();
  ASSERT_EQ(other.client->currentSession(), first);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    clock->advance(3590);
    Outcome here;
    Outcome there;
    spawnDetached(readWordsInto(backend, here));
    spawnDetached(readWordsInto(other.backend, there));
    ASSERT_TRUE(runUntil([&] { return here.done && there.done; }, 10'000ms));
    // Each request went out with a token the server accepts, so neither fell back or failed.
    ASSERT_FALSE(here.failure) << describeFailure(here.failure);
    ASSERT_FALSE(there.failure) << describeFailure(there.failure);
    const auto kept = client->currentSession();
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->refreshToken, first.refreshToken);
    EXPECT_EQ(other.client->currentSession(), kept);
    EXPECT_EQ(stored(), kept);
    EXPECT_EQ(auth.liveSessionCount(), 1u);
  }
  // The next start finds the session and uses it as it is.
  const auto next = anotherHolder();
  EXPECT_EQ(next.client->currentSession(), client->currentSession());
  Outcome again;
  spawnDetached(readWordsInto(next.backend, again));
  ASSERT_TRUE(runUntil([&] { return again.done.load(); }));
  EXPECT_FALSE(again.failure) << describeFailure(again.failure);
}

TEST_F(AuthClientSessionFileTest,
       ARefusedRefreshRemovesTheStoredSessionOnlyWhileItHoldsTheFailedOne) {
  const auto otherUser = sessionOf(auth.issueSession("other@example.com"), "other@example.com");
  enum class Stored { successor, otherUser, nothing, failed };
  struct Case {
    std::string name;
    Stored stored;
    bool signedIn;  // with the successor
  };
  const std::vector<Case> cases = {
      {"another holder refreshed", Stored::successor, true},
      {"another user signed in meanwhile", Stored::otherUser, false},
      {"signed out elsewhere", Stored::nothing, false},
      {"ended on the server, still stored", Stored::failed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto failing = signIn();
    clock->advance(3590);
    std::optional<AuthSession> kept;
    switch (c.stored) {
      case Stored::successor:
        kept = refreshElsewhere(failing);
        storage->save(kept->encode());
        break;
      case Stored::otherUser:
        refreshElsewhere(failing);
        storage->save(otherUser.encode());
        kept = otherUser;
        break;
      case Stored::nothing:
        refreshElsewhere(failing);
        storage->remove();
        break;
      case Stored::failed: endSessionsElsewhere(failing.accessToken); break;
    }
    Outcome outcome;
    spawnDetached(sessionInto(client, outcome));
    ASSERT_TRUE(runUntil([&] { return outcome.done.load(); }));
    if (c.signedIn) {
      ASSERT_FALSE(outcome.failure) << describeFailure(outcome.failure);
      EXPECT_EQ(outcome.session, kept);
      EXPECT_EQ(client->currentSession(), kept);
    } else {
      ASSERT_TRUE(outcome.failure);
      EXPECT_THROW(std::rethrow_exception(outcome.failure), BackendError);
      EXPECT_EQ(client->currentSession(), std::nullopt);
    }
    EXPECT_EQ(stored(), kept);
  }
}

TEST_F(AuthClientSessionFileTest,
       SignOutWhileARefreshIsHeldSignsOutAtOnceAndTheRefreshKeepsNothing) {
  struct Case {
    std::string name;
    std::chrono::milliseconds hold;
    bool endsWithTheRefreshedToken;
  };
  const std::vector<Case> cases = {
      {"the refresh answers while sign-out waits for it", 1000ms, true},
      {"the refresh outlasts sign-out's wait", AuthClient::signOutTokenWait + 1000ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signedIn = signIn();
    clock->advance(3590);
    server.failNext(LoopbackFault::delayed(c.hold), 1,
                    [](const auto& request) { return request.path == "/auth/v1/token"; });
    Outcome refresh;
    spawnDetached(sessionInto(client, refresh));
    ASSERT_TRUE(runUntil([&] { return requestsTo("/auth/v1/token") == 1; }));

    Outcome signOut;
    const auto start = std::chrono::steady_clock::now();
    spawnDetached(signOutInto(client, signOut));
    EXPECT_TRUE(runUntil(
        [&] { return !std::filesystem::exists(storage->path()) && !client->currentSession(); },
        1000ms));
    ASSERT_TRUE(runUntil([&] { return signOut.done && refresh.done; }, 15'000ms));
    EXPECT_FALSE(signOut.failure) << describeFailure(signOut.failure);
    if (!c.endsWithTheRefreshedToken) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, AuthClient::signOutTokenWait);
    }

    // The held refresh has answered by now: nothing came back.
    EXPECT_FALSE(std::filesystem::exists(storage->path()));
    EXPECT_EQ(client->currentSession(), std::nullopt);
    EXPECT_EQ(anotherHolder().client->currentSession(), std::nullopt);
    const auto logout = server.requests().back();
    ASSERT_EQ(logout.path, "/auth/v1/logout");
    const auto& endedWith =
        c.endsWithTheRefreshedToken && refresh.session ? *refresh.session : signedIn;
    EXPECT_EQ(logout.header("Authorization"), "Bearer " + endedWith.accessToken);
    EXPECT_EQ(auth.liveSessionCount(), 0u);
    server.clearRequests();
  }
}

}  // namespace
}  // namespace platform::backend
