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
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::backend {

// Whose session, in a failure's message (never its tokens).
void PrintTo(const AuthSession& session, std::ostream* out) {
  *out << "the session of " << session.user.email.value_or("(no e-mail)");
}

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

  // A holder of the session file on a file object of its own, as another process has one, whose
  // writes wait at most `lockWait` for the lock.
  std::shared_ptr<SessionHolder> holderOf(
      std::chrono::milliseconds lockWait = SessionHolder::lockWait) const {
    auto file = std::make_shared<keychain::SessionFile>(storage->path().parent_path(),
                                                        "sb-test-auth-token");
    return std::make_shared<SessionHolder>(file, clock, AuthClient::expiryMargin, lockWait);
  }

  // What the next start finds.
  std::optional<AuthSession> stored() const { return holderOf()->load(); }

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
    EXPECT_TRUE(runUntil([&] { return keepsNoSession() && !client->currentSession(); }, 1000ms));
    ASSERT_TRUE(runUntil([&] { return signOut.done && refresh.done; }, 15'000ms));
    EXPECT_FALSE(signOut.failure) << describeFailure(signOut.failure);
    if (!c.endsWithTheRefreshedToken) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, AuthClient::signOutTokenWait);
    }

    // The held refresh has answered by now: nothing came back.
    EXPECT_TRUE(keepsNoSession());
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
         EXPECT_EQ(stored(), std::nullopt) << "the next start comes up signed in";
         stalled.reset();
         ASSERT_TRUE(runUntil([&] { return signOut.done.load(); }));
         EXPECT_TRUE(keepsNoSession());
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
         EXPECT_TRUE(keepsNoSession()) << "the tokens outlive sign-out";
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

// Waits until `done()` while the main actor stands still: what a holder left on the main actor
// gets no turn meanwhile.
void waitWithoutMainActor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + platform::testing::defaultTimeout;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(done()) << "still pending";
}

// Runs `task` on the pool to its end while the main actor stands still.
void runWithoutMainActor(Task<void> task) {
  Outcome outcome;
  spawnDetached(recordInto(nullptr, std::move(task), outcome));
  waitWithoutMainActor([&] { return outcome.done.load(); });
  EXPECT_FALSE(outcome.failure) << describeFailure(outcome.failure);
}

// Runs `program` with `arguments` and gives how long it took to exit after it printed `line`,
// or nothing when it printed no such line or failed.
std::optional<std::chrono::steady_clock::duration> exitAfterLine(const std::string& program,
                                                                 std::vector<std::string> arguments,
                                                                 const std::string& line) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool started =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::optional<std::chrono::steady_clock::time_point> printed;
  std::string output;
  char buffer[256];
  for (ssize_t got; started && (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
    if (!printed && output.find(line + "\n") != std::string::npos)
      printed = std::chrono::steady_clock::now();
  }
  ::close(ends[0]);
  int status = 0;
  if (!started || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || !printed)
    return std::nullopt;
  return std::chrono::steady_clock::now() - *printed;
}

