#include "platform/backend/TableQuery.h"

#include "platform/backend/BackendError.h"
#include "platform/backend/EdgeFunctions.h"
#include "platform/foundation/Json.h"
#include "platform/http/HttpError.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

namespace platform::backend {
namespace {

using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRest;
using platform::testing::runToCompletion;

constexpr const char* userId = "0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71";

struct Milestone {
  std::string name;
  std::int64_t target = 0;
  static Milestone fromJSON(const json::Object& o) {
    return {o.required<std::string>("name"), o.required<std::int64_t>("target")};
  }
  void toJSON(json::Writer& w) const {
    w.field("user_id", std::string(userId));
    w.field("kind", std::string("custom"));
    w.field("metric", std::string("words"));
    w.field("target", target);
    w.field("name", name);
  }
};

class TableQueryTest : public ::testing::Test {
 protected:
  LoopbackBackend server;
  LoopbackRest rest{server};
  std::shared_ptr<BackendClient> client = BackendClient::create(
      server.url(), std::string(LoopbackBackend::publishableKey), http::HttpClient::create());

  template <class T>
  T run(const TableQuery& query) {
    return runToCompletion(query.execute<T>());
  }
  std::exception_ptr failureOf(const TableQuery& query) {
    try {
      runToCompletion(query.executeDiscardingBody());
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
};

TEST_F(TableQueryTest, EachOperationSendsExactlyItsRequest) {
  const Milestone milestone{"Ten", 10};
  struct Case {
    std::string name;
    TableQuery query;
    std::string method, rawQuery, prefer, accept, body;
  };
  const std::string key(LoopbackBackend::publishableKey);
  const std::vector<Case> cases = {
      {"filtered read",
       client->from("milestones")
           .select("*, name")
           .eq("user_id", userId)
           .lt("target", "100")
           .order("target", {.ascending = false})
           .order("name")
           .limit(5),
       "GET",
       "select=%2A%2Cname&user_id=eq.0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71&target=lt.100&order="
       "target.desc.nullslast%2Cname.asc.nullslast&limit=5",
       "", "application/json", ""},
      {"range",
       client->from("milestones")
           .select()
           .order("created_at", {.ascending = true, .nullsFirst = true})
           .range(1000, 1999),
       "GET", "select=%2A&order=created_at.asc.nullsfirst&offset=1000&limit=1000", "",
       "application/json", ""},
      {"insert one, single row back",
       std::move(client->from("milestones")
                     .insert(milestone, Returning::representation)
                     .select("*")
                     .single()),
       "POST", "select=%2A", "return=representation", "application/vnd.pgrst.object+json",
       R"({"user_id":")" + std::string(userId) +
           R"(","kind":"custom","metric":"words","target":10,"name":"Ten"})"},
      {"insert without preference", client->from("milestones").insert(std::vector{milestone}),
       "POST", "", "", "application/json",
       R"([{"user_id":")" + std::string(userId) +
           R"(","kind":"custom","metric":"words","target":10,"name":"Ten"}])"},
      {"upsert merging", client->from("milestones").upsert(milestone, "id"), "POST",
       "on_conflict=id", "resolution=merge-duplicates,return=representation", "application/json",
       R"({"user_id":")" + std::string(userId) +
           R"(","kind":"custom","metric":"words","target":10,"name":"Ten"})"},
      {"upsert ignoring",
       client->from("milestones")
           .upsert(std::vector<Milestone>{}, "user_id, text", true)
           .select("*"),
       "POST", "on_conflict=user_id%2Ctext&select=%2A",
       "resolution=ignore-duplicates,return=representation", "application/json", "[]"},
      {"update", client->from("milestones").update(milestone).eq("id", userId).is("name", "null"),
       "PATCH", "id=eq.0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71&name=is.null", "return=representation",
       "application/json",
       R"({"user_id":")" + std::string(userId) +
           R"(","kind":"custom","metric":"words","target":10,"name":"Ten"})"},
      {"delete", client->from("milestones").delete_().eq("id", userId), "DELETE",
       "id=eq.0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71", "return=representation", "application/json",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    failureOf(c.query);  // the single-row insert may fail on the answer; the request is what counts
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, "/rest/v1/milestones");
    EXPECT_EQ(sent.rawQuery, c.rawQuery);
    EXPECT_EQ(sent.header("Apikey"), key);
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + key);
    EXPECT_EQ(sent.header("Prefer").value_or(""), c.prefer);
    EXPECT_EQ(sent.header("Accept"), c.accept);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Content-Type").value_or(""), c.body.empty() ? "" : "application/json");
  }
}

