#include "platform/http/HttpClient.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Spawn.h"
#include "platform/http/HttpError.h"
#include "testing/LoopbackBackend.h"
#include "testing/RawAnswerServer.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;
using platform::testing::LoopbackResponse;
using platform::testing::runToCompletion;

// Answers with what it received, so a test sees the request as the server read it.
LoopbackResponse echo(const LoopbackRequest& request) {
  LoopbackResponse response;
  response.status = request.path == "/created" ? 201 : 200;
  response.headers = {{"X-Method", request.method}};
  response.body = request.body;
  response.contentType = "text/plain";
  return response;
}

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() { server.mount("", echo); }

  HttpResponse send(HttpRequest request) {
    return runToCompletion(client->send(std::move(request)));
  }

  // The error a request fails with; fails the test when it succeeds.
  HttpError failure(HttpRequest request) {
    try {
      send(std::move(request));
    } catch (const HttpError& error) {
      return error;
    }
    ADD_FAILURE() << "the request succeeded";
    return HttpError(HttpError::Kind::invalidRequest, "");
  }

  LoopbackBackend server;
  std::shared_ptr<HttpClient> client = HttpClient::create();
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAndReturnsTheResponseAsValues) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
  };
  for (const auto& c : std::vector<Case>{
           {"GET", {}}, {"POST", R"({"a":1})"}, {"PATCH", "x"}, {"DELETE", {}}, {"PUT", ""}}) {
    SCOPED_TRACE(c.method);
    server.clearRequests();
    const auto response =
        send({c.method, server.url() + "/created?q=1", {{"X-Key", "value"}}, c.body, {}});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.header("x-method"), c.method);
    EXPECT_EQ(response.header("Content-Type"), "text/plain");
    EXPECT_EQ(response.body, c.body.value_or(""));
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.method, c.method);
    EXPECT_EQ(received.rawQuery, "q=1");
    EXPECT_EQ(received.header("x-key"), "value");
    EXPECT_EQ(received.header("Expect"), std::nullopt);
  }
}

TEST_F(HttpClientTest, SequentialRequestsToOneHostReuseOneConnection) {
  for (int i = 0; i < 20; ++i) send({"GET", server.url() + "/", {}, {}, {}});
  const auto requests = server.requests();
  for (const auto& request : requests) EXPECT_EQ(request.remotePort, requests.front().remotePort);
}

TEST_F(HttpClientTest, ServesConcurrentCallsFromSeveralThreads) {
  constexpr int threads = 4, perThread = 10;
  std::atomic<int> succeeded = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      boost::asio::io_context context;
      for (int i = 0; i < perThread; ++i) {
        const std::string body = std::to_string(t) + "/" + std::to_string(i);
        boost::asio::co_spawn(context, client->send({"POST", server.url() + "/", {}, body, {}}),
                              [&, body](std::exception_ptr failure, HttpResponse response) {
                                if (!failure && response.body == body) ++succeeded;
                              });
      }
      context.run();
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(succeeded, threads * perThread);
}

