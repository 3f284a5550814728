#include "VornKit/model/WordProgress.h"

#include "VornKit/model/JsonObjectText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;
using testing::JsonObjectText;

const JsonObjectText progressRow{
    {"word_id", R"("0F6E8C2A-7B1D-4E5F-9A3B-2C4D6E8F0A1B")"},
    {"user_id", R"("5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D")"},
    {"ease_factor", "2.36"},
    {"interval_days", "6"},
    {"repetitions", "2"},
    {"due_at", R"("2024-05-07T09:00:00.000Z")"},
    {"last_reviewed_at", R"("2024-05-01T09:00:00.000Z")"},
    {"total_reviews", "3"},
    {"correct_reviews", "2"},
    {"stability", "4.93"},
    {"difficulty", "5.1"},
    {"fsrs_state", "2"},
    {"lapses", "1"},
    {"created_at", R"("2024-04-20T10:00:00.000Z")"},
    {"updated_at", R"("2024-05-01T09:00:00.000Z")"},
};

WordProgress decodeRow(const JsonObjectText& row) {
  return platform::json::decode<WordProgress>(row.text(), DateForm::iso8601);
}

// A row that exists but has never been reviewed.
WordProgress freshRow() {
  return decodeRow(progressRow.without("last_reviewed_at")
                       .without("stability")
                       .without("difficulty")
                       .with("fsrs_state", "0")
                       .with("lapses", "0")
                       .with("total_reviews", "0")
                       .with("correct_reviews", "0"));
}

const ReviewSchedulerOutput output{
    .stability = 12.5,
    .difficulty = 4.25,
    .fsrsState = FSRSCardState::review,
    .lapses = 2,
    .intervalDays = 13,
    .dueAt = platform::Date{737000000},
    .easeFactor = 2.5,
    .repetitions = 3,
};

TEST(WordProgress, RoundTripsAFullRowInBothDateForms) {
  const WordProgress row = decodeRow(progressRow.with("words", R"({"status":"ready"})"));
  EXPECT_EQ(platform::json::encode(row, DateForm::iso8601), progressRow.text());
  for (DateForm form : {DateForm::iso8601, DateForm::secondsSince2001}) {
    EXPECT_EQ(platform::json::decode<WordProgress>(platform::json::encode(row, form), form), row);
  }
}

TEST(WordProgress, DefaultsForCardStateLapsesAndOptionals) {
  for (const char* absent : {"missing", "null"}) {
    JsonObjectText row = progressRow;
    for (const char* key :
         {"fsrs_state", "lapses", "last_reviewed_at", "stability", "difficulty"}) {
      row = std::string(absent) == "null" ? row.with(key, "null") : row.without(key);
    }
    const WordProgress decoded = decodeRow(row);
    EXPECT_EQ(decoded.fsrsState, FSRSCardState::new_) << absent;
    EXPECT_EQ(decoded.lapses, 0) << absent;
    EXPECT_FALSE(decoded.lastReviewedAt || decoded.stability || decoded.difficulty) << absent;
    EXPECT_EQ(
        platform::json::encode(decoded, DateForm::iso8601),
        R"({"word_id":"0F6E8C2A-7B1D-4E5F-9A3B-2C4D6E8F0A1B","user_id":"5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D",)"
        R"("ease_factor":2.36,"interval_days":6,"repetitions":2,"due_at":"2024-05-07T09:00:00.000Z",)"
        R"("total_reviews":3,"correct_reviews":2,"fsrs_state":0,"lapses":0,)"
        R"("created_at":"2024-04-20T10:00:00.000Z","updated_at":"2024-05-01T09:00:00.000Z"})");
  }
}

TEST(WordProgress, BrokenRowsFailNamingTheKey) {
  const std::pair<JsonObjectText, const char*> cases[] = {
      {progressRow.with("fsrs_state", "4"), "fsrs_state"},
      {progressRow.with("fsrs_state", "-1"), "fsrs_state"},
      {progressRow.without("ease_factor"), "ease_factor"},
      {progressRow.with("due_at", "null"), "due_at"},
      {progressRow.with("interval_days", "1.5"), "interval_days"},
      {progressRow.with("interval_days", "1e30"), "interval_days"},
      {progressRow.with("stability", R"("4.9")"), "stability"},
      {progressRow.without("total_reviews"), "total_reviews"},
      {progressRow.without("updated_at"), "updated_at"},
  };
  for (const auto& [row, key] : cases) {
    try {
      decodeRow(row);
      ADD_FAILURE() << key << " decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.path(), key) << e.what();
    }
  }
}

