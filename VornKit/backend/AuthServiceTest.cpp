#include "VornKit/backend/AuthService.h"

#include "VornKit/model/VornError.h"
#include "platform/backend/AuthTestFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Spawn.h"
#include "testing/LoopbackBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace vorn {
namespace {

using platform::backend::AuthChangeEvent;
using platform::backend::AuthClient;
using platform::backend::AuthFlowType;
using platform::backend::BackendError;
using platform::backend::testing::email;
using platform::testing::LoopbackFault;

class AuthServiceTest : public platform::backend::testing::AuthTestFixture {
 protected:
  // The kinds of the verifications sent so far, in order.
  std::vector<std::string> verifiedKinds() const {
    std::vector<std::string> kinds;
    for (const auto& request : server.requests()) {
      if (request.path != "/auth/v1/verify") continue;
      const auto at = request.body.find("\"type\":\"");
      kinds.push_back(request.body.substr(at + 8, request.body.find('"', at + 8) - at - 8));
    }
    return kinds;
  }

  std::string userIdOf(const std::string& address) const {
    return auth.userId(address).value_or("");
  }

  AuthService service{backend};
};

TEST_F(AuthServiceTest, VerifiesACodeAsAMagicLinkCodeAndThenAsASignUpCode) {
  // A new user's code is a sign-up code: the first attempt fails, the second signs in.
  run(service.signInWithMagicLink(email, std::nullopt));
  EXPECT_EQ(run(service.verifyEmailOTP(email, *auth.codeSentTo(email))).lowercaseString(),
            userIdOf(email));
  EXPECT_EQ(verifiedKinds(), (std::vector<std::string>{"magiclink", "signup"}));
  EXPECT_EQ(run(service.currentUserId())->lowercaseString(), userIdOf(email));
  EXPECT_EQ(run(service.currentEmail()), email);

  // A known user's code is a magic-link code: one attempt.
  run(service.signOut());
  server.clearRequests();
  run(service.signInWithMagicLink(email, std::nullopt));
  run(service.verifyEmailOTP(email, *auth.codeSentTo(email)));
  EXPECT_EQ(verifiedKinds(), std::vector<std::string>{"magiclink"});

  // A wrong code: both attempts, and the sign-up attempt's error.
  run(service.signOut());
  server.clearRequests();
  try {
    run(service.verifyEmailOTP(email, "00000000"));
    ADD_FAILURE() << "signed in";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), "otp_expired");
  }
  EXPECT_EQ(verifiedKinds(), (std::vector<std::string>{"magiclink", "signup"}));
  EXPECT_EQ(run(service.currentUserId()), std::nullopt);
}

TEST_F(AuthServiceTest, AVerificationWithoutASessionOfThatUserIsAnInvalidState) {
  const std::string message = "OTP 验证通过但未建立会话(verify 返回 user 而非 session)";
  const std::string other = "other@example.com";
  enum class Before { nobody, otherUser, sameUser };
  // New users in the first two cases, so that their code is a sign-up code and the sign-up
  // attempt is the one whose answer lacks the session.
  const std::vector<std::tuple<const char*, Before, std::string>> cases = {
      {"nobody signed in", Before::nobody, "new1@example.com"},
      {"another user signed in", Before::otherUser, "new2@example.com"},
      {"the same user signed in", Before::sameUser, email}};
  for (const auto& [name, before, address] : cases) {
    SCOPED_TRACE(name);
    run(client->signOut());
    auth.setVerifyAnswersUserOnly(false);
    if (before == Before::otherUser) {
      run(client->signInWithOTP(other));
      run(client->verifyOTP(other, *auth.codeSentTo(other),
                            platform::backend::EmailOTPType::signup));
    } else if (before == Before::sameUser) {
      signIn();
    }
    auth.setVerifyAnswersUserOnly(true);
    run(service.signInWithMagicLink(address, std::nullopt));
    const auto code = *auth.codeSentTo(address);
    if (before == Before::sameUser) {
      EXPECT_EQ(run(service.verifyEmailOTP(address, code)).lowercaseString(), userIdOf(address));
      continue;
    }
    try {
      run(service.verifyEmailOTP(address, code));
      ADD_FAILURE() << "signed in";
    } catch (const VornError& error) {
      EXPECT_EQ(error.kind(), VornError::Case::invalidState);
      EXPECT_EQ(error.message(), message);
      EXPECT_EQ(error.errorDescription(), "状态错误:" + message);
    }
  }
}

