#include "platform/backend/AuthClient.h"

#include "platform/backend/AuthError.h"
#include "platform/backend/AuthTestFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/TableQuery.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/http/HttpError.h"
#include "testing/LoopbackBackend.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace platform::backend {
namespace {

using platform::testing::LoopbackFault;
using platform::testing::runUntil;
using testing::AuthTestFixture;
using testing::email;

class AuthClientTest : public AuthTestFixture {
 protected:
  Task<void> readWords() { return backend->from("words").select("*").executeDiscardingBody(); }

  std::string failureOf(Task<void> task) {
    try {
      run(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    ADD_FAILURE() << "no failure after " << server.requests().back().path;
    return {};
  }

  const std::string key{platform::testing::LoopbackBackend::publishableKey};
};

TEST_F(AuthClientTest, SignsInWithACodeOfTheRightKindAndSendsTheUsersToken) {
  run(readWords());
  run(client->signInWithOTP(email, "vorn://auth-callback"));
  const auto otp = server.requests().back();
  EXPECT_EQ(otp.path, "/auth/v1/otp");
  EXPECT_EQ(otp.queryValue("redirect_to"), "vorn://auth-callback");
  EXPECT_EQ(otp.body, R"({"email":"learner@example.com","create_user":true})");
  EXPECT_EQ(otp.header("Authorization"), "Bearer " + key);
  ASSERT_EQ(auth.codeKindSentTo(email), "signup");
  const auto code = *auth.codeSentTo(email);

  // A new user's code is a sign-up code: as a magic-link code it is refused.
  try {
    run(client->verifyOTP(email, code, EmailOTPType::magiclink));
    ADD_FAILURE() << "accepted as a magic-link code";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.status(), 403);
    EXPECT_EQ(error.code(), "otp_expired");
  }
  EXPECT_EQ(client->currentSession(), std::nullopt);

  const auto answer = run(client->verifyOTP(email, code, EmailOTPType::signup));
  ASSERT_TRUE(answer.session);
  EXPECT_EQ(answer.user.id.lowercaseString(), auth.userId(email));
  EXPECT_EQ(answer.user.email, email);
  EXPECT_EQ(client->currentSession(), answer.session);
  EXPECT_EQ(server.requests().back().body,
            R"({"email":"learner@example.com","token":")" + code + R"(","type":"signup"})");

  run(readWords());
  EXPECT_EQ(tableBearers(),
            (std::vector<std::string>{"Bearer " + key, "Bearer " + answer.session->accessToken}));

  // Kept for the next start, owner-only.
  struct stat info {};
  ASSERT_EQ(::stat(storage->path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto again = AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
  EXPECT_EQ(again->currentSession(), answer.session);
}

TEST_F(AuthClientTest, ConcurrentCallersNearExpiryShareOneRefresh) {
  const auto first = signIn();
  clock->advance(3600 - 10);
  std::vector<std::optional<AuthSession>> results(5);
  // Counted after each result is written, so the test reads only results handed over.
  std::atomic<std::size_t> finished = 0;
  for (auto& result : results) {
    spawnDetached([](std::shared_ptr<AuthClient> client, std::optional<AuthSession>& result,
                     std::atomic<std::size_t>& finished) -> Task<void> {
      result = co_await client->session();
      ++finished;
    }(client, result, finished));
  }
  ASSERT_TRUE(runUntil([&] { return finished == results.size(); }));
  EXPECT_EQ(requestsTo("/auth/v1/token"), 1u);
  for (const auto& result : results) EXPECT_EQ(result, results.front());
  EXPECT_NE(results.front()->accessToken, first.accessToken);
  EXPECT_EQ(client->currentSession(), results.front());

  // A token still well inside its lifetime is used as it is.
  run(readWords());
  EXPECT_EQ(requestsTo("/auth/v1/token"), 1u);
  EXPECT_EQ(tableBearers().back(), "Bearer " + results.front()->accessToken);
}

TEST_F(AuthClientTest, ASignInWhileARefreshIsAwayIsNotOverwrittenByIt) {
  signIn();
  clock->advance(3590);
  server.failNext(LoopbackFault::delayed(std::chrono::milliseconds(300)), 1,
                  [](const auto& request) { return request.path == "/auth/v1/token"; });
  std::atomic<bool> refreshed = false;
  spawnDetached([](std::shared_ptr<AuthClient> client, std::atomic<bool>& done) -> Task<void> {
    co_await client->session();
    done = true;
  }(client, refreshed));
  ASSERT_TRUE(runUntil([&] { return requestsTo("/auth/v1/token") == 1; }));
  const auto fresh = signIn();
  ASSERT_TRUE(runUntil([&] { return refreshed.load(); }));
  EXPECT_EQ(client->currentSession(), fresh);
}

TEST_F(AuthClientTest, ACancelledCallerDoesNotFailTheOthersWaitingOnItsRefresh) {
  const auto first = signIn();
  clock->advance(3590);
  server.failNext(LoopbackFault::delayed(std::chrono::milliseconds(500)), 1,
                  [](const auto& request) { return request.path == "/auth/v1/token"; });
  struct Outcome {
    std::optional<AuthSession> session;
    std::exception_ptr failure;
    std::atomic<bool> done = false;
  };
  const auto caller = [](std::shared_ptr<AuthClient> client, Outcome& outcome) -> Task<void> {
    try {
      outcome.session = co_await client->session();
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    outcome.done = true;
  };
  Outcome leader;
  Outcome waiter;
  const auto leading = spawnDetached(caller(client, leader));
  ASSERT_TRUE(runUntil([&] { return requestsTo("/auth/v1/token") == 1; }));
  spawnDetached(caller(client, waiter));
  // Time for the waiter to join the refresh that is away, which has 500 ms to go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  leading.cancel();
  ASSERT_TRUE(runUntil([&] { return leader.done && waiter.done; }));
  ASSERT_TRUE(leader.failure);
  EXPECT_THROW(std::rethrow_exception(leader.failure), CancellationError);
  ASSERT_FALSE(waiter.failure) << describeFailure(waiter.failure);
  ASSERT_TRUE(waiter.session);
  EXPECT_NE(waiter.session->accessToken, first.accessToken);
  EXPECT_EQ(client->currentSession(), waiter.session);
  EXPECT_EQ(requestsTo("/auth/v1/token"), 1u);
}

TEST_F(AuthClientTest, ASessionThatCannotBeRefreshedFailsRequestsInsteadOfSendingTheKey) {
  signIn();
  clock->advance(4000);
  // Offline: the request fails and the session stays for the next try.
  server.failNext(LoopbackFault::errorStatus(503, R"({"message":"unavailable"})"), 1,
                  [](const auto& request) { return request.path == "/auth/v1/token"; });
  EXPECT_THROW(run(readWords()), BackendError);
  EXPECT_TRUE(client->currentSession());

  // The server has ended the session: the user is signed out, and the request still fails.
  auto events = client->authStateChanges();
  const auto issuedElsewhere = auth.issueSession(email);
  endSessionsElsewhere(issuedElsewhere.accessToken);
  try {
    run(readWords());
    ADD_FAILURE() << "the request went out";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), "refresh_token_not_found");
  }
  EXPECT_TRUE(tableBearers().empty());
  EXPECT_EQ(client->currentSession(), std::nullopt);
  EXPECT_TRUE(keepsNoSession());
  const auto changes = take(events, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].event, AuthChangeEvent::initialSession);
  EXPECT_EQ(changes[0].session, std::nullopt);  // expired: not handed out as valid
  EXPECT_EQ(changes[1].event, AuthChangeEvent::signedOut);
}

TEST_F(AuthClientTest, AnExpiredTokenSentAnywayGetsTheServersJwtAnswer) {
  const auto session = signIn();
  clock->advance(4000);
  BackendRequest read;
  read.service = "rest/v1";
  read.path = {"words"};
  read.bearerToken = session.accessToken;
  try {
    run(backend->performChecked(read));
    ADD_FAILURE() << "accepted";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.status(), 401);
    EXPECT_EQ(error.message(), "JWT expired");
  }
}

TEST_F(AuthClientTest, SignsInFromACallbackURLAndRefusesBadOnes) {
  const auto issued = auth.issueSession(email);
  const std::string tokens = "access_token=" + issued.accessToken +
                             "&expires_at=" + std::to_string(issued.expiresAt) +
                             "&expires_in=3600&refresh_token=" + issued.refreshToken +
                             "&sb=&token_type=bearer&type=magiclink";
  struct Case {
    std::string name;
    std::string url;
    std::string error;  // empty: signed in
  };
  const std::vector<Case> cases = {
      {"error fragment",
       "vorn://"
       "auth-callback#error=access_denied&error_code=otp_expired&error_description=Email+link+is+"
       "invalid+or+has+expired&sb=",
       "Email link is invalid or has expired"},
      {"error only", "vorn://auth-callback?error=server_error", "server_error"},
      {"no tokens", "vorn://auth-callback", "the callback URL carries no sign-in session"},
      {"no refresh token",
       "vorn://auth-callback#access_token=" + issued.accessToken +
           "&expires_in=3600&token_type=bearer",
       "the callback URL carries no sign-in session"},
      {"garbled expiry",
       "vorn://auth-callback#access_token=a&expires_in=soon&refresh_token=b&token_type=bearer",
       "the callback URL carries no sign-in session"},
      {"in the query", "vorn://auth-callback?" + tokens, ""},
      {"in the fragment", "vorn://auth-callback#" + tokens, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error.empty()) {
      const auto session = run(client->sessionFromURL(c.url));
      EXPECT_EQ(session.accessToken, issued.accessToken);
      EXPECT_EQ(session.refreshToken, issued.refreshToken);
      EXPECT_EQ(session.expiresAt, Date::fromUnixTime(static_cast<double>(issued.expiresAt)));
      EXPECT_EQ(session.user.id.lowercaseString(), issued.userId);
      EXPECT_EQ(client->currentSession(), session);
      EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + issued.accessToken);
    } else {
      try {
        run(client->sessionFromURL(c.url));
        ADD_FAILURE() << "signed in";
      } catch (const AuthError& error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::callbackError);
        EXPECT_EQ(error.description(), c.error);
      }
    }
  }
  // The URL cannot push the expiry past the token's lifetime.
  const auto capped = run(client->sessionFromURL(
      "vorn://auth-callback#access_token=" + issued.accessToken + "&expires_at=99999999999" +
      "&expires_in=3600&refresh_token=" + issued.refreshToken + "&token_type=bearer"));
  EXPECT_EQ(capped.expiresAt, Date{clock->now().secondsSinceReferenceDate + 3600});
  // Tokens the server does not know give its answer, and nobody is signed in.
  storage->remove();
  auto fresh = AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
  EXPECT_THROW(run(fresh->sessionFromURL(
                   "x:/#access_token=forged&expires_in=3600&refresh_token=r&token_type=bearer")),
               BackendError);
  EXPECT_EQ(fresh->currentSession(), std::nullopt);
}

