#include "testing/LoopbackRest.h"

#include "platform/backend/BackendClient.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

constexpr const char* user = "0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71";
constexpr const char* wordId = "6f1e0c9b-8a71-4b8e-9d6a-0b4c3a527e9d";

class LoopbackRestTest : public ::testing::Test {
 protected:
  LoopbackRestTest() {
    rest.setNow([] { return Date{736000000.123456}; });
    rest.seed("words", std::string(R"([{"id":")") + wordId + R"(","user_id":")" + user +
                           R"(","text":"ready","raw_text":"Ready","status":"ready"},)"
                           R"({"user_id":")" +
                           user + R"(","text":"pending","raw_text":"pending"}])");
  }

  // Sends one raw request; the answer of any status.
  http::HttpResponse send(std::string method, std::string table,
                          std::vector<backend::QueryItem> query,
                          std::vector<http::HttpHeader> headers = {},
                          std::optional<std::string> body = {}) {
    backend::BackendRequest request{std::move(method),
                                    "rest/v1",
                                    {std::move(table)},
                                    std::move(query),
                                    std::move(headers),
                                    std::move(body),
                                    backend::BackendAuthorization::session,
                                    {}};
    return runToCompletion(client->perform(std::move(request)));
  }

  LoopbackBackend server;
  LoopbackRest rest{server};
  std::shared_ptr<backend::BackendClient> client = backend::BackendClient::create(
      server.url(), std::string(LoopbackBackend::publishableKey), http::HttpClient::create());
};

TEST(LoopbackRestDatesTest, WritesMomentsAsTheDatabaseDoes) {
  const double base = 736000000;  // 2024-04-28T12:26:40Z
  EXPECT_EQ(databaseTimestamp(Date{base}), "2024-04-28T12:26:40+00:00");
  EXPECT_EQ(databaseTimestamp(Date{base + 0.5}), "2024-04-28T12:26:40.5+00:00");
  EXPECT_EQ(databaseTimestamp(Date{base + 0.789}), "2024-04-28T12:26:40.789+00:00");
  EXPECT_EQ(databaseTimestamp(Date{base + 0.123456}), "2024-04-28T12:26:40.123456+00:00");
}

TEST_F(LoopbackRestTest, ReadsWithEmbeddingsFiltersOrderAndRangesInTheServersShapes) {
  const auto progress = [&](std::string id, std::string due) {
    return std::string(R"({"word_id":")") + id + R"(","user_id":")" + user + R"(","due_at":")" +
           due + "\"}";
  };
  const auto pendingId = [&] {
    const auto rows = send("GET", "words", {{"select", "id"}, {"text", "eq.pending"}}).body;
    return rows.substr(8, 36);
  }();
  rest.seed("word_progress", "[" + progress(wordId, "2024-05-01T00:00:00Z") + "," +
                                 progress(pendingId, "2024-04-01T00:00:00Z") + "]");

  auto response = send("GET", "word_progress",
                       {{"select", "word_id,due_at,words!inner(status)"},
                        {"words.status", "eq.ready"},
                        {"due_at", "lt.2024-05-01T00:00:00.001+00:00"},
                        {"order", "due_at.asc.nullslast"}});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body,
            std::string(R"([{"word_id":")") + wordId +
                R"(","due_at":"2024-05-01T00:00:00+00:00","words":{"status":"ready"}}])");
  EXPECT_EQ(response.header("Content-Range"), "0-0/*");

  response = send("GET", "words",
                  {{"select", "text"}, {"order", "text.desc"}, {"offset", "1"}, {"limit", "5"}});
  EXPECT_EQ(response.body, R"([{"text":"pending"}])");
  EXPECT_EQ(response.header("Content-Range"), "1-1/*");
  EXPECT_EQ(send("GET", "words", {{"offset", "2"}}).header("Content-Range"), "*/*");

  rest.setMaxRows(1);
  EXPECT_EQ(send("GET", "words", {{"select", "text"}}).body, R"([{"text":"ready"}])");
}

