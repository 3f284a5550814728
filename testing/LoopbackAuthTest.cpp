#include "testing/LoopbackAuth.h"

#include "platform/http/HttpClient.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace platform::testing {
namespace {

class LoopbackAuthTest : public ::testing::Test {
 protected:
  int post(const std::string& path, std::string body) {
    http::HttpRequest request{"POST",
                              server.url() + "/auth/v1/" + path,
                              {{"Apikey", std::string(LoopbackBackend::publishableKey)},
                               {"Content-Type", "application/json"}},
                              std::move(body),
                              {}};
    return runToCompletion(client->send(std::move(request))).status;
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

}  // namespace
}  // namespace platform::testing
