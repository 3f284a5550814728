#include "VornKit/backend/WordProgressRepository.h"

#include "VornKit/backend/RepositoryFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/JsonError.h"

namespace vorn::testing {
namespace {

using platform::Date;
using platform::testing::LoopbackFault;

const Date may1 = Date::fromUnixTime(1714521600.0);  // 2024-05-01T00:00:00Z

WordProgressUpdate updateAt(Date reviewed, std::optional<double> stability = std::nullopt) {
  return WordProgressUpdate{2.5, 1,         1,         reviewed + 86400,      reviewed, 1,
                            1,   stability, stability, FSRSCardState::review, 0};
}

class WordProgressRepositoryTest : public RepositoryFixture {
 protected:
  void seedProgress(int n, Date due, std::optional<Date> reviewed) {
    std::string row = R"({"word_id":")" + wordId(n).lowercaseString() + R"(","user_id":")" +
                      userId.lowercaseString() + R"(","due_at":")" + platform::iso8601String(due) +
                      "\"";
    if (reviewed) row += R"(,"last_reviewed_at":")" + platform::iso8601String(*reviewed) + "\"";
    rest.seed("word_progress", row + "}");
  }
  WordProgressRepository repository{client};
};

TEST_F(WordProgressRepositoryTest, EachOperationSendsItsRequest) {
  seedWords(2);
  seedProgress(0, may1, may1);
  const std::string id0 = wordId(0).lowercaseString(), id1 = wordId(1).lowercaseString(),
                    user = userId.lowercaseString();
  const std::string fields =
      R"("ease_factor":2.5,"interval_days":1,"repetitions":1,"due_at":"2024-05-02T00:00:00.500Z",)"
      R"("last_reviewed_at":"2024-05-01T00:00:00.500Z","total_reviews":1,"correct_reviews":1,)";
  const Date reviewed = may1 + 0.5;
  struct Case {
    std::string name;
    std::function<void()> call;
    std::vector<SentRequest> requests;
  };
  const std::string json = "application/json";
  const std::vector<Case> cases = {
      {"dueWords",
       [&] { run(repository.dueWords(may1 + 0.25, 50)); },
       {{"GET", "/rest/v1/word_progress",
         "select=*,words!inner(status)&words.status=eq.ready&due_at=lt.2024-05-01T00:00:00.250Z&"
         "order=due_at.asc.nullslast&limit=50",
         "", json, ""}}},
      {"listAll",
       [&] { run(repository.listAll(10)); },
       {{"GET", "/rest/v1/word_progress", "select=*&order=word_id.asc.nullslast&offset=0&limit=10",
         "", json, ""}}},
      {"get",
       [&] { run(repository.get(wordId(0))); },
       {{"GET", "/rest/v1/word_progress", "select=*&word_id=eq." + id0 + "&limit=1", "", json,
         ""}}},
      {"upsert without FSRS values",
       [&] { run(repository.upsert(wordId(1), userId, updateAt(reviewed))); },
       {{"POST", "/rest/v1/word_progress", "on_conflict=word_id",
         "resolution=merge-duplicates,return=representation", json,
         R"({"word_id":")" + id1 + R"(","user_id":")" + user + R"(",)" + fields +
             R"("fsrs_state":2,"lapses":0})"}}},
      {"upsert with FSRS values",
       [&] { run(repository.upsert(wordId(1), userId, updateAt(reviewed, 0.25))); },
       {{"POST", "/rest/v1/word_progress", "on_conflict=word_id",
         "resolution=merge-duplicates,return=representation", json,
         R"({"word_id":")" + id1 + R"(","user_id":")" + user + R"(",)" + fields +
             R"("stability":0.25,"difficulty":0.25,"fsrs_state":2,"lapses":0})"}}},
      {"updateIfNewer",
       [&] { run(repository.updateIfNewer(wordId(0), userId, updateAt(reviewed))); },
       {{"GET", "/rest/v1/word_progress", "select=*&word_id=eq." + id0 + "&limit=1", "", json, ""},
        {"PATCH", "/rest/v1/word_progress",
         "word_id=eq." + id0 + "&last_reviewed_at=lt.2024-05-01T00:00:00.500Z&select=*",
         "return=representation", json, "{" + fields + R"("fsrs_state":2,"lapses":0})"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    c.call();
    std::vector<SentRequest> requests;
    for (const auto& request : server.requests()) requests.push_back(sent(request));
    EXPECT_EQ(requests, c.requests);
  }
}

TEST_F(WordProgressRepositoryTest, DueWordsAreReadyWordsDueStrictlyBefore) {
  seedWords(4);
  rest.seed("words", R"({"id":"11111111-2222-4333-8444-555555555555","user_id":")" +
                         userId.lowercaseString() +
                         R"(","text":"pending","raw_text":"p","status":"pending_ai"})");
  seedProgress(0, may1, {});         // due exactly at the moment
  seedProgress(1, may1 - 60, may1);  // due
  seedProgress(2, may1 - 30, {});    // due
  seedProgress(3, may1 + 1, {});     // not yet
  rest.seed("word_progress", R"({"word_id":"11111111-2222-4333-8444-555555555555","user_id":")" +
                                 userId.lowercaseString() +
                                 R"(","due_at":"2024-04-01T00:00:00Z"})");
  const auto due = run(repository.dueWords(may1, 10));
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].wordId, wordId(1));
  EXPECT_EQ(due[0].lastReviewedAt, may1);
  EXPECT_EQ(due[1].wordId, wordId(2));
  EXPECT_EQ(due[1].dueAt, may1 - 30);
}