TEST_F(TableQueryTest, AFilterValueReachesTheServerExactlyAndCannotChangeTheQuery) {
  for (const std::string text : {"a&b=c", "x,y(z)", "1+1 = 2", "100%", "\"quoted\" 'single'",
                                 "line\nbreak", "中文词", "or=(id.eq.1)", "a.b:c*"}) {
    SCOPED_TRACE(text);
    rest.seed("milestones", json::encode(Milestone{text, 1}, json::DateForm::iso8601));
    server.clearRequests();
    const auto rows =
        run<std::vector<Milestone>>(client->from("milestones").select().eq("name", text));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, text);
    const auto sent = server.requests().at(0);
    ASSERT_EQ(sent.query.size(), 2u);
    EXPECT_EQ(sent.query[1], (std::pair<std::string, std::string>{"name", "eq." + text}));
    EXPECT_EQ(sent.rawQuery.find_first_of(" +"), std::string::npos);
  }
}

Task<std::optional<std::string>> token(std::optional<std::string> value) { co_return value; }
Task<std::optional<std::string>> failingToken() {
  throw std::runtime_error("refresh failed");
  co_return std::nullopt;
}

TEST_F(TableQueryTest, TheAccessTokenSourceGivesTheBearerTokenOrFailsTheRequest) {
  const std::string key(LoopbackBackend::publishableKey);
  client->setAccessTokenSource([] { return token("user-access-token"); });
  run<std::vector<Milestone>>(client->from("milestones").select());
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer user-access-token");
  EXPECT_EQ(server.requests().back().header("Apikey"), key);

  client->setAccessTokenSource([] { return token(std::nullopt); });
  run<std::vector<Milestone>>(client->from("milestones").select());
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + key);

  client->setAccessTokenSource(failingToken);
  const auto failure = failureOf(client->from("milestones").select());
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

TEST_F(TableQueryTest, AnErrorAnswerIsKeptAndABadAnswerIsADecodingError) {
  const auto backendError = [&](const TableQuery& query) {
    try {
      std::rethrow_exception(failureOf(query));
    } catch (const BackendError& error) {
      return error;
    } catch (...) {
    }
    ADD_FAILURE() << "not a BackendError";
    return BackendError(0, "");
  };
  const auto single = backendError(client->from("milestones").select().single());
  EXPECT_EQ(single.status(), 406);
  EXPECT_EQ(single.code(), "PGRST116");
  EXPECT_EQ(single.details(), "The result contains 0 rows");
  EXPECT_EQ(single.description(),
            "Cannot coerce the result to a single JSON object (PGRST116, HTTP 406)");

  server.failNext(LoopbackFault::errorStatus(502, "<html><body>Bad gateway</body></html>"));
  EXPECT_EQ(backendError(client->from("milestones").select()).description(), "HTTP 502");

  const auto decodingFails = [&](LoopbackFault fault) {
    server.failNext(fault);
    EXPECT_THROW(run<std::vector<Milestone>>(client->from("milestones").select()),
                 json::DecodingError);
  };
  decodingFails(LoopbackFault::errorStatus(200, "<html>captive portal</html>"));
  decodingFails(LoopbackFault::errorStatus(200, R"([{"name":"a","target":"ten"}])"));
  decodingFails(LoopbackFault::errorStatus(200, R"({"name":"a","target":1})"));
  decodingFails(LoopbackFault::errorStatus(200, R"([{"name":"a","target":1},{"na)"));

  rest.seed("milestones", json::encode(Milestone{"a", 1}, json::DateForm::iso8601));
  server.failNext(LoopbackFault::truncatedBody());
  EXPECT_THROW(run<std::vector<Milestone>>(client->from("milestones").select()), http::HttpError);
}

TEST(BackendClientTest, JoinsTheBaseURLAndEncodesEveryPathSegmentAndQueryItem) {
  const auto http = http::HttpClient::create();
  const auto client = BackendClient::create("http://127.0.0.1:9/prefix//", "key", http);
  BackendRequest request;
  request.service = "storage/v1";
  request.path = {"object", "feedback", "a b/../c?d#e"};
  request.query = {{"redirect_to", "vorn://x?y=1&z=+"}, {"na me", "中"}};
  EXPECT_EQ(client->urlOf(request),
            "http://127.0.0.1:9/prefix/storage/v1/object/feedback/a%20b%2F..%2Fc%3Fd%23e"
            "?redirect_to=vorn%3A%2F%2Fx%3Fy%3D1%26z%3D%2B&na%20me=%E4%B8%AD");
  for (const std::string bad :
       {"ftp://host", "https://", "https:///path", "https://host/?q=1", "host.example.co"}) {
    EXPECT_THROW(BackendClient::create(bad, "key", http), std::invalid_argument) << bad;
  }
}

TEST_F(TableQueryTest, APathSegmentThatWouldNameAnotherResourceIsRefusedBeforeAnythingIsSent) {
  server.mount("/functions/v1", [](const platform::testing::LoopbackRequest&) {
    return platform::testing::LoopbackResponse{200, {}, "{}"};
  });
  const auto tokenAsks = std::make_shared<int>(0);
  client->setAccessTokenSource([tokenAsks] {
    ++*tokenAsks;
    return token(std::nullopt);
  });
  struct Case {
    std::string segment;
    std::string rawSegment;  // as it reaches the server; empty: refused
  };
  const std::vector<Case> cases = {
      {"..", ""}, {".", ""}, {"", ""}, {"%2e%2e", "%252e%252e"}, {"a/b", "a%2Fb"}, {"..a", "..a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("segment \"" + c.segment + "\"");
    struct Call {
      std::string service;
      std::function<Task<http::HttpResponse>()> send;
    };
    const std::vector<Call> calls = {
        {"/functions/v1/", [&] { return client->functions().invokeForResponse(c.segment); }},
        {"/rest/v1/", [&] { return client->from(c.segment).select().run(); }}};
    for (const auto& call : calls) {
      server.clearRequests();
      *tokenAsks = 0;
      if (c.rawSegment.empty()) {
        EXPECT_THROW(runToCompletion(call.send()), std::invalid_argument);
        EXPECT_EQ(server.requestCount(), 0u);
        EXPECT_EQ(*tokenAsks, 0);
      } else {
        try {
          runToCompletion(call.send());
        } catch (const BackendError&) {
          // The table does not exist; what matters is where the request went.
        }
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests().at(0).rawPath, call.service + c.rawSegment);
      }
    }
  }
}

