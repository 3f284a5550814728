#pragma once

// Test support (header only): a loopback backend with the kit's tables and its auth service, the
// facade on it with a user signed in through an e-mailed code, and a fresh folder that holds
// both the facade's session file and the offline files, removed afterwards.

#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/offline/OfflineReviewDataSource.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "platform/foundation/Date.h"
#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"
#include "testing/ScopedDataHome.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vorn::testing {

using platform::testing::ScopedDataHome;

// A facade on `server` as the app makes it; its session file goes under `dataHome`.
inline std::shared_ptr<VornSupabaseClient> facadeOn(platform::testing::LoopbackBackend& server,
                                                    const std::filesystem::path& dataHome) {
  const ScopedDataHome scoped(dataHome);
  return std::make_shared<VornSupabaseClient>(
      server.url(), std::string(platform::testing::LoopbackBackend::publishableKey));
}

// Signs `email` in on `client` with the code the loopback auth service "e-mailed"; gives the id
// the service gave the user.
inline platform::Uuid signIn(VornSupabaseClient& client, platform::testing::LoopbackAuth& auth,
                             const std::string& email) {
  platform::testing::runToCompletion(client.auth.signInWithMagicLink(email, std::nullopt));
  return platform::testing::runToCompletion(
      client.auth.verifyEmailOTP(email, auth.codeSentTo(email).value_or("")));
}

inline void signOut(VornSupabaseClient& client) {
  platform::testing::runToCompletion(client.auth.signOut());
}

// A words row of `user`, ready unless told otherwise.
inline std::string wordRow(platform::Uuid user, platform::Uuid id,
                           const std::string& status = "ready") {
  return R"({"id":")" + id.lowercaseString() + R"(","user_id":")" + user.lowercaseString() +
         R"(","text":"w)" + id.lowercaseString() + R"(","raw_text":"w","status":")" + status +
         R"("})";
}

// A progress row of `user`, last reviewed at `reviewedAt` when given.
inline std::string progressRow(platform::Uuid user, platform::Uuid wordId,
                               std::optional<platform::Date> reviewedAt = std::nullopt) {
  std::string row = R"({"word_id":")" + wordId.lowercaseString() + R"(","user_id":")" +
                    user.lowercaseString() + "\"";
  if (reviewedAt) row += R"(,"last_reviewed_at":")" + platform::iso8601String(*reviewedAt) + "\"";
  return row + "}";
}

inline constexpr const char* kEmail = "learner@example.com";

class OfflineFixture {
 protected:
  OfflineFixture() { server.clearRequests(); }

  std::shared_ptr<OfflineReviewDataSource> makeSource(
      ReviewSnapshotStore::BeforeReplaceHook hook = {}) {
    return OfflineReviewDataSource::create(client, user, base, std::move(hook), clock);
  }

  template <class T>
  static T run(platform::Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  platform::testing::TemporaryDirectory folder;
  const std::filesystem::path base = folder.path();
  platform::SettableClock clock{platform::Date{750000000.0}};
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  std::shared_ptr<VornSupabaseClient> client = facadeOn(server, base);
  const platform::Uuid user = signIn(*client, auth, kEmail);
  ReviewSnapshotStore files{user, base};  // the same folder, to set up and inspect the files
};

}  // namespace vorn::testing
