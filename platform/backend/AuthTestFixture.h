#pragma once

// A loopback backend with the table and auth services, a backend client on it with its auth
// client installed, a test clock both sides share and a session file in a temporary folder; for
// the tests of the auth client and of what is built on it.

#include "platform/backend/AuthClient.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/SessionHolder.h"
#include "platform/concurrency/AsyncStream.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/http/HttpClient.h"
#include "platform/keychain/SessionFile.h"
#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::backend::testing {

inline constexpr const char* email = "learner@example.com";

class AuthTestFixture : public ::testing::Test {
 protected:
  AuthTestFixture() {
    auth.setNow([clock = clock] { return clock->now(); });
    rest.setNow([clock = clock] { return clock->now(); });
  }

  template <class T>
  T run(Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  // Signs `address` in on `on` through a code, as the sign-in screen does.
  AuthSession signIn(const std::shared_ptr<AuthClient>& on, const std::string& address) {
    run(on->signInWithOTP(address));
    return *run(on->verifyOTP(address, auth.codeSentTo(address).value_or(""), codeKind(address)))
                .session;
  }
  AuthSession signIn() { return signIn(client, email); }

  // The kind of the code last e-mailed to `address`.
  EmailOTPType codeKind(const std::string& address) const {
    return auth.codeKindSentTo(address) == "magiclink" ? EmailOTPType::magiclink
                                                       : EmailOTPType::signup;
  }

  // Ends every session of the user that `accessToken` belongs to, as a sign-out on another
  // device does.
  void endSessionsElsewhere(const std::string& accessToken) {
    BackendRequest logout;
    logout.method = "POST";
    logout.service = "auth/v1";
    logout.path = {"logout"};
    logout.query = {{"scope", "global"}};
    logout.bearerToken = accessToken;
    logout.authorization = BackendAuthorization::publishableKey;
    run(backend->performChecked(logout));
  }

  // The requests that reached the table service, with the bearer token each carried.
  std::vector<std::string> tableBearers() const {
    std::vector<std::string> bearers;
    for (const auto& request : server.requests()) {
      if (request.path.starts_with("/rest/v1"))
        bearers.push_back(request.header("Authorization").value_or(""));
    }
    return bearers;
  }

  // Whether the session folder keeps no session: the next start finds none, and no file there
  // holds a token of one.
  bool keepsNoSession() const {
    if (SessionHolder(storage, clock, AuthClient::expiryMargin).load()) return false;
    const auto folder = storage->path().parent_path();
    if (!std::filesystem::exists(folder)) return true;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() &&
          platform::readFile(entry.path()).find("refresh_token") != std::string::npos)
        return false;
    }
    return true;
  }

  std::size_t requestsTo(std::string_view path) const {
    std::size_t count = 0;
    for (const auto& request : server.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  // Everything the stream holds now, up to its end or `count` events.
  std::vector<AuthStateChange> take(AsyncStream<AuthStateChange>& stream, std::size_t count) {
    std::vector<AuthStateChange> changes;
    while (changes.size() < count) {
      auto next = run(stream.next());
      if (!next) break;
      changes.push_back(std::move(*next));
    }
    return changes;
  }

  std::shared_ptr<SettableClock> clock =
      std::make_shared<SettableClock>(Date::fromUnixTime(1'780'000'000));
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  platform::testing::TemporaryDirectory folder;
  std::shared_ptr<keychain::SessionFile> storage =
      std::make_shared<keychain::SessionFile>(folder.path() / "keychain", "sb-test-auth-token");
  std::shared_ptr<BackendClient> backend = BackendClient::create(
      server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
      http::HttpClient::create());
  std::shared_ptr<AuthClient> client =
      AuthClient::install(backend, {storage, AuthFlowType::implicit, true, false, clock});
};

}  // namespace platform::backend::testing
