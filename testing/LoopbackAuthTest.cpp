#include "testing/LoopbackAuth.h"

#include "platform/foundation/Json.h"
#include "platform/http/HttpClient.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::testing {
namespace {

class LoopbackAuthTest : public ::testing::Test {
 protected:
  http::HttpResponse send(const std::string& path, std::string body) {
    http::HttpRequest request{"POST",
                              server.url() + "/auth/v1/" + path,
                              {{"Apikey", std::string(LoopbackBackend::publishableKey)},
                               {"Content-Type", "application/json"}},
                              std::move(body),
                              {}};
    return runToCompletion(client->send(std::move(request)));
  }
  int post(const std::string& path, std::string body) { return send(path, std::move(body)).status; }

  // The refresh token a refresh with `token` gives, or the error code it is refused with.
  std::string refresh(const std::string& token) {
    const auto answer =
        send("token?grant_type=refresh_token", R"({"refresh_token":")" + token + R"("})");
    std::string value;
    json::read(answer.body, json::DateForm::iso8601, [&](const json::Value& root) {
      const auto& object = root.object();
      value = object.required<std::string>(answer.status == 200 ? "refresh_token" : "code");
    });
    return value;
  }

  LoopbackBackend server;
  LoopbackAuth auth{server};
  std::shared_ptr<http::HttpClient> client = http::HttpClient::create();
};

TEST_F(LoopbackAuthTest, AnAddressIsOneUserWhateverItsLetterCaseAndEachCodeIsHandedOut) {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> sent;
  auth.onCodeSent([&](const std::string& email, const std::string& code) {
    std::lock_guard lock(mutex);
    sent.emplace_back(email, code);
  });

  ASSERT_EQ(post("otp", R"({"email":"Learner@Example.com"})"), 200);
  const auto code = auth.codeSentTo("learner@example.com");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->size(), 8u);
  EXPECT_EQ(auth.codeSentTo("LEARNER@EXAMPLE.COM"), code);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, (decltype(sent){{"learner@example.com", *code}}));
  }
  EXPECT_EQ(post("verify",
                 R"({"email":"learner@EXAMPLE.com","token":")" + *code + R"(","type":"signup"})"),
            200);
  const auto user = auth.userId("Learner@example.com");
  ASSERT_TRUE(user.has_value());

  // The confirmed user, met again under another spelling: a magic-link code of the same user.
  ASSERT_EQ(post("otp", R"({"email":"LEARNER@example.com","create_user":false})"), 200);
  EXPECT_EQ(auth.codeKindSentTo("learner@example.com"), "magiclink");
  EXPECT_EQ(auth.userId("learner@example.com"), user);
}

// The real service's rotation: a client that could not store its result gets the active token
// back, a token spent moments ago is exchanged again, and one spent long ago ends the sign-in.
TEST_F(LoopbackAuthTest, RefreshTokensRotateAsOnTheRealServiceOrAreTakenOnceWhenSet) {
  auto now = std::make_shared<std::atomic<double>>(1'780'000'000);
  auth.setNow([now] { return Date::fromUnixTime(now->load()); });
  const std::string used = "refresh_token_already_used";
  const auto first = auth.issueSession("learner@example.com").refreshToken;
  const auto second = refresh(first);
  ASSERT_TRUE(second.starts_with("loopback-refresh-"));
  EXPECT_EQ(refresh(first), second) << "the active token's parent gets the active token";
  const auto third = refresh(second);
  ASSERT_TRUE(third.starts_with("loopback-refresh-"));
  const auto again = refresh(first);
  EXPECT_TRUE(again.starts_with("loopback-refresh-")) << "within the reuse interval";
  EXPECT_NE(again, third);
  *now = *now + 11;
  EXPECT_EQ(refresh(second), used) << "spent 11 s ago, and not the active token's parent";
  EXPECT_EQ(refresh(again), used) << "every token of the sign-in is refused";
  EXPECT_EQ(auth.liveSessionCount(), 0u);

  auth.setSingleUseRefreshTokens(true);
  const auto strict = auth.issueSession("learner@example.com").refreshToken;
  ASSERT_TRUE(refresh(strict).starts_with("loopback-refresh-"));
  EXPECT_EQ(refresh(strict), used);
  EXPECT_EQ(auth.liveSessionCount(), 1u);
  EXPECT_EQ(refresh("unknown"), "refresh_token_not_found");
}

}  // namespace
}  // namespace platform::testing