TEST_F(AuthClientTest, SignOutEndsTheSessionsByScopeAndForgetsTheStoredOne) {
  signIn();
  auth.issueSession(email);  // the same user on another device
  auto events = client->authStateChanges();
  run(client->signOut(SignOutScope::global));
  const auto logout = server.requests().back();
  EXPECT_EQ(logout.path, "/auth/v1/logout");
  EXPECT_EQ(logout.queryValue("scope"), "global");
  EXPECT_EQ(auth.liveSessionCount(), 0u);
  EXPECT_EQ(client->currentSession(), std::nullopt);
  EXPECT_TRUE(keepsNoSession());
  run(readWords());
  EXPECT_EQ(tableBearers().back(), "Bearer " + key);

  const auto changes = take(events, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].event, AuthChangeEvent::initialSession);
  EXPECT_TRUE(changes[0].session);
  EXPECT_EQ(changes[1].event, AuthChangeEvent::signedOut);

  // Signed out already: nothing is sent.
  const auto sent = server.requestCount();
  run(client->signOut());
  EXPECT_EQ(server.requestCount(), sent);

  // Others: this device stays signed in, the other devices are signed out.
  signIn();
  auth.issueSession(email);
  run(client->signOut(SignOutScope::others));
  EXPECT_EQ(auth.liveSessionCount(), 1u);
  EXPECT_TRUE(client->currentSession());
}