TEST(BackendErrorTest, ReadsEveryShapeOfErrorAnswer) {
  using namespace std::string_literals;
  struct Case {
    int status;
    std::string body;
    std::string message, code, description;
  };
  const std::vector<Case> cases = {
      {409,
       R"({"code":"23505","details":"Key (user_id, text)=(u, a) already exists.","hint":null,"message":"duplicate key"})",
       "duplicate key", "23505", "duplicate key (23505, HTTP 409)"},
      {401, R"({"message":"Invalid API key","hint":"Double check your key."})", "Invalid API key",
       "", "Invalid API key (HTTP 401)"},
      {403, R"({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})",
       "Token has expired or is invalid", "otp_expired",
       "Token has expired or is invalid (otp_expired, HTTP 403)"},
      {503, "upstream connect error", "upstream connect error", "",
       "upstream connect error (HTTP 503)"},
      {500, "<!DOCTYPE html><html>...</html>", "", "", "HTTP 500"},
      {500, "", "", "", "HTTP 500"},
      // Control characters would cut the description short or forge lines where it is printed.
      {500, "\0boom\x1b[31m red\r\nX-Forged: 1\n"s, "boom [31m red X-Forged: 1", "",
       "boom [31m red X-Forged: 1 (HTTP 500)"},
      {500, "bad \xff\xfe byte", "bad \uFFFD\uFFFD byte", "", "bad \uFFFD\uFFFD byte (HTTP 500)"},
      {500, "\0\x1b\r\n"s, "", "", "HTTP 500"},
      {500, R"({"message":"\u0000lost\u001b[0m\r\nline\t","code":"X\u0000"})", "lost [0m line", "X",
       "lost [0m line (X, HTTP 500)"},
      {500, "{\"message\":\"caf\xe9 closed\"}", "caf\uFFFD closed", "",
       "caf\uFFFD closed (HTTP 500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto error = BackendError::fromResponse({c.status, {}, c.body});
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.description(), c.description);
  }
  const auto full = BackendError::fromResponse({409, {}, cases[0].body});
  EXPECT_EQ(full.details(), "Key (user_id, text)=(u, a) already exists.");
  EXPECT_EQ(full.hint(), std::nullopt);
}

}  // namespace
}  // namespace platform::backend
