#include "VornKit/backend/UserSettingsRepository.h"

#include "VornKit/backend/RequestCases.h"
#include "platform/backend/BackendError.h"

namespace vorn::testing {
namespace {

using platform::testing::LoopbackFault;

// An id whose canonical text has upper-case letters; the tables carry it lower-cased.
const platform::Uuid otherUser = *platform::Uuid::parse("ABCDEF01-2345-4678-9ABC-DEF012345678");

class UserSettingsRepositoryTest : public RepositoryFixture {
 protected:
  void seedSettings() {
    rest.seed("user_settings",
              R"({"user_id":")" + userId.lowercaseString() +
                  R"(","notification_times":[{"hour":8,"min":15}],"daily_new_word_limit":12,)"
                  R"("audio_accent":"uk","onboarded":true})");
  }
  UserSettingsRepository repository{client};
};

TEST_F(UserSettingsRepositoryTest, EachOperationSendsItsRequest) {
  UserSettingsUpdate limitOnly;
  limitOnly.dailyNewWordLimit = 30;
  const std::string filter = "user_id=eq.abcdef01-2345-4678-9abc-def012345678&select=*";
  const std::vector<RequestCase> cases = {
      {"get",
       [&] { run(repository.get()); },
       {"GET", "/rest/v1/user_settings", "select=*&limit=1", "", "application/json", ""}},
      {"update of one field",
       [&] { run(repository.update(limitOnly, otherUser)); },
       {"PATCH", "/rest/v1/user_settings", filter, "return=representation", "application/json",
        R"({"daily_new_word_limit":30})"}},
      {"update of nothing",
       [&] { run(repository.update({}, otherUser)); },
       {"PATCH", "/rest/v1/user_settings", filter, "return=representation", "application/json",
        "{}"}},
  };
  expectEachSendsItsRequest(server, cases);
}

TEST_F(UserSettingsRepositoryTest, AMissingRowIsNothingAndAnUpdateChangesOnlyItsFields) {
  UserSettingsUpdate update;
  update.dailyNewWordLimit = 30;
  EXPECT_EQ(run(repository.get()), std::nullopt);
  EXPECT_EQ(run(repository.update(update, userId)), 0);
  EXPECT_EQ(rest.rowCount("user_settings"), 0u);

  seedSettings();
  EXPECT_EQ(run(repository.update(update, userId)), 1);
  EXPECT_EQ(run(repository.update(update, otherUser)), 0);
  const auto settings = run(repository.get());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->userId, userId);
  EXPECT_EQ(settings->dailyNewWordLimit, 30);
  EXPECT_EQ(settings->audioAccent, AudioAccent::uk);
  EXPECT_EQ(settings->notificationTimes, (std::vector<NotificationTime>{{8, 15}}));
  EXPECT_TRUE(settings->onboarded);
}

TEST_F(UserSettingsRepositoryTest, FailuresAreDatabaseErrorsNeverAMissingRow) {
  server.failNext(LoopbackFault::errorStatus(503, R"({"message":"unavailable"})"));
  expectDatabaseError<platform::backend::BackendError>(repository.get());
  server.failNext(LoopbackFault::errorStatus(200, R"([{"user_id":"not-a-uuid"}])"));
  expectDatabaseError<platform::json::DecodingError>(repository.get());
  server.failNext(LoopbackFault::errorStatus(200, R"([{"daily_new_word_limit":30}])"));
  expectDatabaseError<platform::json::DecodingError>(
      repository.update(UserSettingsUpdate{}, userId));
}

}  // namespace
}  // namespace vorn::testing
