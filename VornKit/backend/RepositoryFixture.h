#pragma once

// A loopback backend with the kit's tables and a backend client on it, for the repositories'
// tests, with rows of known ids to seed it.

#include "VornKit/model/VornError.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Diagnostics.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::testing {

inline const platform::Uuid userId = *platform::Uuid::parse("0B4C3A52-7E9D-4B8E-9D6A-2F1E0C9B8A71");

// The id of the n-th seeded word (upper-case canonical text, as the kit holds ids).
inline platform::Uuid wordId(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "6F1E0C9B-8A71-4B8E-9D6A-%012X", n);
  return *platform::Uuid::parse(text);
}

class RepositoryFixture : public ::testing::Test {
 protected:
  // `count` words, the n-th created n seconds after 2024-05-01T00:00:00Z, text "word<n>".
  void seedWords(int count, int first = 0) {
    std::string rows = "[";
    for (int n = first; n < first + count; ++n) {
      if (n > first) rows += ',';
      rows += R"({"id":")" + wordId(n).lowercaseString() + R"(","user_id":")" +
              userId.lowercaseString() + R"(","text":"word)" + std::to_string(n) +
              R"(","raw_text":"Word","status":"ready","created_at":")" +
              platform::iso8601String(platform::Date::fromUnixTime(1714521600.0 + n)) + "\"}";
    }
    rest.seed("words", rows + "]");
  }

  template <class T>
  T run(platform::Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  // The error that `task` throws inside VornError::databaseError; fails the test otherwise.
  template <class E, class T>
  void expectDatabaseError(platform::Task<T> task) {
    try {
      platform::testing::runToCompletion(std::move(task));
      ADD_FAILURE() << "no error";
    } catch (const VornError& error) {
      EXPECT_EQ(error.kind(), VornError::Case::databaseError);
      try {
        std::rethrow_exception(error.underlying());
      } catch (const E&) {
      } catch (const std::exception& other) {
        ADD_FAILURE() << "another underlying error: " << other.what();
      }
    }
  }

  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  std::shared_ptr<platform::backend::BackendClient> client =
      platform::backend::BackendClient::create(
          server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
          platform::http::HttpClient::create());
};

}  // namespace vorn::testing

namespace vorn::testing {

// A request as the tests compare it: the query decoded and joined, the headers that matter.
struct SentRequest {
  std::string method;
  std::string path;
  std::string query;
  std::string prefer;
  std::string accept;
  std::string body;
  friend bool operator==(const SentRequest&, const SentRequest&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SentRequest& r) {
    return out << r.method << " " << r.path << "?" << r.query << " [Prefer: " << r.prefer
               << "] [Accept: " << r.accept << "] " << r.body;
  }
};

inline SentRequest sent(const platform::testing::LoopbackRequest& request) {
  std::string query;
  for (const auto& [name, value] : request.query)
    query += (query.empty() ? "" : "&") + name + "=" + value;
  const std::string key(platform::testing::LoopbackBackend::publishableKey);
  EXPECT_EQ(request.header("Apikey"), key);
  EXPECT_EQ(request.header("Authorization"), "Bearer " + key);
  EXPECT_EQ(request.rawQuery.find_first_of("+ "), std::string::npos);
  return {request.method,
          request.path,
          query,
          request.header("Prefer").value_or(""),
          request.header("Accept").value_or(""),
          request.body};
}

}  // namespace vorn::testing
