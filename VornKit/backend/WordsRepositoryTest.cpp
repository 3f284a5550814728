#include "VornKit/backend/WordsRepository.h"

#include "VornKit/backend/RepositoryFixture.h"
#include "VornKit/backend/RequestCases.h"
#include "platform/backend/BackendError.h"
#include "platform/http/HttpError.h"

namespace vorn::testing {
namespace {

using platform::Date;

const Date may1 = Date::fromUnixTime(1714521600.0);  // 2024-05-01T00:00:00Z

StarterWord starter(std::string text) {
  return platform::json::decode<StarterWord>(
      R"({"text":)" + platform::json::encode(text, platform::json::DateForm::iso8601) +
          R"(,"raw_text":"Raw","original_sentence":"S.","gist":"g","ipa_uk":"u","ipa_us":"s","meanings":[],)"
          R"("collocations":[],"example_sentences":[],"morphemes":[]})",
      platform::json::DateForm::iso8601);
}

class WordsRepositoryTest : public RepositoryFixture {
 protected:
  WordsRepository repository{client};
  platform::SettableClock clock{may1 + 0.25};
};

TEST_F(WordsRepositoryTest, EachOperationSendsItsRequest) {
  seedWords(1);
  const std::string id = wordId(0).lowercaseString(), user = userId.lowercaseString(),
                    json = "application/json";
  WordAIUpdate ai;
  ai.gist = "gist";
  ai.aiProvider = "p";
  ai.aiGeneratedAt = may1;
  const std::vector<RequestCase> cases = {
      {"list",
       [&] { run(repository.list(5000)); },
       {"GET", "/rest/v1/words", "select=*&order=created_at.desc.nullslast&offset=0&limit=1000", "",
        json, ""}},
      {"get",
       [&] { run(repository.get(wordId(0))); },
       {"GET", "/rest/v1/words", "select=*&id=eq." + id + "&limit=1", "", json, ""}},
      {"insertWithUserId",
       [&] { run(repository.insertWithUserId(WordInsert("  Hello\n", "Hello!"), userId)); },
       {"POST", "/rest/v1/words", "select=*", "return=representation",
        "application/vnd.pgrst.object+json",
        R"({"text":"hello","raw_text":"Hello!","user_id":")" + user + "\"}"}},
      {"importStarterWords",
       [&] { run(repository.importStarterWords({starter(" Agenda\n")}, userId, clock)); },
       {"POST", "/rest/v1/words", "on_conflict=user_id,text&select=*",
        "resolution=ignore-duplicates,return=representation", json,
        R"([{"text":"agenda","raw_text":"Raw","original_sentence":"S.","gist":"g","ipa_uk":"u","ipa_us":"s","meanings":[],)"
        R"("collocations":[],"example_sentences":[],"morphemes":[],"status":"ready","ai_provider":"deepseek-chat",)"
        R"("ai_generated_at":"2024-05-01T00:00:00.250Z","user_id":")" +
            user + "\"}]"}},
      {"applyAIResult",
       [&] { run(repository.applyAIResult(wordId(0), ai)); },
       {"PATCH", "/rest/v1/words", "id=eq." + id, "return=representation", json,
        R"({"gist":"gist","meanings":[],"collocations":[],"example_sentences":[],"morphemes":[],"ai_provider":"p",)"
        R"("ai_generated_at":"2024-05-01T00:00:00.000Z","status":"ready"})"}},
      {"markFailed",
       [&] { run(repository.markFailed(wordId(0))); },
       {"PATCH", "/rest/v1/words", "id=eq." + id, "return=representation", json,
        R"({"status":"ai_failed"})"}},
      {"delete",
       [&] { run(repository.delete_(wordId(0))); },
       {"DELETE", "/rest/v1/words", "id=eq." + id, "return=representation", json, ""}},
  };
  expectEachSendsItsRequest(server, cases);
  EXPECT_EQ(run(repository.get(wordId(0))), std::nullopt);
}

TEST_F(WordsRepositoryTest, ListPagesNewestFirstUpToTheMaximumAndWarnsWhenItIsReached) {
  struct Case {
    int rows;
    std::int64_t maxRows;
    std::size_t requests, listed;
    bool warns;
  };
  int seeded = 0;
  for (const auto& c : std::vector<Case>{{0, -3, 0, 0, true},
                                         {999, 1000, 1, 999, false},
                                         {1000, 1000, 1, 1000, true},
                                         {3000, 2500, 3, 2500, true}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, maxRows " + std::to_string(c.maxRows));
    seedWords(c.rows - seeded, seeded);
    seeded = c.rows;
    server.clearRequests();
    platform::DiagnosticCapture capture;
    const auto words = run(repository.list(c.maxRows));
    EXPECT_EQ(words.size(), c.listed);
    if (!words.empty()) {
      EXPECT_EQ(words.front().id, wordId(c.rows - 1));
    }
    EXPECT_EQ(server.requestCount(), c.requests);
    const std::vector<std::string> warning = {
        "[Words] list 撞 maxRows=" + std::to_string(c.maxRows) + " 截断;列表可能不全。"};
    EXPECT_EQ(capture.lines(), c.warns ? warning : std::vector<std::string>{});
  }
}

TEST_F(WordsRepositoryTest, AWordTextReachesTheBackendExactlyAsGiven) {
  for (const std::string text :
       {"a&b=c", "x,y(z)", "c++ + 1", "100%", "\"q\" 'a'", "two\nlines", "中文"}) {
    SCOPED_TRACE(text);
    const auto word = run(repository.insertWithUserId(WordInsert(text, text), userId));
    EXPECT_EQ(word.rawText, text);
    EXPECT_EQ(word.text, WordInsert(text).text);
    EXPECT_EQ(word.status, WordStatus::pendingAI);
    EXPECT_EQ(run(repository.get(word.id))->rawText, text);
  }
}

TEST_F(WordsRepositoryTest, ImportingStarterWordsWritesNewWordsOnceAndSkipsTheRest) {
  EXPECT_TRUE(run(repository.importStarterWords({}, userId, clock)).empty());
  EXPECT_EQ(server.requestCount(), 0u);
  const std::vector<StarterWord> pack = {starter("Agenda"), starter("Bias")};
  const auto first = run(repository.importStarterWords(pack, userId, clock));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].text, "bias");
  EXPECT_EQ(first[1].status, WordStatus::ready);
  EXPECT_EQ(first[1].aiGeneratedAt, may1 + 0.25);
  EXPECT_TRUE(run(repository.importStarterWords(pack, userId, clock)).empty());
  EXPECT_EQ(rest.rowCount("words"), 2u);
}

TEST_F(WordsRepositoryTest, FailuresAreDatabaseErrorsAndMissingRowsAreNot) {
  run(repository.markFailed(wordId(7)));
  run(repository.delete_(wordId(7)));
  server.failNext(platform::testing::LoopbackFault::errorStatus(200, R"([{"id":"x"}])"));
  expectDatabaseError<platform::json::DecodingError>(repository.list(5000));
  run(repository.insertWithUserId(WordInsert("same"), userId));
  expectDatabaseError<platform::backend::BackendError>(
      repository.insertWithUserId(WordInsert("same"), userId));
  server.failNext(platform::testing::LoopbackFault::truncatedBody());
  expectDatabaseError<platform::http::HttpError>(repository.get(wordId(0)));
}

}  // namespace
}  // namespace vorn::testing
