#include "platform/backend/EdgeFunctions.h"

#include "platform/backend/FunctionsError.h"
#include "platform/foundation/JsonError.h"
#include "platform/http/HttpError.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackFunctions.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

namespace platform::backend {
namespace {

using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackFunctionAnswer;
using platform::testing::LoopbackFunctions;
using platform::testing::runToCompletion;

FunctionInvokeOptions withBody(std::string body) {
  FunctionInvokeOptions options;
  options.body = std::move(body);
  return options;
}

struct Echo {
  std::string word;
  static Echo fromJSON(const json::Object& o) { return {o.required<std::string>("word")}; }
};

class EdgeFunctionsTest : public ::testing::Test {
 protected:
  LoopbackBackend server;
  LoopbackFunctions functions{server};
  std::shared_ptr<BackendClient> client = BackendClient::create(
      server.url(), std::string(LoopbackBackend::publishableKey), http::HttpClient::create());
  const std::string key{LoopbackBackend::publishableKey};
};

TEST_F(EdgeFunctionsTest, SendsAPostWithTheCallersBodyAndDecodesTheAnswer) {
  functions.answer("explain-word", {200, R"({"word":"serendipity","extra":[1,2]})"});
  const auto answer = runToCompletion(
      client->functions().invoke<Echo>("explain-word", withBody(R"({"word":" Serendipity "})")));
  EXPECT_EQ(answer.word, "serendipity");
  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/functions/v1/explain-word");
  EXPECT_EQ(sent.rawQuery, "");
  EXPECT_EQ(sent.body, R"({"word":" Serendipity "})");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("Apikey"), key);
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + key);
  EXPECT_EQ(sent.header("x-region"), std::nullopt);

  // A method, query items and headers of the caller's, and an answer that is not typed JSON.
  functions.answerWith("status", [](const auto&) {
    return LoopbackFunctionAnswer{200, R"({"word":"ok"})"};
  });
  const FunctionInvokeOptions options{
      "GET", {{"since", "2024-05-01T00:00:00+08:00"}}, {{"X-Trace", "1"}}, std::nullopt};
  EXPECT_EQ(runToCompletion(client->functions().invoke<Echo>("status", options)).word, "ok");
  const auto get = server.requests().at(1);
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.rawQuery, "since=2024-05-01T00%3A00%3A00%2B08%3A00");
  EXPECT_EQ(get.header("X-Trace"), "1");
  EXPECT_EQ(get.header("Content-Type"), std::nullopt);
}

TEST_F(EdgeFunctionsTest, RelayErrorsHttpErrorsTransportFailuresAndBadAnswersAreToldApart) {
  const auto invoke = [&] {
    runToCompletion(client->functions().invoke<Echo>("explain-word", withBody("{}")));
  };
  const auto functionsError = [&]() -> std::optional<FunctionsError> {
    try {
      invoke();
    } catch (const FunctionsError& error) {
      return error;
    } catch (const std::exception& other) {
      ADD_FAILURE() << "another error: " << other.what();
      return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
  };
  struct Case {
    std::string name;
    LoopbackFunctionAnswer answer;
    FunctionsError::Kind kind;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"relay error on a 200",
       {200, R"({"word":"x"})", true},
       FunctionsError::Kind::relayError,
       "relay error invoking the edge function (HTTP 200)"},
      {"relay error on a 502",
       {502, "bad gateway", true},
       FunctionsError::Kind::relayError,
       "relay error invoking the edge function (HTTP 502)"},
      {"function error",
       {500, R"({"error":"provider quota, key sk-123"})"},
       FunctionsError::Kind::httpError,
       "the edge function answered HTTP 500"},
      {"worker limit",
       {546, ""},
       FunctionsError::Kind::httpError,
       "the edge function answered HTTP 546"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    functions.answer("explain-word", c.answer);
    const auto error = functionsError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_EQ(error->status(), c.answer.status);
    EXPECT_EQ(error->body(), c.answer.body);
    EXPECT_EQ(error->description(), c.description);
  }
  functions.answer("explain-word", {200, R"({"word":"x"})"});
  server.failNext(LoopbackFault::dropAfterHandling());
  EXPECT_THROW(invoke(), http::HttpError);
  for (const std::string body : {"not json", R"({"word":5})", "[]"}) {
    functions.answer("explain-word", {200, body});
    EXPECT_THROW(invoke(), json::DecodingError) << body;
  }
  EXPECT_THROW(runToCompletion(client->functions().invoke<Echo>("no-such-function")),
               FunctionsError);
}

}  // namespace
}  // namespace platform::backend