TEST_F(AuthClientTest, SignOutWhileOfflineStillSignsTheDeviceOut) {
  signIn();
  server.failNext(LoopbackFault::dropBeforeHandling(), 2);
  EXPECT_THROW(run(client->signOut()), http::HttpError);
  EXPECT_EQ(client->currentSession(), std::nullopt);
}

TEST_F(AuthClientTest, EventsArriveInOrderOnEachStreamUntilTheClientGoes) {
  auto first = client->authStateChanges();
  const auto session = signIn();
  auto second = client->authStateChanges();
  clock->advance(3590);
  const auto refreshed = run(client->session());
  const auto one = take(first, 3);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0].event, AuthChangeEvent::initialSession);
  EXPECT_EQ(one[0].session, std::nullopt);
  EXPECT_EQ(one[1].event, AuthChangeEvent::signedIn);
  EXPECT_EQ(one[1].session, session);
  EXPECT_EQ(one[2].event, AuthChangeEvent::tokenRefreshed);
  EXPECT_EQ(one[2].session, refreshed);
  const auto two = take(second, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].session, session);
  EXPECT_EQ(two[1].event, AuthChangeEvent::tokenRefreshed);

  backend->setAuth(nullptr);
  client.reset();
  EXPECT_EQ(run(first.next()), std::nullopt);
  EXPECT_EQ(run(second.next()), std::nullopt);
}

