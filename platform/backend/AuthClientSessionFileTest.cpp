// The auth client and the session file it shares with other holders (other clients on the same
// file, as a second process of the app has), and sign-out while a refresh is away.

#include "platform/backend/AuthClient.h"

#include "platform/backend/AuthError.h"
#include "platform/backend/AuthTestFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/TableQuery.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"
#include "platform/http/HttpClient.h"
#include "testing/FolderOpens.h"
#include "testing/LoopbackBackend.h"
#include "testing/ScopedDataHome.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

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
  Holder anotherHolder(BeforeReplaceHook beforeReplace = {}, http::HttpClientOptions http = {}) {
    auto backend = BackendClient::create(
        server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
        http::HttpClient::create(http));
    auto file = std::make_shared<keychain::SessionFile>(
        storage->path().parent_path(), "sb-test-auth-token", std::move(beforeReplace));
    auto client = AuthClient::install(backend, {file, AuthFlowType::implicit, true, false, clock});
    return {backend, client};
  }

  // One fault as a user met it, played against a server whose refresh tokens rotate as the real
  // one's do, or are taken once each where `singleUse`.
  struct Case {
    std::string name;
    bool singleUse;
    std::function<void()> play;
  };
  void playAll(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auth.setSingleUseRefreshTokens(c.singleUse);
      c.play();
    }
  }

  std::optional<AuthSession> stored() const {
    const auto text = storage->load();
    if (!text) return std::nullopt;
    return AuthSession::decode(*text, clock->now());
  }

  // The lock is busy while another holder writes; the caller that `start` starts goes meanwhile
  // (its screen closed), and gets its cancellation once the lock is free.
  void cancelWhileLocked(const std::function<TaskHandle(Outcome&)>& start) {
    auto busy = std::make_optional(FolderLock::tryLock(storage->path().parent_path()));
    ASSERT_TRUE(busy->held());
    platform::testing::FolderOpens attempts(storage->path().parent_path());
    Outcome outcome;
    const auto caller = start(outcome);
    ASSERT_TRUE(attempts.await(2)) << "the write did not wait for the lock";
    caller.cancel();
    runUntil([&] { return outcome.done.load(); }, 250ms);
    busy.reset();
    ASSERT_TRUE(runUntil([&] { return outcome.done.load(); }));
    ASSERT_TRUE(outcome.failure) << "the cancelled caller got a result";
    EXPECT_THROW(std::rethrow_exception(outcome.failure), CancellationError);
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
  auth.setSingleUseRefreshTokens(true);  // the loser is refused, and takes the winner's session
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
  auth.setSingleUseRefreshTokens(true);  // a token spent elsewhere is refused at once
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

// Two holders on one file, each fault as a user met it. The server rotates refresh tokens as the
// real one does, or takes each once where a case needs the strict form.
TEST_F(AuthClientSessionFileTest, NoHolderSignsOutWronglySpendsASpentTokenOrWaitsOnTheLock) {
  const auto folder = storage->path().parent_path();
  const auto holdLock = [&] {
    auto held = std::make_optional(FolderLock::tryLock(folder));
    EXPECT_TRUE(held->held());
    return held;
  };
  const std::vector<Case> cases = {
      {"the winner holds the lock past the grace", true,
       [&] {
         const auto spent = signIn();
         clock->advance(3590);
         const auto successor = refreshElsewhere(spent);
         auto winnersWrite = holdLock();
         Outcome loser;
         spawnDetached(sessionInto(client, loser));
         platform::testing::runFor(AuthClient::rotationGrace + 500ms);
         writeFileAtomically(
             storage->path(), successor.encode(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         winnersWrite.reset();
         ASSERT_TRUE(runUntil([&] { return loser.done.load(); }));
         EXPECT_FALSE(loser.failure) << describeFailure(loser.failure);
         EXPECT_EQ(client->currentSession(), successor);
         EXPECT_EQ(stored(), successor);
       }},
      {"a failed write, then later refreshes", false,
       [&] {
         const auto first = signIn();
         std::atomic<bool> diskFull = true;
         const auto other = anotherHolder([&](const std::filesystem::path&) {
           if (diskFull.exchange(false))
             throw FileError("cannot write: full",
                             std::make_error_code(std::errc::no_space_on_device));
         });
         for (int refresh = 0; refresh < 3; ++refresh) {
           clock->advance(3590);
           run(other.client->session());
           if (refresh == 0) {
             EXPECT_EQ(stored(), first);
           }
         }
         EXPECT_EQ(stored(), other.client->currentSession());
         EXPECT_EQ(anotherHolder().client->currentSession(), other.client->currentSession());
       }},
      {"a holder idle while the other refreshed twice", false,
       [&] {
         signIn();
         const auto idle = anotherHolder();
         for (int refresh = 0; refresh < 2; ++refresh) {
           clock->advance(3590);
           run(client->session());
         }
         const auto refreshes = requestsTo("/auth/v1/token");
         const auto taken = run(idle.client->session());
         EXPECT_EQ(taken, client->currentSession());
         EXPECT_EQ(requestsTo("/auth/v1/token"), refreshes) << "a spent token went out";
         clock->advance(3590);
         EXPECT_NO_THROW(run(client->session())) << "the sign-in was revoked";
       }},
      {"the winner's answer arrives after the loser's grace", true,
       [&] {
         signIn();
         const auto loser = anotherHolder();
         clock->advance(3590);
         auth.delayRefreshAnswers(3000ms);
         const auto refreshes = requestsTo("/auth/v1/token");
         Outcome winner;
         Outcome lost;
         spawnDetached(sessionInto(client, winner));
         ASSERT_TRUE(runUntil([&] { return requestsTo("/auth/v1/token") == refreshes + 1; }));
         spawnDetached(sessionInto(loser.client, lost));
         ASSERT_TRUE(runUntil([&] { return winner.done && lost.done; }, 15'000ms));
         ASSERT_FALSE(winner.failure) << describeFailure(winner.failure);
         // To the loser the sign-in is over, and its file goes. The winner cannot tell that
         // removal from a sign-out by another holder, so it keeps its session for this run only.
         EXPECT_EQ(client->currentSession(), winner.session);
         EXPECT_EQ(stored(), std::nullopt);
         EXPECT_EQ(run(loser.client->accessToken()), std::nullopt);
         EXPECT_EQ(anotherHolder().client->currentSession(), std::nullopt);
         clock->advance(3590);
         EXPECT_NO_THROW(run(client->session()));
         EXPECT_EQ(stored(), std::nullopt);
       }},
      {"sign-out while another holder keeps the lock", false,
       [&] {
         signIn();
         auto stalled = holdLock();
         platform::testing::FolderOpens attempts(folder);
         Outcome signOut;
         spawnDetached(signOutInto(client, signOut));
         EXPECT_TRUE(runUntil([&] { return !client->currentSession(); }, 1000ms));
         EXPECT_TRUE(attempts.await(2)) << "the removal did not wait for the lock";
         Outcome request;
         spawnDetached(sessionInto(client, request));
         ASSERT_TRUE(runUntil([&] { return request.done.load(); }, 1000ms))
             << "a request waits behind the sign-out";
         EXPECT_THROW(std::rethrow_exception(request.failure), AuthError);
         EXPECT_TRUE(std::filesystem::exists(storage->path()));
         stalled.reset();
         ASSERT_TRUE(runUntil([&] { return signOut.done.load(); }));
         EXPECT_FALSE(std::filesystem::exists(storage->path()));
       }},
      {"the folder is replaced while sign-out waits for its lock", false,
       [&] {
         signIn();
         // A restore tool's copy, put in the folder's place in one step.
         const std::filesystem::path restored = folder.string() + ".restored";
         std::filesystem::create_directory(restored);
         std::filesystem::permissions(restored, std::filesystem::perms::owner_all);
         std::filesystem::copy_file(storage->path(), restored / storage->path().filename());
         auto held = holdLock();
         platform::testing::FolderOpens attempts(folder);
         Outcome signOut;
         spawnDetached(signOutInto(client, signOut));
         ASSERT_TRUE(attempts.await(2));
         ASSERT_EQ(
             ::renameat2(AT_FDCWD, restored.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE), 0);
         held.reset();
         ASSERT_TRUE(runUntil([&] { return signOut.done.load(); }));
         EXPECT_FALSE(std::filesystem::exists(storage->path())) << "the tokens outlive sign-out";
         std::filesystem::remove_all(restored);
       }},
  };
  playAll(cases);
}

// The faults a user met with two holders on one file: a sign-in whose caller goes while it waits
// for the lock, a sign-in that cannot be written, a sign-in that the server ended, and a refresh
// that outlasts the wait its callers used to have.
TEST_F(AuthClientSessionFileTest,
       SignInAndSignOutReachTheFileAnEndedSignInLeavesNoneAndNoTokenIsSentTwice) {
  const auto folder = storage->path().parent_path();
  const std::string secondUser = "second@example.com";
  const std::vector<Case> cases = {
      {"a sign-in whose caller is cancelled while it waits for the lock", false,
       [&] {
         signIn();
         const auto other = anotherHolder();
         run(other.client->signInWithOTP(secondUser));
         cancelWhileLocked([&](Outcome& outcome) {
           return spawnDetached(recordInto(
               other.client,
               other.client->verifyOTP(secondUser, auth.codeSentTo(secondUser).value_or(""),
                                       codeKind(secondUser)),
               outcome));
         });
         ASSERT_TRUE(stored());
         EXPECT_EQ(stored(), other.client->currentSession());
         EXPECT_EQ(stored()->user.email, secondUser);
       }},
      {"a sign-in whose session cannot be written", false,
       [&] {
         signIn();
         const auto full = anotherHolder([](const std::filesystem::path&) {
           throw FileError("cannot write: full",
                           std::make_error_code(std::errc::no_space_on_device));
         });
         DiagnosticCapture lines;
         const auto second = signIn(full.client, secondUser);
         EXPECT_EQ(full.client->currentSession(), second) << "in effect for this run";
         EXPECT_EQ(stored(), std::nullopt) << "the next start comes up as the user before";
         EXPECT_EQ(anotherHolder().client->currentSession(), std::nullopt);
         EXPECT_EQ(lines.lines().size(), 1u);
       }},
      {"a sign-in the server ended: its token spent, and no successor stored", true,
       [&] {
         const auto spent = signIn();
         clock->advance(3590);
         refreshElsewhere(spent);  // by a holder that never stored its result
         EXPECT_THROW(run(client->session()), BackendError);
         EXPECT_EQ(client->currentSession(), std::nullopt);
         EXPECT_EQ(stored(), std::nullopt) << "every start would present the spent token again";
       }},
      {"a refresh that stores after the wait its callers used to have", false,
       [&] {
         signIn();
         const auto other = anotherHolder({}, {.totalTimeout = 1000ms});
         clock->advance(3590);
         const auto refreshes = requestsTo("/auth/v1/token");
         // Another holder keeps the lock while it writes, stalled for 8.5 s.
         auto stalled = std::make_optional(FolderLock::tryLock(folder));
         ASSERT_TRUE(stalled->held());
         Outcome first;
         Outcome second;
         spawnDetached(sessionInto(other.client, first));
         // That wait was the request's limit, the grace and 5 s.
         platform::testing::runFor(1000ms + AuthClient::rotationGrace + 5000ms + 500ms);
         spawnDetached(sessionInto(other.client, second));
         platform::testing::runFor(200ms);
         stalled.reset();
         ASSERT_TRUE(runUntil([&] { return first.done && second.done; }));
         ASSERT_FALSE(first.failure) << describeFailure(first.failure);
         ASSERT_FALSE(second.failure) << describeFailure(second.failure);
         EXPECT_EQ(requestsTo("/auth/v1/token"), refreshes + 1) << "the token went out twice";
         EXPECT_EQ(second.session, first.session);
         EXPECT_EQ(stored(), first.session);
       }},
  };
  playAll(cases);
}

// Another holder keeps the session folder locked past every bound (a stopped process, a frozen
// container): neither a sign-out whose caller goes meanwhile nor a start leaves its work undone or
// waits for it.
TEST_F(AuthClientSessionFileTest, TheNextStartFindsTheNewestChoiceWhateverAStalledHolderDoes) {
  const auto first = sessionOf(auth.issueSession(email), email);
  const std::vector<Case> cases = {
      {"a global sign-out whose caller is cancelled while it waits for the lock", false,
       [&] {
         const auto signedIn = signIn();
         const auto logouts = requestsTo("/auth/v1/logout");
         cancelWhileLocked(
             [&](Outcome& outcome) { return spawnDetached(signOutInto(client, outcome)); });
         EXPECT_EQ(client->currentSession(), std::nullopt);
         EXPECT_EQ(stored(), std::nullopt);
         ASSERT_TRUE(runUntil([&] { return requestsTo("/auth/v1/logout") == logouts + 1; }))
             << "the other devices stay signed in";
         EXPECT_EQ(server.requests().back().header("Authorization"),
                   "Bearer " + signedIn.accessToken);
       }},
      {"a start while another process keeps the session folder locked", false,
       [&] {
         platform::testing::TemporaryDirectory home;
         const platform::testing::ScopedDataHome dataHome(home.path());
         const auto defaultFolder = keychain::SessionFile::defaultFolder();
         std::filesystem::create_directories(defaultFolder);
         std::filesystem::permissions(defaultFolder, std::filesystem::perms::owner_all);
         // The session of the older key, which every start removes.
         const auto unbound = defaultFolder / "sb-127-auth-token.json";
         writeFileAtomically(
             unbound, first.encode(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         const auto held = FolderLock::tryLock(defaultFolder);
         ASSERT_TRUE(held.held());
         const auto start = std::chrono::steady_clock::now();
         AuthClient::install(BackendClient::create(
             server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
             http::HttpClient::create()));
         EXPECT_LT(std::chrono::steady_clock::now() - start, SessionHolder::lockWait / 2)
             << "the start waited for the lock";
         EXPECT_FALSE(std::filesystem::exists(unbound)) << "the older key's session stays";
       }},
  };
  playAll(cases);
}

}  // namespace
}  // namespace platform::backend
