#pragma once

// A loopback backend with scripted edge functions and a backend client on it, for the tests of
// the edge-function clients.

#include "VornKit/model/VornError.h"
#include "platform/backend/BackendClient.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackFunctions.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn::testing {

class EdgeFunctionFixture : public ::testing::Test {
 protected:
  template <class T>
  T run(platform::Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  // Checks that `task` throws a VornError of `kind` carrying an E, and hands the E to `check`.
  template <class E, class T>
  void expectFailure(VornError::Case kind, platform::Task<T> task,
                     const std::function<void(const E&)>& check = {}) {
    try {
      platform::testing::runToCompletion(std::move(task));
      ADD_FAILURE() << "no error";
    } catch (const VornError& error) {
      EXPECT_EQ(error.kind(), kind);
      try {
        std::rethrow_exception(error.underlying());
      } catch (const E& underlying) {
        if (check) check(underlying);
      } catch (const std::exception& other) {
        ADD_FAILURE() << "another underlying error: " << other.what();
      }
    }
  }

  // The one request the last call sent.
  platform::testing::LoopbackRequest onlyRequest() {
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    server.clearRequests();
    return requests.empty() ? platform::testing::LoopbackRequest{} : requests.back();
  }

  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackFunctions functions{server};
  std::shared_ptr<platform::backend::BackendClient> client =
      platform::backend::BackendClient::create(
          server.url(), std::string(platform::testing::LoopbackBackend::publishableKey),
          platform::http::HttpClient::create());
};

}  // namespace vorn::testing