TEST_F(HttpClientTest, RefusesWhatItWillNotSendWithoutSendingAnything) {
  struct Case {
    HttpRequest request;
    HttpError::Kind kind;
  };
  const std::vector<Case> cases = {
      {{"GET", "ftp://127.0.0.1/file", {}, {}, {}}, HttpError::Kind::unsupportedURL},
      {{"GET", "file:///etc/passwd", {}, {}, {}}, HttpError::Kind::unsupportedURL},
      {{"GET", "/relative", {}, {}, {}}, HttpError::Kind::unsupportedURL},
      {{"GET", server.url() + "/", {{"X-Token", "secret\r\nX-Injected: 1"}}, {}, {}},
       HttpError::Kind::invalidRequest},
      {{"GET", server.url() + "/", {{"Bad Name", "v"}}, {}, {}}, HttpError::Kind::invalidRequest},
      {{"GET A", server.url() + "/", {}, {}, {}}, HttpError::Kind::invalidRequest},
      {{"GET", server.url() + "/", {}, "body", {}}, HttpError::Kind::invalidRequest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.url);
    const auto error = failure(c.request);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.description().find("secret"), std::string::npos);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, FollowsRedirectsAndKeepsCredentialsToTheSameOrigin) {
  LoopbackBackend other;
  other.mount("", echo);
  server.mount("/same", [&](const LoopbackRequest&) {
    return LoopbackResponse{307, {{"Location", "/landing"}}, ""};
  });
  server.mount("/other", [&](const LoopbackRequest&) {
    return LoopbackResponse{302, {{"Location", other.url() + "/landing"}}, ""};
  });
  server.mount("/see-other", [&](const LoopbackRequest&) {
    return LoopbackResponse{303, {{"Location", "/landing"}}, ""};
  });
  const std::vector<HttpHeader> headers = {
      {"Apikey", "key"}, {"Authorization", "Bearer token"}, {"Accept", "application/json"}};

  send({"POST", server.url() + "/same", headers, "kept", {}});
  auto landed = server.requests().back();
  EXPECT_EQ(landed.path, "/landing");
  EXPECT_EQ(landed.method, "POST");
  EXPECT_EQ(landed.body, "kept");
  EXPECT_EQ(landed.header("Apikey"), "key");

  send({"POST", server.url() + "/see-other", headers, "dropped", {}});
  landed = server.requests().back();
  EXPECT_EQ(landed.method, "GET");
  EXPECT_EQ(landed.body, "");

  send({"GET", server.url() + "/other", headers, {}, {}});
  landed = other.requests().at(0);
  EXPECT_EQ(landed.header("Apikey"), std::nullopt);
  EXPECT_EQ(landed.header("Authorization"), std::nullopt);
  EXPECT_EQ(landed.header("Accept"), "application/json");
}