TEST_F(AuthServiceTest, AMagicLinkAttemptEndingInAnInvalidStateStillLeadsToTheSignUpAttempt) {
  const std::string address = "new@example.com";
  run(service.signInWithMagicLink(address, std::nullopt));
  const std::string id = userIdOf(address);
  // The magic-link verification passes but brings no session, with nobody signed in.
  server.failNext(
      LoopbackFault::errorStatus(200, R"({"id":")" + id + R"(","aud":"authenticated"})"), 1,
      [](const platform::testing::LoopbackRequest& r) {
        return r.path == "/auth/v1/verify" &&
               r.body.find(R"("type":"magiclink")") != std::string::npos;
      });
  EXPECT_EQ(run(service.verifyEmailOTP(address, *auth.codeSentTo(address))).lowercaseString(), id);
  EXPECT_EQ(verifiedKinds(), (std::vector<std::string>{"magiclink", "signup"}));
  EXPECT_EQ(run(service.currentUserId())->lowercaseString(), id);
}

TEST_F(AuthServiceTest, WhoIsSignedInSurvivesAnExpiredSessionWhileOffline) {
  EXPECT_EQ(run(service.currentUserId()), std::nullopt);
  EXPECT_EQ(run(service.currentSession()), std::nullopt);
  EXPECT_EQ(run(service.currentEmail()), std::nullopt);

  const auto session = signIn();
  clock->advance(4000);
  server.failNext(LoopbackFault::dropBeforeHandling(), -1);
  EXPECT_EQ(run(service.currentUserId()), session.user.id);
  EXPECT_EQ(run(service.currentEmail()), email);
  EXPECT_EQ(run(service.currentSession()), std::nullopt);
  server.clearFaults();
  EXPECT_EQ(run(service.currentSession())->user, session.user);

  // A user without an e-mail.
  auto stored = session;
  stored.user.email.reset();
  stored.expiresAt = platform::Date{clock->now().secondsSinceReferenceDate + 600};
  storage->save(stored.encode());
  AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
  EXPECT_EQ(run(service.currentUserId()), session.user.id);
  EXPECT_EQ(run(service.currentEmail()), std::nullopt);
}