TEST_F(LoopbackRestTest, WritesAnswerWithTheServersStatusesAndRules) {
  const std::vector<http::HttpHeader> representation = {{"Prefer", "return=representation"}};
  const std::string review =
      std::string(R"({"word_id":")") + wordId + R"(","user_id":")" + user +
      R"(","mode":"listen","input":null,"correct":true,"rating":3,"response_time_ms":null})";
  auto response =
      send("POST", "reviews", {{"select", "reviewed_at,rating"}},
           {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}},
           review);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, R"({"reviewed_at":"2024-04-28T12:26:40.123456+00:00","rating":3})");
  EXPECT_EQ(send("POST", "reviews", {}, {}, review).status, 201);
  EXPECT_EQ(rest.rowCount("reviews"), 2u);

  const std::string duplicate =
      std::string(R"([{"user_id":")") + user + R"(","text":"ready","raw_text":"again"}])";
  EXPECT_EQ(send("POST", "words", {}, {}, duplicate).status, 409);
  response = send("POST", "words", {{"on_conflict", "user_id,text"}},
                  {{"Prefer", "resolution=ignore-duplicates,return=representation"}}, duplicate);
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "[]");
  response = send("POST", "words", {{"on_conflict", "user_id,text"}, {"select", "raw_text"}},
                  {{"Prefer", "resolution=merge-duplicates,return=representation"}}, duplicate);
  EXPECT_EQ(response.body, R"([{"raw_text":"again"}])");

  EXPECT_EQ(send("PATCH", "words", {{"text", "eq.ready"}}, {}, R"({"status":"ai_failed"})").status,
            204);
  response =
      send("PATCH", "words", {{"text", "eq.none"}}, representation, R"({"status":"ai_failed"})");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "[]");

  const std::string orphan =
      std::string(R"({"word_id":"11111111-2222-4333-8444-555555555555","user_id":")") + user +
      "\"}";
  EXPECT_EQ(send("POST", "word_progress", {}, {}, orphan).status, 409);

  EXPECT_EQ(send("DELETE", "words", {{"id", std::string("eq.") + wordId}}).status, 204);
  EXPECT_EQ(rest.rowCount("reviews"), 0u);  // cascaded
  EXPECT_EQ(rest.rowCount("words"), 1u);
}

TEST_F(LoopbackRestTest, TakesPreferencesFromThePreferHeaderInAnyCaseOnly) {
  const auto insert = [&](std::string header) {
    const std::string word = std::string(R"({"user_id":")") + user + R"(","text":"w)" +
                             std::to_string(rest.rowCount("words")) + R"(","raw_text":"w"})";
    return send("POST", "words", {{"select", "raw_text"}},
                {{std::move(header), "return=representation"}}, word);
  };
  for (const char* header : {"Prefer", "prefer", "PREFER"}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(insert(header).body, R"([{"raw_text":"w"}])");
  }
  // Another six-letter header beginning with P is not a preference.
  const auto response = insert("Pragma");
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "");
}

TEST_F(LoopbackRestTest, RefusesWhatTheRealServerRefuses) {
  struct Case {
    std::string method, table;
    std::vector<backend::QueryItem> query;
    std::optional<std::string> body;
    int status;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"GET", "nope", {}, {}, 404, "PGRST205"},
      {"GET", "words", {{"colour", "eq.red"}}, {}, 400, "42703"},
      {"GET", "words", {{"id", "eq.not-a-uuid"}}, {}, 400, "22P02"},
      // A '+' left literal in a time reads as a space.
      {"GET", "word_progress", {{"due_at", "lt.2024-05-01T12:34:56.789 08:00"}}, {}, 400, "22007"},
      {"GET", "words", {{"id", "like.x"}}, {}, 400, "PGRST100"},
      {"GET", "word_progress", {{"words.status", "eq.ready"}}, {}, 400, "PGRST108"},
      {"POST", "words", {}, R"({"text":"x"})", 400, "23502"},
      {"POST",
       "words",
       {},
       R"({"user_id":"0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71","text":1,"raw_text":"x"})",
       400,
       "22P02"},
      {"POST", "words", {}, R"({"nope":1})", 400, "PGRST204"},
      {"POST", "words", {}, "not json", 400, "PGRST102"},
      {"POST", "words", {{"on_conflict", "text"}}, "{}", 400, "42P10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.table + " " + c.body.value_or(""));
    const auto response = send(c.method, c.table, c.query, {}, c.body);
    EXPECT_EQ(response.status, c.status);
    EXPECT_NE(response.body.find("\"code\":\"" + c.code + "\""), std::string::npos)
        << response.body;
  }
  EXPECT_EQ(send("GET", "words", {{"select", "text"}, {"text", "eq.ready"}},
                 {{"Accept", "application/vnd.pgrst.object+json"}})
                .body,
            R"({"text":"ready"})");

  backend::BackendRequest keyless{
      "GET", "rest/v1", {"words"}, {}, {}, {}, backend::BackendAuthorization::session, {}};
  auto other = backend::BackendClient::create(server.url(), "wrong", http::HttpClient::create());
  const auto response = runToCompletion(other->perform(std::move(keyless)));
  EXPECT_EQ(response.status, 401);
  EXPECT_EQ(
      response.body,
      R"({"hint":"Double check your Supabase `anon` or `service_role` API key.","message":"Invalid API key"})");
}