TEST(WordProgress, ApplyingCopiesTheScheduleAndCountsTheReview) {
  const WordProgress fresh = freshRow();
  const platform::Date at{736000000.5};
  for (bool wasCorrect : {false, true}) {
    const WordProgress next = fresh.applying(output, at, wasCorrect);
    EXPECT_EQ(next.totalReviews, 1);
    EXPECT_EQ(next.correctReviews, wasCorrect ? 1 : 0);
    EXPECT_EQ(next.lastReviewedAt, at);
    EXPECT_EQ(next.updatedAt, at);
    EXPECT_EQ(next.stability, 12.5);
    EXPECT_EQ(next.difficulty, 4.25);
    EXPECT_EQ(next.fsrsState, FSRSCardState::review);
    EXPECT_EQ(next.lapses, 2);
    EXPECT_EQ(next.intervalDays, 13);
    EXPECT_EQ(next.repetitions, 3);
    EXPECT_EQ(next.easeFactor, 2.5);
    EXPECT_EQ(next.dueAt, output.dueAt);
    EXPECT_EQ(next.wordId, fresh.wordId);
    EXPECT_EQ(next.userId, fresh.userId);
    EXPECT_EQ(next.createdAt, fresh.createdAt);
  }
  EXPECT_FALSE(fresh.lastReviewedAt.has_value());  // the receiver is unchanged
}

TEST(WordProgress, CountersAtTheirMaximumSaturate) {
  WordProgress row = freshRow();
  row.totalReviews = std::numeric_limits<std::int64_t>::max();
  row.correctReviews = std::numeric_limits<std::int64_t>::max();
  const WordProgress next = row.applying(output, platform::Date{1}, true);
  EXPECT_EQ(next.totalReviews, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(next.correctReviews, std::numeric_limits<std::int64_t>::max());
}

TEST(WordProgress, AsUpdateFallsBackToUpdatedAtForARowNeverReviewed) {
  const WordProgress fresh = freshRow();
  const WordProgressUpdate update = fresh.asUpdate();
  EXPECT_EQ(update.lastReviewedAt, fresh.updatedAt);
  EXPECT_FALSE(update.stability.has_value());
  EXPECT_EQ(update.fsrsState, FSRSCardState::new_);

  const WordProgress reviewed =
      decodeRow(progressRow.with("updated_at", R"("2024-05-02T00:00:00.000Z")"));
  const WordProgressUpdate reviewedUpdate = reviewed.asUpdate();
  EXPECT_EQ(reviewedUpdate.lastReviewedAt, *reviewed.lastReviewedAt);
  EXPECT_EQ(reviewedUpdate.stability, 4.93);
  EXPECT_EQ(reviewedUpdate.lapses, 1);
  EXPECT_EQ(
      platform::json::encode(reviewedUpdate, DateForm::iso8601),
      R"({"ease_factor":2.36,"interval_days":6,"repetitions":2,"due_at":"2024-05-07T09:00:00.000Z",)"
      R"("last_reviewed_at":"2024-05-01T09:00:00.000Z","total_reviews":3,"correct_reviews":2,)"
      R"("stability":4.93,"difficulty":5.1,"fsrs_state":2,"lapses":1})");
}

TEST(WordProgressUpdate, RequiresLastReviewedAtAndDefaultsTheRest) {
  const std::string minimal =
      R"({"ease_factor":2.5,"interval_days":1,"repetitions":1,"due_at":10,"last_reviewed_at":5,)"
      R"("total_reviews":1,"correct_reviews":1})";
  const auto update =
      platform::json::decode<WordProgressUpdate>(minimal, DateForm::secondsSince2001);
  EXPECT_FALSE(update.stability || update.difficulty);
  EXPECT_EQ(update.fsrsState, FSRSCardState::new_);
  EXPECT_EQ(update.lapses, 0);
  EXPECT_EQ(update.lastReviewedAt, platform::Date{5});
  EXPECT_EQ(
      platform::json::encode(update, DateForm::secondsSince2001),
      R"({"ease_factor":2.5,"interval_days":1,"repetitions":1,"due_at":10,"last_reviewed_at":5,)"
      R"("total_reviews":1,"correct_reviews":1,"fsrs_state":0,"lapses":0})");
  try {
    platform::json::decode<WordProgressUpdate>(
        R"({"ease_factor":2.5,"interval_days":1,"repetitions":1,"due_at":10,)"
        R"("total_reviews":1,"correct_reviews":1})",
        DateForm::secondsSince2001);
    ADD_FAILURE() << "decoded without last_reviewed_at";
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.path(), "last_reviewed_at");
  }
}

TEST(WordProgress, EqualityCoversEveryField) {
  const WordProgress a = decodeRow(progressRow);
  WordProgress b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<WordProgress>{}(a), std::hash<WordProgress>{}(b));
  b.updatedAt = b.updatedAt + 0.001;
  EXPECT_NE(a, b);
  WordProgress c = a;
  c.stability.reset();
  EXPECT_NE(a, c);

  EXPECT_EQ(output, ReviewSchedulerOutput(output));
  ReviewSchedulerOutput other = output;
  other.repetitions = 4;
  EXPECT_NE(output, other);
  EXPECT_EQ(std::hash<ReviewSchedulerOutput>{}(output),
            std::hash<ReviewSchedulerOutput>{}(ReviewSchedulerOutput(output)));
}

}  // namespace
}  // namespace vorn