TEST_F(AuthClientTest, AStoredSessionThatCannotBeReadIsNoSessionAndStays) {
  const std::vector<std::string> files = {
      "", "{\"access_token\":\"at\",\"token_ty", "not json at all",
      R"({"access_token":"at","token_type":"bearer","expires_in":3600,"refresh_token":"rt"})",
      R"({"access_token":"at","token_type":"bearer","expires_in":3600,"refresh_token":"rt","user":{"id":"nope"}})"};
  for (const auto& text : files) {
    SCOPED_TRACE(text);
    storage->save(text);
    DiagnosticCapture printed;
    auto reader =
        AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
    EXPECT_EQ(reader->currentSession(), std::nullopt);
    EXPECT_EQ(printed.lines(), std::vector<std::string>{
                                   "The stored sign-in session could not be read; signed out."});
    EXPECT_EQ(readFile(storage->path()), text);
    EXPECT_THROW(run(reader->session()), AuthError);
  }
}

TEST_F(AuthClientTest, AnAnswerMissingFieldsIsAClearErrorAndSignsNobodyIn) {
  run(client->signInWithOTP(email));
  server.failNext(
      LoopbackFault::errorStatus(200, R"({"access_token":"at","token_type":"bearer"})"));
  try {
    run(client->verifyOTP(email, *auth.codeSentTo(email), EmailOTPType::signup));
    ADD_FAILURE() << "signed in";
  } catch (const AuthError& error) {
    EXPECT_EQ(error.kind(), AuthError::Kind::malformedResponse);
    EXPECT_NE(error.description().find("expires_in"), std::string::npos);
    EXPECT_EQ(error.description().find("\"at\""), std::string::npos);
  }
  EXPECT_EQ(client->currentSession(), std::nullopt);
}

TEST_F(AuthClientTest, NoTokenCodeOrSessionIsEverPrintedOrInAnErrorText) {
  std::vector<std::string> texts;
  const auto failure = [&](Task<void> task) { texts.push_back(failureOf(std::move(task))); };
  std::optional<DiagnosticCapture> printed;
  printed.emplace();
  ::testing::internal::CaptureStderr();
  run(client->signInWithOTP(email));
  const auto code = *auth.codeSentTo(email);
  failure([](auto client, auto code) -> Task<void> {
    co_await client->verifyOTP(email, code, EmailOTPType::magiclink);
  }(client, code));
  const auto session = *run(client->verifyOTP(email, code, EmailOTPType::signup)).session;
  failure([](auto client, auto code) -> Task<void> {
    co_await client->verifyOTP(email, code, EmailOTPType::signup);
  }(client, code));
  clock->advance(3590);
  const auto refreshed = run(client->session());
  failure([](auto client, std::string token) -> Task<void> {
    co_await client->sessionFromURL("vorn://cb#access_token=" + token +
                                    "&expires_in=3600&token_type=bearer");
  }(client, refreshed.accessToken));
  run(client->signOut());
  // Tokens of an ended session.
  failure([](auto client, std::string token) -> Task<void> {
    co_await client->sessionFromURL("vorn://cb#access_token=" + token + "&refresh_token=" + token +
                                    "&expires_in=1&token_type=bearer");
  }(client, session.accessToken));
  clock->advance(7200);
  storage->save(refreshed.encode());
  AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
  failure(readWords());
  storage->save(refreshed.encode().substr(0, 40));
  AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
  texts.push_back(::testing::internal::GetCapturedStderr());
  for (const auto& line : printed->lines()) texts.push_back(line);
  printed.reset();
  EXPECT_GE(texts.size(), 7u);
  for (const std::string& secret : {code, session.accessToken, session.refreshToken,
                                    refreshed.accessToken, refreshed.refreshToken}) {
    for (const auto& text : texts) EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace platform::backend
