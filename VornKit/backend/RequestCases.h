#pragma once

// A table of operations and the one request each must send, for the repositories' tests.

#include "VornKit/backend/RepositoryFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn::testing {

struct RequestCase {
  std::string name;
  std::function<void()> call;
  SentRequest request;
};

// Runs each case's call on its own and checks that it sent exactly its request.
inline void expectEachSendsItsRequest(platform::testing::LoopbackBackend& server,
                                      const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    c.call();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(sent(server.requests()[0]), c.request);
  }
}

}  // namespace vorn::testing