// Three holders on one file, one of them stalled inside its change past the lock's bound (a
// stopped process, a frozen container, an fsync that hangs on network storage): the user signs in
// as second@ in holder A meanwhile, which must go on without the lock, and then signs out or in
// as third@ in C, or another holder refreshes second@'s session. Whatever the stalled holder
// lands late and whatever order the others get the lock in, the next start finds the user's
// newest choice; neither the app's exit, a cancelled sign-out nor a start waits for the lock.
TEST_F(AuthClientSessionFileTest, TheNextStartFindsTheNewestChoiceWhateverAStalledHolderDoes) {
  const auto folder = storage->path().parent_path();
  const auto first = sessionOf(auth.issueSession(email), email);
  const auto second = sessionOf(auth.issueSession("second@example.com"), "second@example.com");
  const auto third = sessionOf(auth.issueSession("third@example.com"), "third@example.com");
  const auto always = [] { return true; };
  constexpr auto shortBound = 100ms;
  struct Stall {
    std::optional<FolderLock> lock;
    // The stalled holder goes on: it lands the older change it began before the user chose, and
    // lets go of the lock.
    void goOn(const std::filesystem::path& path, const std::optional<AuthSession>& older) {
      if (older)
        writeFileAtomically(
            path, older->encode(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      lock.reset();
    }
  };
  // First@ is signed in and another holder stalls inside its change; A signs in as second@
  // meanwhile.
  const auto stallAndSignInAsSecond = [&] {
    run(holderOf()->replace(first));
    const auto a = holderOf(shortBound);
    EXPECT_EQ(a->load(), first);
    Stall stall{FolderLock::tryLock(folder)};
    EXPECT_TRUE(stall.lock->held());
    run(a->replace(second));
    return std::make_pair(a, std::move(stall));
  };
  // What A left behind gets its turn, and the next start finds `newest`.
  const auto nextStartFinds = [&](const std::optional<AuthSession>& newest) {
    platform::testing::runFor(200ms);
    EXPECT_EQ(stored(), newest);
  };
  enum class When { afterTheStall, waitingForTheLock, pastItsBoundToo };
  const auto newerChoice = [&](When when, std::optional<AuthSession> choice) {
    return [&, when, choice] {
      auto [a, stall] = stallAndSignInAsSecond();
      const auto c = holderOf(when == When::pastItsBoundToo ? shortBound : SessionHolder::lockWait);
      switch (when) {
        case When::afterTheStall:
          stall.goOn(storage->path(), first);
          runWithoutMainActor(c->replace(choice));
          break;
        case When::waitingForTheLock: {
          platform::testing::FolderOpens attempts(folder);
          Outcome waited;
          spawnDetached(recordInto(c, c->replace(choice), waited));
          ASSERT_TRUE(attempts.await(4)) << "C did not wait for the lock";
          stall.goOn(storage->path(), first);
          waitWithoutMainActor([&] { return waited.done.load(); });
          break;
        }
        case When::pastItsBoundToo:
          runWithoutMainActor(c->replace(choice));
          stall.goOn(storage->path(), first);
          waitWithoutMainActor([&] { return stored() == choice; });
          break;
      }
      nextStartFinds(choice);
    };
  };
  const std::vector<Case> cases = {
      {"a sign-out after the stall", false, newerChoice(When::afterTheStall, std::nullopt)},
      {"a sign-in as third@ after the stall", false, newerChoice(When::afterTheStall, third)},
      {"a sign-out that waited for the lock", false,
       newerChoice(When::waitingForTheLock, std::nullopt)},
      {"a sign-in as third@ that waited for the lock", false,
       newerChoice(When::waitingForTheLock, third)},
      {"a sign-out past its bound too", false, newerChoice(When::pastItsBoundToo, std::nullopt)},
      {"a sign-in as third@ past its bound too", false, newerChoice(When::pastItsBoundToo, third)},
      {"a refresh of the chosen session that another holder stored", false,
       [&] {
         auto [a, stall] = stallAndSignInAsSecond();
         stall.goOn(storage->path(), std::nullopt);
         const auto d = holderOf();
         EXPECT_EQ(d->load(), second);
         const auto refreshed =
             sessionOf(auth.issueSession("second@example.com"), "second@example.com");
         runWithoutMainActor(d->storeRefreshed(refreshed, second, always));
         nextStartFinds(refreshed);
       }},
      {"the app quits while another holder stays stopped", false,
       [&] {
         run(holderOf()->replace(first));
         Stall stall{FolderLock::tryLock(folder)};
         ASSERT_TRUE(stall.lock->held());
         const auto exit = exitAfterLine(VORN_SESSION_CHILD,
                                         {folder.string(), "sb-test-auth-token", second.encode(),
                                          std::to_string(shortBound.count())},
                                         "signed in");
         ASSERT_TRUE(exit) << "the app did not sign in and exit cleanly";
         EXPECT_LT(*exit, SessionHolder::lockWait / 2) << "the exit waited for the stalled holder";
         stall.goOn(storage->path(), first);
         EXPECT_EQ(stored(), second);
       }},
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
