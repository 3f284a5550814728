#include "VornKit/offline/ReviewSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornKit/model/JsonObjectText.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "VornKit/offline/PendingProgressWrite.h"
#include "VornKit/offline/PendingReviewWrite.h"

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;
using namespace vorn::testing;

constexpr auto kFiles = DateForm::secondsSince2001;

TEST(OfflineRecordsJson, QueueEntriesAreCompactInFieldOrderWithNumberDatesAndUpperCaseIds) {
  const PendingProgressWrite progress{uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), kWordA, kUser,
                                      sampleUpdate(kAnswered, std::nullopt)};
  EXPECT_EQ(
      platform::json::encode(progress, kFiles),
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","wordId":"0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9",)"
      R"("userId":"5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D","update":{"ease_factor":2.36,"interval_days":6,)"
      R"("repetitions":2,"due_at":750518400.1234568,"last_reviewed_at":750000000.1234568,)"
      R"("total_reviews":3,"correct_reviews":2,"fsrs_state":2,"lapses":1}})");

  PendingReviewWrite review = reviewWrite(kWordA, std::nullopt);
  review.id = uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(
      platform::json::encode(review, kFiles),
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","review":{"word_id":"0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9",)"
      R"("mode":"dictation","correct":true,"rating":3,"response_time_ms":1830},)"
      R"("userId":"5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D","reviewedAt":750000000.1234568})");

  const auto back =
      platform::json::decode<PendingReviewWrite>(platform::json::encode(review, kFiles), kFiles);
  EXPECT_EQ(back.reviewedAt, kAnswered);
  EXPECT_EQ(back.review.responseTimeMs, 1830);
  EXPECT_FALSE(back.review.input);
}

TEST(OfflineRecordsJson, SnapshotRoundTripsAndLeavesOutAbsentSettings) {
  ReviewSnapshot snapshot = sampleSnapshot();
  const std::string bare = platform::json::encode(snapshot, kFiles);
  EXPECT_EQ(bare.find("\"settings\""), std::string::npos);
  EXPECT_LT(bare.find("\"words\":[{\"id\":\"0A1B2C3D-"),
            bare.find("\"progress\":[{\"word_id\":\"0A1B2C3D-"));
  EXPECT_NE(bare.find("\"created_at\":740000000.25"), std::string::npos);
  EXPECT_TRUE(bare.ends_with(R"(],"capturedAt":750000100.5})")) << bare;

  snapshot.settings = sampleSettings();
  const auto back =
      platform::json::decode<ReviewSnapshot>(platform::json::encode(snapshot, kFiles), kFiles);
  EXPECT_EQ(back.words, snapshot.words);
  EXPECT_EQ(back.progress, snapshot.progress);
  EXPECT_EQ(back.settings, snapshot.settings);
  EXPECT_EQ(back.capturedAt, snapshot.capturedAt);
}

TEST(OfflineRecordsJson, ReadingIsStrictExceptForSettingsAndUnknownKeys) {
  const std::string words = platform::json::encode(sampleSnapshot().words, kFiles);
  std::string unknownStatus = words;
  unknownStatus.replace(unknownStatus.find(R"("status":"ready")"), 16, R"("status":"archived")");
  const JsonObjectText file{{"words", words}, {"progress", "[]"}, {"capturedAt", "750000100.5"}};
  struct Case {
    const char* name;
    JsonObjectText text;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"as written", file, true},
      {"null settings", file.with("settings", "null"), true},
      {"unknown key", file.with("schema", R"("v2")"), true},
      {"keys in another order",
       JsonObjectText{{"capturedAt", "1"}, {"progress", "[]"}, {"words", "[]"}}, true},
      {"no capturedAt", file.without("capturedAt"), false},
      {"null words", file.with("words", "null"), false},
      {"date as ISO text", file.with("capturedAt", R"("2024-10-07T13:21:40Z")"), false},
      {"progress not a list", file.with("progress", "{}"), false},
      {"settings missing a key",
       file.with("settings", R"({"user_id":"5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D"})"), false},
      {"unknown word status", file.with("words", unknownStatus), false},
      {"id that is no UUID", file.with("words", R"([{"id":"x"}])"), false},
  };
  for (const auto& c : cases) {
    if (c.readable) {
      EXPECT_NO_THROW(platform::json::decode<ReviewSnapshot>(c.text.text(), kFiles)) << c.name;
    } else {
      EXPECT_THROW(platform::json::decode<ReviewSnapshot>(c.text.text(), kFiles), DecodingError)
          << c.name;
    }
  }

  const auto lower = platform::json::decode<PendingProgressWrite>(
      R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","wordId":"0a1b2c3d-4e5f-4061-8283-a4b5c6d7e8f9",)"
      R"("userId":"5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d","update":)" +
          platform::json::encode(sampleUpdate(), kFiles) + "}",
      kFiles);
  EXPECT_EQ(lower.wordId, kWordA);
  EXPECT_EQ(lower.userId, kUser);
}

}  // namespace
}  // namespace vorn
