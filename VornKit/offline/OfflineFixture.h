#pragma once

// Test support (header only): a loopback backend with the kit's tables, a facade on it with the
// user signed in, and a fresh base folder for the offline files, removed afterwards.

#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/offline/OfflineReviewDataSource.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "platform/foundation/Date.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn::testing {

inline std::filesystem::path makeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-offline-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// A facade on `server` whose signed-in user is `user` (nobody when absent).
inline std::shared_ptr<VornSupabaseClient> facadeOn(platform::testing::LoopbackBackend& server,
                                                    std::optional<platform::Uuid> user,
                                                    platform::http::HttpClientOptions options = {}) {
  auto client = std::make_shared<VornSupabaseClient>(
      server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
      platform::http::HttpClient::create(options));
  *client->auth.user = user;
  return client;
}

inline void signInAs(VornSupabaseClient& client, std::optional<platform::Uuid> user) { *client.auth.user = user; }

// A words row of kUser, ready unless told otherwise.
inline std::string wordRow(platform::Uuid id, const std::string& status = "ready") {
  return R"({"id":")" + id.lowercaseString() + R"(","user_id":")" + kUser.lowercaseString() +
         R"(","text":"w)" + id.lowercaseString() + R"(","raw_text":"w","status":")" + status + R"("})";
}

// A progress row of kUser, last reviewed at `reviewedAt` when given.
inline std::string progressRow(platform::Uuid wordId, std::optional<platform::Date> reviewedAt = std::nullopt) {
  std::string row = R"({"word_id":")" + wordId.lowercaseString() + R"(","user_id":")" + kUser.lowercaseString() + "\"";
  if (reviewedAt) row += R"(,"last_reviewed_at":")" + platform::iso8601String(*reviewedAt) + "\"";
  return row + "}";
}

class OfflineFixture {
 protected:
  OfflineFixture() : base(makeTemporaryFolder()) {}
  ~OfflineFixture() { std::filesystem::remove_all(base); }

  std::shared_ptr<OfflineReviewDataSource> makeSource(ReviewSnapshotStore::BeforeReplaceHook hook = {}) {
    return OfflineReviewDataSource::create(client, kUser, base, std::move(hook), clock);
  }

  template <class T>
  static T run(platform::Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  std::filesystem::path base;
  platform::SettableClock clock{platform::Date{750000000.0}};
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  std::shared_ptr<VornSupabaseClient> client = facadeOn(server, kUser);
  ReviewSnapshotStore files{kUser, base};  // the same folder, to set up and inspect the files
};

}  // namespace vorn::testing
