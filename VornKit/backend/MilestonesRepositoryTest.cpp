#include "VornKit/backend/MilestonesRepository.h"

#include "VornKit/backend/RequestCases.h"
#include "platform/backend/BackendError.h"
#include "platform/http/HttpError.h"

namespace vorn::testing {
namespace {

using platform::Date;
using platform::testing::LoopbackFault;

const Date may1 = Date::fromUnixTime(1714521600.0);  // 2024-05-01T00:00:00Z
const platform::Uuid milestoneId = *platform::Uuid::parse("9F8E7D6C-5B4A-4C3D-8E2F-1A0B9C8D7E6F");

class MilestonesRepositoryTest : public RepositoryFixture {
 protected:
  MilestonesRepositoryTest() {
    rest.setNow([] { return may1; });
  }
  MilestonesRepository repository{client};
  const std::string user = userId.lowercaseString();
};

TEST_F(MilestonesRepositoryTest, EachOperationSendsItsRequest) {
  const std::vector<MilestoneCatalog::Preset> presets = {{MilestoneMetric::streak, 7, "七天"},
                                                         {MilestoneMetric::total, 100, "百词"},
                                                         {MilestoneMetric::streak, 7, "七天"}};
  const std::string id = milestoneId.lowercaseString(), rest_ = "/rest/v1/milestones",
                    json = "application/json";
  const auto row = [&](std::string kind, std::string metric, int target, std::string name) {
    return R"({"user_id":")" + user + R"(","kind":")" + kind + R"(","metric":")" + metric +
           R"(","target":)" + std::to_string(target) + R"(,"name":")" + name + "\"}";
  };
  const std::vector<RequestCase> cases = {
      {"listAll",
       [&] { run(repository.listAll()); },
       {"GET", rest_, "select=*&order=created_at.asc.nullslast", "", json, ""}},
      {"insertCustom, target and name unchanged",
       [&] { run(repository.insertCustom(MilestoneMetric::mastered, 0, " x ", userId)); },
       {"POST", rest_, "select=*", "return=representation", "application/vnd.pgrst.object+json",
        row("custom", "mastered", 0, " x ")}},
      {"insertCustom, negative target",
       [&] { run(repository.insertCustom(MilestoneMetric::reviews, -5, "负", userId)); },
       {"POST", rest_, "select=*", "return=representation", "application/vnd.pgrst.object+json",
        row("custom", "reviews", -5, "负")}},
      {"seedPresets, in order with duplicates",
       [&] { EXPECT_EQ(run(repository.seedPresets(presets, userId)).size(), 3u); },
       {"POST", rest_, "select=*", "return=representation", json,
        "[" + row("preset", "streak", 7, "七天") + "," + row("preset", "total", 100, "百词") + "," +
            row("preset", "streak", 7, "七天") + "]"}},
      {"markAchieved",
       [&] { run(repository.markAchieved(milestoneId, may1 + 0.25)); },
       {"PATCH", rest_, "id=eq." + id, "return=representation", json,
        R"({"achieved_at":"2024-05-01T00:00:00.250Z"})"}},
      {"delete",
       [&] { run(repository.delete_(milestoneId)); },
       {"DELETE", rest_, "id=eq." + id, "return=representation", json, ""}},
  };
  expectEachSendsItsRequest(server, cases);
}

TEST_F(MilestonesRepositoryTest, SeedingTheCataloguePresetsStoresOnePresetRowEachInOneRequest) {
  EXPECT_TRUE(run(repository.seedPresets({}, userId)).empty());
  EXPECT_EQ(server.requestCount(), 0u);

  const auto& presets = MilestoneCatalog::presets();
  const auto stored = run(repository.seedPresets(presets, userId));
  EXPECT_EQ(server.requestCount(), 1u);
  ASSERT_EQ(stored.size(), presets.size());
  for (std::size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE(presets[i].name);
    EXPECT_EQ(stored[i].kind, MilestoneKind::preset);
    EXPECT_EQ(stored[i].metric, presets[i].metric);
    EXPECT_EQ(stored[i].target, presets[i].target);
    EXPECT_EQ(stored[i].name, presets[i].name);
    EXPECT_EQ(stored[i].userId, userId);
    EXPECT_FALSE(stored[i].isAchieved());
  }
  EXPECT_EQ(run(repository.listAll()), stored);
}

TEST_F(MilestonesRepositoryTest, RowsListOldestFirstAndAchievingOrDeletingAMissingRowIsNoError) {
  rest.setNow([] { return may1 + 60; });
  const auto newer = run(repository.insertCustom(MilestoneMetric::total, 50, "newer", userId));
  rest.setNow([] { return may1; });
  const auto older = run(repository.insertCustom(MilestoneMetric::streak, 3, "older", userId));
  EXPECT_EQ(run(repository.listAll()), (std::vector<Milestone>{older, newer}));

  run(repository.markAchieved(older.id, may1 + 7));
  run(repository.delete_(newer.id));
  run(repository.markAchieved(milestoneId, may1));
  run(repository.delete_(milestoneId));
  const auto left = run(repository.listAll());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].achievedAt, may1 + 7);
}

TEST_F(MilestonesRepositoryTest, FailuresAreDatabaseErrors) {
  // A stored row whose answer is not one object.
  server.failNext(LoopbackFault::errorStatus(201, "[]"));
  expectDatabaseError<platform::json::DecodingError>(
      repository.insertCustom(MilestoneMetric::total, 1, "a", userId));
  server.failNext(LoopbackFault::errorStatus(401, R"({"message":"JWT expired"})"));
  expectDatabaseError<platform::backend::BackendError>(
      repository.seedPresets(MilestoneCatalog::presets(), userId));
  server.failNext(LoopbackFault::errorStatus(500, "{}"));
  expectDatabaseError<platform::backend::BackendError>(repository.markAchieved(milestoneId, may1));
  server.failNext(LoopbackFault::dropAfterHandling());
  expectDatabaseError<platform::http::HttpError>(repository.delete_(milestoneId));
  server.failNext(LoopbackFault::errorStatus(200, R"([{"id":"x"}])"));
  expectDatabaseError<platform::json::DecodingError>(repository.listAll());
}

}  // namespace
}  // namespace vorn::testing