// The caller goes away (its screen closes, the app goes to the background) while the backend is
// away: the calls that never throw answer from what is known, and a verification that went out
// signs the user in all the same (stored, event sent) while the caller sees its cancellation.
TEST_F(AuthServiceTest, ACallerCancelledWhileTheBackendIsAwayLosesNothing) {
  struct Outcome {
    std::optional<std::string> answer;
    std::exception_ptr failure;
    std::atomic<bool> done = false;
  };
  const auto record = [](std::function<platform::Task<std::string>()> call,
                         std::shared_ptr<Outcome> outcome) -> platform::Task<void> {
    try {
      auto pending = call();
      outcome->answer = co_await std::move(pending);
    } catch (...) {
      outcome->failure = std::current_exception();
    }
    outcome->done = true;
  };
  const auto duringARefresh = [&] {
    signIn();
    clock->advance(3590);
  };
  const auto codeSent = [&] {
    signIn();  // a known user, whose code is a magic-link code: one verification
    run(service.signOut());
    run(service.signInWithMagicLink(email, std::nullopt));
  };
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* awaySending;  // the request that is away when the caller goes
    std::function<platform::Task<std::string>()> call;
    std::optional<std::string> answer;  // nothing: the caller sees its cancellation
    AuthChangeEvent event;
  };
  signIn();  // the user exists from here on, with the id the answers are compared with
  const std::vector<Case> cases = {
      {"who is signed in", duringARefresh, "/auth/v1/token",
       [&]() -> platform::Task<std::string> {
         const auto id = co_await service.currentUserId();
         co_return id ? id->lowercaseString() : "nobody";
       },
       userIdOf(email), AuthChangeEvent::tokenRefreshed},
      {"the e-mail", duringARefresh, "/auth/v1/token",
       [&]() -> platform::Task<std::string> {
         co_return (co_await service.currentEmail()).value_or("none");
       },
       email, AuthChangeEvent::tokenRefreshed},
      {"the session", duringARefresh, "/auth/v1/token",
       [&]() -> platform::Task<std::string> {
         const auto session = co_await service.currentSession();
         co_return session ? *session->user.email : "none";
       },
       email, AuthChangeEvent::tokenRefreshed},
      {"a verification", codeSent, "/auth/v1/verify",
       [&]() -> platform::Task<std::string> {
         const auto id = co_await service.verifyEmailOTP(email, *auth.codeSentTo(email));
         co_return id.lowercaseString();
       },
       std::nullopt, AuthChangeEvent::signedIn},
  };
  const auto play = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    c.before();
    auto events = client->authStateChanges();
    server.failNext(LoopbackFault::delayed(std::chrono::milliseconds(300)), 1,
                    [path = std::string(c.awaySending)](const auto& r) { return r.path == path; });
    const auto sending = requestsTo(c.awaySending) + 1;
    const auto outcome = std::make_shared<Outcome>();
    const auto caller = platform::spawnDetached(record(c.call, outcome));
    ASSERT_TRUE(platform::testing::runUntil([&] { return requestsTo(c.awaySending) == sending; }));
    caller.cancel();
    ASSERT_TRUE(platform::testing::runUntil([&] { return outcome->done.load(); }));
    if (c.answer) {
      ASSERT_FALSE(outcome->failure) << platform::describeFailure(outcome->failure);
      EXPECT_EQ(outcome->answer, c.answer);
    } else {
      ASSERT_TRUE(outcome->failure) << "the cancelled caller got an answer";
      EXPECT_THROW(std::rethrow_exception(outcome->failure), platform::CancellationError);
    }
    // What the backend answered is taken: its event sent, the session in effect and stored.
    EXPECT_EQ(take(events, 2).back().event, c.event);
    const auto current = client->currentSession();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->user.email, email);
    const auto stored = storage->load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::backend::AuthSession::decode(*stored, clock->now()), *current);
  };
  for (const auto& c : cases) play(c);
}

TEST_F(AuthServiceTest, SendsTheAddressAsGivenAndAsksForTheUserToBeCreated) {
  run(service.signInWithMagicLink(" New.User@Example.com", "vorn://login"));
  const auto otp = server.requests().back();
  EXPECT_EQ(otp.body, R"({"email":" New.User@Example.com","create_user":true})");
  EXPECT_EQ(otp.queryValue("redirect_to"), "vorn://login");
}

TEST_F(AuthServiceTest, SignsInFromACallbackAndOutEverywhere) {
  const auto issued = auth.issueSession(email);
  auth.issueSession(email);
  const auto id = run(service.handleCallback(
      "vorn://cb#access_token=" + issued.accessToken +
      "&expires_in=3600&refresh_token=" + issued.refreshToken + "&token_type=bearer"));
  EXPECT_EQ(id.lowercaseString(), issued.userId);
  run(service.signOut());
  EXPECT_EQ(server.requests().back().queryValue("scope"), "global");
  EXPECT_EQ(auth.liveSessionCount(), 0u);
  EXPECT_EQ(run(service.currentUserId()), std::nullopt);
}

TEST_F(AuthServiceTest, EachEventStreamIsRelayedOnItsOwnAndEndsWithTheClients) {
  std::optional<platform::AsyncStream<platform::backend::AuthStateChange>> first =
      service.authStateChanges();
  auto second = service.authStateChanges();
  EXPECT_EQ(take(*first, 1).front().event, AuthChangeEvent::initialSession);
  first.reset();  // the consumer stops: its relay ends, the other goes on
  signIn();
  const auto changes = take(second, 2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].event, AuthChangeEvent::initialSession);
  EXPECT_EQ(changes[1].event, AuthChangeEvent::signedIn);

  backend->setAuth(nullptr);
  client.reset();
  EXPECT_EQ(run(second.next()), std::nullopt);
  // Without an auth client a new stream ends at once.
  auto none = service.authStateChanges();
  EXPECT_EQ(run(none.next()), std::nullopt);
}

}  // namespace
}  // namespace vorn