TEST_F(HttpClientTest, ARedirectToAnotherOriginNeverCarriesABodyThere) {
  LoopbackBackend other;
  other.mount("", echo);
  // "/redirect/<status>" answers that status towards the other server.
  server.mount("/redirect", [&](const LoopbackRequest& request) {
    const int status = std::stoi(request.path.substr(std::string_view("/redirect/").size()));
    return LoopbackResponse{status, {{"Location", other.url() + "/landing"}}, ""};
  });
  struct Case {
    std::string method;
    int status;
    std::optional<std::string> body;
    std::string landedMethod;  // empty: refused, nothing reaches the other server
  };
  const std::string secret = R"({"refresh_token":"secret"})";
  const std::vector<Case> cases = {
      {"POST", 307, secret, ""},     {"POST", 308, secret, ""},    {"PUT", 301, secret, ""},
      {"PATCH", 302, "", ""},        {"POST", 302, secret, "GET"}, {"POST", 303, secret, "GET"},
      {"DELETE", 307, {}, "DELETE"}, {"GET", 308, {}, "GET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    other.clearRequests();
    const HttpRequest request{c.method,
                              server.url() + "/redirect/" + std::to_string(c.status),
                              {{"Content-Type", "application/json"}},
                              c.body,
                              {}};
    if (c.landedMethod.empty()) {
      const auto error = failure(request);
      EXPECT_EQ(error.kind(), HttpError::Kind::redirectRefused);
      EXPECT_EQ(error.description().find("secret"), std::string::npos);
      EXPECT_EQ(other.requestCount(), 0u);
    } else {
      EXPECT_EQ(send(request).status, 200);
      ASSERT_EQ(other.requestCount(), 1u);
      EXPECT_EQ(other.requests().at(0).method, c.landedMethod);
      EXPECT_EQ(other.requests().at(0).body, "");
    }
  }
}

TEST_F(HttpClientTest, BoundsRedirectsAndRefusesOtherSchemes) {
  server.mount("/loop", [](const LoopbackRequest&) {
    return LoopbackResponse{302, {{"Location", "/loop"}}, ""};
  });
  server.mount("/ftp", [](const LoopbackRequest&) {
    return LoopbackResponse{302, {{"Location", "ftp://127.0.0.1/x"}}, ""};
  });
  EXPECT_EQ(failure({"GET", server.url() + "/loop", {}, {}, {}}).kind(),
            HttpError::Kind::tooManyRedirects);
  EXPECT_EQ(server.requestCount(), 1u + client->options().maxRedirects);
  EXPECT_EQ(failure({"GET", server.url() + "/ftp", {}, {}, {}}).kind(),
            HttpError::Kind::unsupportedURL);
}

TEST_F(HttpClientTest, TransportFailuresAreErrorsThatNameNoSecret) {
  struct Case {
    LoopbackFault fault;
    HttpError::Kind kind;
  };
  server.mount("/big", [](const LoopbackRequest&) {
    return LoopbackResponse{200, {}, std::string(5000, 'x')};
  });
  client = HttpClient::create({.connectTimeout = 2000ms,
                               .totalTimeout = 10'000ms,
                               .maxResponseBytes = 4096,
                               .maxRedirects = 5});
  const std::vector<Case> cases = {
      {LoopbackFault::dropBeforeHandling(), HttpError::Kind::transferFailed},
      {LoopbackFault::dropAfterHandling(), HttpError::Kind::transferFailed},
      {LoopbackFault::truncatedBody(), HttpError::Kind::transferFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault.kind));
    // Twice: a request dropped on a kept-alive connection is sent once more on a fresh one.
    server.failNext(c.fault, 2);
    const auto error = failure({"POST",
                                server.url() + "/echo?token=secret",
                                {{"Authorization", "Bearer secret"}},
                                "body",
                                {}});
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_NE(error.description().find("/echo"), std::string::npos);
    EXPECT_EQ(error.description().find("secret"), std::string::npos) << error.description();
    server.clearFaults();
  }
  EXPECT_EQ(failure({"GET", server.url() + "/big", {}, {}, {}}).kind(),
            HttpError::Kind::responseTooLarge);

  server.failNext(LoopbackFault::delayed(2000ms));
  EXPECT_EQ(failure({"GET", server.url() + "/slow", {}, {}, 100ms}).kind(),
            HttpError::Kind::timedOut);

  int closedPort = 0;
  {
    LoopbackBackend gone;
    closedPort = gone.port();
  }
  EXPECT_EQ(
      failure({"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, {}, {}}).kind(),
      HttpError::Kind::connectionFailed);
}

TEST_F(HttpClientTest, AnAnswerThatIsNotHttpOrHasAnOversizedHeaderSaysSo) {
  struct Case {
    std::string name;
    std::string answer;
    HttpError::Kind kind;
    std::string what;
  };
  const std::string huge(200 * 1024, 'a');  // past libcurl's limit of a header line
  const std::vector<Case> cases = {
      {"garbage", "garbage\r\n\r\n", HttpError::Kind::transferFailed, "the answer was malformed"},
      {"words swapped", "200 HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n",
       HttpError::Kind::transferFailed, "the answer was malformed"},
      {"header without colon", "HTTP/1.1 200 OK\r\nnocolon\r\nContent-Length: 0\r\n\r\n",
       HttpError::Kind::transferFailed, "the answer was malformed"},
      {"oversized header", "HTTP/1.1 200 OK\r\nX-Big: " + huge + "\r\nContent-Length: 0\r\n\r\n",
       HttpError::Kind::responseTooLarge, "the answer's header is too large"},
      {"oversized status line", "HTTP/1.1 200 " + huge + "\r\nContent-Length: 0\r\n\r\n",
       HttpError::Kind::responseTooLarge, "the answer's header is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::testing::RawAnswerServer raw(c.answer);
    const auto error = failure({"GET", raw.url() + "/words", {}, {}, {}});
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.description(), "GET " + raw.url() + "/words: " + c.what);
  }
}

Task<void> sendAndKeepFailure(std::shared_ptr<HttpClient> client, std::string url,
                              std::exception_ptr& failure) {
  try {
    auto pending = client->send({"GET", url, {}, {}, {}});
    co_await std::move(pending);
  } catch (...) {
    failure = std::current_exception();
  }
}

TEST_F(HttpClientTest, CancellingTheAwaitingTaskEndsARequestUnderWay) {
  server.failNext(LoopbackFault::delayed(5000ms));
  std::exception_ptr failure;
  const auto handle = spawnOnMain(sendAndKeepFailure(client, server.url() + "/slow", failure));
  ASSERT_TRUE(testing::runUntil([&] { return server.requestCount() == 1; }));
  const auto started = std::chrono::steady_clock::now();
  handle.cancel();
  ASSERT_TRUE(testing::runUntil([&] { return handle.isDone(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
}

}  // namespace
}  // namespace platform::http