TEST_F(WordProgressRepositoryTest, ListAllPagesUpToTheMaximumAndWarnsWhenItIsReached) {
  struct Case {
    int rows;
    std::int64_t maxRows;
    std::size_t requests, listed;
    bool warns;
  };
  int seeded = 0;
  for (const auto& c : std::vector<Case>{{0, 0, 0, 0, true},
                                         {999, 1000, 1, 999, false},
                                         {1000, 1000, 1, 1000, true},
                                         {2600, 2500, 3, 2500, true},
                                         {2600, 5000, 3, 2600, false}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, maxRows " + std::to_string(c.maxRows));
    seedWords(c.rows - seeded, seeded);
    std::string rows;
    for (; seeded < c.rows; ++seeded) {
      rows += (rows.empty() ? "[" : ",") + std::string(R"({"word_id":")") +
              wordId(seeded).lowercaseString() + R"(","user_id":")" + userId.lowercaseString() +
              "\"}";
    }
    if (!rows.empty()) rest.seed("word_progress", rows + "]");
    server.clearRequests();
    platform::DiagnosticCapture capture;
    EXPECT_EQ(run(repository.listAll(c.maxRows)).size(), c.listed);
    EXPECT_EQ(server.requestCount(), c.requests);
    const std::vector<std::string> warning = {
        "[WordProgress] listAll 撞 maxRows=" + std::to_string(c.maxRows) +
        " 截断;分组/统计可能不全。"};
    EXPECT_EQ(capture.lines(), c.warns ? warning : std::vector<std::string>{});
  }
}

TEST_F(WordProgressRepositoryTest, UpdateIfNewerWritesOnlyOverAnOlderRowAndNeverCreatesOne) {
  seedWords(5);
  seedProgress(0, may1, may1 + 10);  // newer
  seedProgress(1, may1, may1);       // equal
  seedProgress(2, may1, may1 - 10);  // older
  seedProgress(3, may1, {});         // never reviewed
  struct Case {
    int word;
    std::size_t requests;
    bool written;
  };
  for (const auto& c :
       std::vector<Case>{{0, 1, false}, {1, 1, false}, {2, 2, true}, {3, 2, true}, {4, 2, false}}) {
    SCOPED_TRACE(c.word);
    server.clearRequests();
    EXPECT_EQ(run(repository.updateIfNewer(wordId(c.word), userId, updateAt(may1))), c.written);
    EXPECT_EQ(server.requestCount(), c.requests);
  }
  EXPECT_EQ(rest.rowCount("word_progress"), 4u);
  EXPECT_EQ(run(repository.get(wordId(2)))->lastReviewedAt, may1);
  EXPECT_EQ(run(repository.get(wordId(4))), std::nullopt);

  server.failNext(LoopbackFault::errorStatus(500, R"({"message":"down"})"));
  server.clearRequests();
  expectDatabaseError<platform::backend::BackendError>(
      repository.updateIfNewer(wordId(2), userId, updateAt(may1 + 99)));
  EXPECT_EQ(server.requestCount(), 1u);
}

// The row may change between the read and the write (an older update whose answer was lost lands
// late): the read's answer is replaced by a stale one, and the write must still go only over a row
// older than the update.
TEST_F(WordProgressRepositoryTest, UpdateIfNewerNeverWritesOverARowReviewedSinceItsRead) {
  struct Case {
    std::string name;
    std::optional<Date> read, stored;
    bool written;
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {"read older, newer since", may1 - 10, may1 + 10, false, 2},
      {"read older, still older", may1 - 10, may1 - 5, true, 2},
      {"read never reviewed, newer since", std::nullopt, may1 + 10, false, 3},
      {"read never reviewed, older since", std::nullopt, may1 - 10, true, 3},
      {"read never reviewed, still so", std::nullopt, std::nullopt, true, 2},
  };
  seedWords(static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int word = static_cast<int>(i);
    seedProgress(word, may1, c.stored);
    std::string staleRow =
        R"([{"word_id":")" + wordId(word).lowercaseString() + R"(","user_id":")" +
        userId.lowercaseString() +
        R"(","ease_factor":2.5,"interval_days":0,"repetitions":0,"due_at":"2024-05-01T00:00:00Z",)"
        R"("total_reviews":0,"correct_reviews":0,"created_at":"2024-05-01T00:00:00Z",)"
        R"("updated_at":"2024-05-01T00:00:00Z")";
    if (c.read) staleRow += R"(,"last_reviewed_at":")" + platform::iso8601String(*c.read) + "\"";
    server.failNext(LoopbackFault::errorStatus(200, staleRow + "}]"));
    server.clearRequests();
    EXPECT_EQ(run(repository.updateIfNewer(wordId(word), userId, updateAt(may1))), c.written);
    EXPECT_EQ(server.requestCount(), c.requests);
    EXPECT_EQ(run(repository.get(wordId(word)))->lastReviewedAt,
              c.written ? std::optional(may1) : c.stored);
  }
}

TEST_F(WordProgressRepositoryTest, EveryFailureIsADatabaseErrorCarryingTheClientsError) {
  server.failNext(LoopbackFault::errorStatus(400, R"({"code":"22P02","message":"bad"})"));
  expectDatabaseError<platform::backend::BackendError>(repository.dueWords(may1, 5));
  server.failNext(LoopbackFault::errorStatus(200, R"([{"word_id":1}])"));
  expectDatabaseError<platform::json::DecodingError>(repository.listAll(10));
  server.failNext(LoopbackFault::errorStatus(200, "<html>"));
  expectDatabaseError<platform::json::DecodingError>(repository.get(wordId(0)));
  server.clearRequests();
  auto broken = updateAt(may1);
  broken.easeFactor = std::numeric_limits<double>::infinity();
  expectDatabaseError<platform::json::EncodingError>(repository.upsert(wordId(0), userId, broken));
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace vorn::testing
