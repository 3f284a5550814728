#include "VornKit/backend/ReviewsRepository.h"

#include "VornKit/backend/RepositoryFixture.h"
#include "VornKit/backend/RequestCases.h"
#include "platform/backend/BackendError.h"

namespace vorn::testing {
namespace {

using platform::Date;
using platform::testing::LoopbackFault;

const Date may1 = Date::fromUnixTime(1714521600.0);  // 2024-05-01T00:00:00Z

class ReviewsRepositoryTest : public RepositoryFixture {
 protected:
  ReviewsRepositoryTest() {
    seedWords(2);
    rest.setNow([] { return may1 + 0.123456; });
  }
  // `count` reviews of word 0, the n-th answered n seconds after May 1st.
  void seedReviews(int count) {
    std::string rows;
    for (int n = 0; n < count; ++n) {
      rows += (rows.empty() ? "[" : ",") + std::string(R"({"word_id":")") +
              wordId(0).lowercaseString() + R"(","user_id":")" + userId.lowercaseString() +
              R"(","mode":"listen","correct":true,"rating":3,"reviewed_at":")" +
              platform::iso8601String(may1 + n) + "\"}";
    }
    if (!rows.empty()) rest.seed("reviews", rows + "]");
  }
  ReviewsRepository repository{client};
};

TEST_F(ReviewsRepositoryTest, EachOperationSendsItsRequest) {
  const std::string word = wordId(0).lowercaseString(), user = userId.lowercaseString(),
                    json = "application/json";
  const ReviewInsert bare{wordId(0), ReviewMode::dictation, std::nullopt,
                          false,     ReviewRating::again,   std::nullopt};
  const ReviewInsert full{wordId(0), ReviewMode::fillBlank, "typed",
                          true,      ReviewRating::good,    1500};
  const std::vector<RequestCase> cases = {
      {"insert, optionals absent",
       [&] { EXPECT_EQ(run(repository.insert(bare, userId)).reviewedAt, may1 + 0.123456); },
       {"POST", "/rest/v1/reviews", "select=*", "return=representation",
        "application/vnd.pgrst.object+json",
        R"({"word_id":")" + word + R"(","user_id":")" + user +
            R"(","mode":"dictation","input":null,"correct":false,"rating":1,"response_time_ms":null})"}},
      {"insert, all given",
       [&] { EXPECT_EQ(run(repository.insert(full, userId, may1 + 0.5)).reviewedAt, may1 + 0.5); },
       {"POST", "/rest/v1/reviews", "select=*", "return=representation",
        "application/vnd.pgrst.object+json",
        R"({"word_id":")" + word + R"(","user_id":")" + user +
            R"(","mode":"fill_blank","input":"typed","correct":true,"rating":3,"response_time_ms":1500,)"
            R"("reviewed_at":"2024-05-01T00:00:00.500Z"})"}},
      {"recentReviewDates",
       [&] { run(repository.recentReviewDates(userId, 7)); },
       {"GET", "/rest/v1/reviews",
        "select=reviewed_at&user_id=eq." + user + "&order=reviewed_at.desc.nullslast&limit=7", "",
        json, ""}},
      {"listAll",
       [&] { run(repository.listAll(userId, 10)); },
       {"GET", "/rest/v1/reviews",
        "select=*&user_id=eq." + user + "&order=reviewed_at.desc.nullslast&offset=0&limit=10", "",
        json, ""}},
      {"historyForWord",
       [&] { run(repository.historyForWord(wordId(0), 3)); },
       {"GET", "/rest/v1/reviews",
        "select=*&word_id=eq." + word + "&order=reviewed_at.desc.nullslast&limit=3", "", json, ""}},
  };
  expectEachSendsItsRequest(server, cases);
}

TEST_F(ReviewsRepositoryTest, ReadsComeBackNewestFirstWithTheBackendsDates) {
  seedReviews(3);
  EXPECT_EQ(run(repository.recentReviewDates(userId, 2)), (std::vector<Date>{may1 + 2, may1 + 1}));
  const auto history = run(repository.historyForWord(wordId(0), 10));
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].reviewedAt, may1 + 2);
  EXPECT_TRUE(run(repository.historyForWord(wordId(1), 10)).empty());
}

TEST_F(ReviewsRepositoryTest, ListAllPagesUpToTheMaximumAndWarnsWhenItIsReached) {
  struct Case {
    int rows;
    std::int64_t maxRows;
    std::size_t requests, listed;
    bool warns;
  };
  int seeded = 0;
  for (const auto& c : std::vector<Case>{
           {0, 0, 0, 0, true}, {1000, 5000, 2, 1000, false}, {3000, 2500, 3, 2500, true}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, maxRows " + std::to_string(c.maxRows));
    seedReviews(c.rows - seeded);
    seeded = c.rows;
    server.clearRequests();
    platform::DiagnosticCapture capture;
    const auto rows = run(repository.listAll(userId, c.maxRows));
    EXPECT_EQ(rows.size(), c.listed);
    EXPECT_EQ(server.requestCount(), c.requests);
    const std::vector<std::string> warning = {
        "[StatsCalculator] reviews 撞到 maxRows=" + std::to_string(c.maxRows) +
        " 截断；掌握曲线早期段可能不准。"};
    EXPECT_EQ(capture.lines(), c.warns ? warning : std::vector<std::string>{});
  }
}

TEST_F(ReviewsRepositoryTest, FailuresAreDatabaseErrorsAndAFailingPageGivesNoRows) {
  seedReviews(1500);
  server.failNext(
      LoopbackFault::errorStatus(500, R"({"message":"down"})"), 1,
      [](const platform::testing::LoopbackRequest& r) { return r.queryValue("offset") == "1000"; });
  expectDatabaseError<platform::backend::BackendError>(repository.listAll(userId, 5000));
  // The stored row whose answer is not one object: the insert still fails.
  server.failNext(LoopbackFault::errorStatus(201, "[]"));
  const ReviewInsert bare{wordId(0), ReviewMode::listen, std::nullopt,
                          true,      ReviewRating::easy, std::nullopt};
  expectDatabaseError<platform::json::DecodingError>(repository.insert(bare, userId));
  // A review of a word the backend does not have.
  const ReviewInsert orphan{wordId(9), ReviewMode::listen, std::nullopt,
                            true,      ReviewRating::easy, std::nullopt};
  expectDatabaseError<platform::backend::BackendError>(repository.insert(orphan, userId));
}

}  // namespace
}  // namespace vorn::testing