TEST_F(LoopbackRestTest, FaultsTakeEffectBeforeOrAfterTheWriteAsChosen) {
  const auto insert = [&] {
    const std::string word = std::string(R"({"user_id":")") + user + R"(","text":"w)" +
                             std::to_string(rest.rowCount("words")) + R"(","raw_text":"w"})";
    backend::BackendRequest request{
        "POST", "rest/v1", {"words"}, {}, {}, word, backend::BackendAuthorization::session, {}};
    try {
      return runToCompletion(client->perform(std::move(request))).status;
    } catch (const std::exception&) {
      return 0;
    }
  };
  const auto posts = [](const LoopbackRequest& request) { return request.method == "POST"; };
  // Every POST: libcurl sends a request dropped on a kept-alive connection once more.
  server.failNext(LoopbackFault::dropBeforeHandling(), -1, posts);
  EXPECT_EQ(insert(), 0);
  EXPECT_EQ(rest.rowCount("words"), 2u);
  server.clearFaults();
  server.failNext(LoopbackFault::dropAfterHandling(), 1, posts);
  EXPECT_EQ(insert(), 0);
  EXPECT_EQ(rest.rowCount("words"), 3u);
  EXPECT_EQ(insert(), 201);

  // A chooser sees the arrival index, so the same sequence of requests meets the same faults.
  server.setFaultChooser(
      [](const LoopbackRequest&, std::size_t index) -> std::optional<LoopbackFault> {
        if (index % 2 == 0) return LoopbackFault::errorStatus(503, R"({"message":"busy"})");
        return std::nullopt;
      });
  server.clearRequests();
  EXPECT_EQ(insert(), 503);
  EXPECT_EQ(insert(), 201);
  EXPECT_EQ(insert(), 503);
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(LoopbackRestTest, MakesANewWordsProgressRowOnlyWhenAskedTo) {
  const auto insert = [&](const std::string& text) {
    return send("POST", "words", {}, {},
                std::string(R"({"user_id":")") + user + R"(","text":")" + text +
                    R"(","raw_text":")" + text + "\"}");
  };
  ASSERT_EQ(insert("without").status, 201);
  EXPECT_EQ(rest.rowCount("word_progress"), 0u);

  rest.setProgressRowsForNewWords(true);
  ASSERT_EQ(insert("with").status, 201);
  const auto word = send("GET", "words", {{"select", "id"}, {"text", "eq.with"}}).body;
  const auto progress =
      send("GET", "word_progress", {{"select", "word_id,user_id,due_at,repetitions"}}).body;
  EXPECT_EQ(progress, R"([{"word_id":")" + word.substr(8, 36) + R"(","user_id":")" + user +
                          R"(","due_at":"2024-04-28T12:26:40.123456+00:00","repetitions":0}])");
  // A word that was already there gets none.
  EXPECT_EQ(send("POST", "words", {{"on_conflict", "user_id,text"}},
                 {{"Prefer", "resolution=merge-duplicates"}},
                 std::string(R"({"user_id":")") + user + R"(","text":"ready","raw_text":"x"})")
                .status,
            201);
  EXPECT_EQ(rest.rowCount("word_progress"), 1u);
}

}  // namespace
}  // namespace platform::testing
