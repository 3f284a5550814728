#include "VornKit/model/Review.h"
#include "VornKit/model/ReviewInsert.h"

#include "VornKit/model/JsonObjectText.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;
using testing::JsonObjectText;

const JsonObjectText reviewRow{
    {"id", R"("11111111-2222-4333-8444-555555555555")"},
    {"word_id", R"("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")"},
    {"user_id", R"("99999999-8888-4777-8666-555555555555")"},
    {"reviewed_at", R"("2024-06-01T08:30:00.250Z")"},
    {"mode", R"("fill_blank")"},
    {"input", R"("recieve")"},
    {"correct", "false"},
    {"rating", "1"},
    {"response_time_ms", "4200"},
};

TEST(Review, RoundTripsInBothDateFormsAndEncodesInFieldOrder) {
  const Review review = platform::json::decode<Review>(reviewRow.text(), DateForm::iso8601);
  EXPECT_EQ(platform::json::encode(review, DateForm::iso8601), reviewRow.text());
  for (DateForm form : {DateForm::iso8601, DateForm::secondsSince2001}) {
    EXPECT_EQ(platform::json::decode<Review>(platform::json::encode(review, form), form), review);
  }
}

TEST(Review, AbsentOptionalsAreLeftOutAndDifferFromPresentValues) {
  const Review bare = platform::json::decode<Review>(
      reviewRow.with("input", "null").without("response_time_ms").text(), DateForm::iso8601);
  EXPECT_FALSE(bare.input.has_value());
  EXPECT_FALSE(bare.responseTimeMs.has_value());
  const std::string text = platform::json::encode(bare, DateForm::iso8601);
  EXPECT_EQ(text.find("input"), std::string::npos);
  EXPECT_EQ(text.find("response_time_ms"), std::string::npos);

  Review zero = bare;
  zero.responseTimeMs = 0;
  EXPECT_NE(bare, zero);
  Review same = bare;
  EXPECT_EQ(bare, same);
  EXPECT_EQ(std::hash<Review>{}(bare), std::hash<Review>{}(same));
}

TEST(Review, BrokenRowsFailAsAWhole) {
  const JsonObjectText broken[] = {
      reviewRow.with("rating", "0"),
      reviewRow.with("rating", "5"),
      reviewRow.with("mode", R"("fillBlank")"),
      reviewRow.without("reviewed_at"),
      reviewRow.with("correct", "1"),
      reviewRow.with("response_time_ms", "1.5"),
      reviewRow.with("input", "[]"),
  };
  for (const auto& row : broken) {
    EXPECT_THROW(platform::json::decode<Review>(row.text(), DateForm::iso8601), DecodingError)
        << row.text();
  }
}

TEST(ReviewInsert, WritesOnlyPresentOptionalsAndIgnoresAReviewTime) {
  const auto wordId = *platform::Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
  const ReviewInsert minimal{wordId, ReviewMode::listen, std::nullopt,
                             true,   ReviewRating::good, std::nullopt};
  EXPECT_EQ(
      platform::json::encode(minimal, DateForm::iso8601),
      R"({"word_id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","mode":"listen","correct":true,"rating":3})");
  const ReviewInsert empty{wordId, ReviewMode::dictation, "", false, ReviewRating::again, 0};
  const std::string text = platform::json::encode(empty, DateForm::iso8601);
  EXPECT_EQ(
      text,
      R"({"word_id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","mode":"dictation","input":"","correct":false,)"
      R"("rating":1,"response_time_ms":0})");

  const auto decoded = platform::json::decode<ReviewInsert>(reviewRow.text(), DateForm::iso8601);
  EXPECT_EQ(decoded.wordId, wordId);
  EXPECT_EQ(decoded.mode, ReviewMode::fillBlank);
  EXPECT_EQ(decoded.input, "recieve");
  EXPECT_EQ(decoded.responseTimeMs, 4200);
  EXPECT_THROW(
      platform::json::decode<ReviewInsert>(reviewRow.without("correct").text(), DateForm::iso8601),
      DecodingError);
}

}  // namespace
}  // namespace vorn
