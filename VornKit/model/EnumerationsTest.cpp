#include "VornKit/model/AudioAccent.h"
#include "VornKit/model/FSRSCardState.h"
#include "VornKit/model/MorphemeType.h"
#include "VornKit/model/ReviewMode.h"
#include "VornKit/model/ReviewRating.h"
#include "VornKit/model/WordStatus.h"

#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;

template <class E>
std::string encoded(E value) {
  return platform::json::encode(value, DateForm::iso8601);
}

template <class E>
E decoded(const std::string& json) {
  return platform::json::decode<E>(json, DateForm::iso8601);
}

TEST(Enumerations, CasesTravelAsTheirRawValuesAndListInDeclarationOrder) {
  EXPECT_EQ(allCases<WordStatus>(),
            (std::array{WordStatus::pendingAI, WordStatus::ready, WordStatus::aiFailed}));
  EXPECT_EQ(allCases<ReviewMode>(),
            (std::array{ReviewMode::dictation, ReviewMode::listen, ReviewMode::fillBlank}));
  EXPECT_EQ(allCases<ReviewRating>(), (std::array{ReviewRating::again, ReviewRating::hard,
                                                  ReviewRating::good, ReviewRating::easy}));
  EXPECT_EQ(allCases<AudioAccent>(), (std::array{AudioAccent::us, AudioAccent::uk}));
  EXPECT_EQ(allCases<FSRSCardState>(),
            (std::array{FSRSCardState::new_, FSRSCardState::learning, FSRSCardState::review,
                        FSRSCardState::relearning}));

  EXPECT_EQ(encoded(WordStatus::pendingAI), R"("pending_ai")");
  EXPECT_EQ(encoded(WordStatus::aiFailed), R"("ai_failed")");
  EXPECT_EQ(encoded(ReviewMode::fillBlank), R"("fill_blank")");
  EXPECT_EQ(encoded(ReviewRating::easy), "4");
  EXPECT_EQ(encoded(FSRSCardState::relearning), "3");
  EXPECT_EQ(encoded(AudioAccent::uk), R"("uk")");
  EXPECT_EQ(encoded(MorphemeType::suffix), R"("suffix")");

  for (auto mode : allCases<ReviewMode>()) EXPECT_EQ(decoded<ReviewMode>(encoded(mode)), mode);
  for (auto rating : allCases<ReviewRating>())
    EXPECT_EQ(decoded<ReviewRating>(encoded(rating)), rating);
  for (auto state : allCases<FSRSCardState>())
    EXPECT_EQ(decoded<FSRSCardState>(encoded(state)), state);
  EXPECT_EQ(decoded<MorphemeType>(R"("prefix")"), MorphemeType::prefix);
}

TEST(Enumerations, FromRawValueMatchesExactly) {
  EXPECT_EQ(fromRawValue<ReviewMode>("fill_blank"), ReviewMode::fillBlank);
  EXPECT_EQ(fromRawValue<FSRSCardState>(3), FSRSCardState::relearning);
  EXPECT_EQ(fromRawValue<FSRSCardState>(4), std::nullopt);
  EXPECT_EQ(fromRawValue<ReviewRating>(0), std::nullopt);
  for (const char* raw : {"fillBlank", "FILL_BLANK", "fill_blank ", ""}) {
    EXPECT_EQ(fromRawValue<ReviewMode>(raw), std::nullopt) << raw;
  }
  EXPECT_EQ(fromRawValue<AudioAccent>("US"), std::nullopt);
  EXPECT_EQ(fromRawValue<WordStatus>("Ready"), std::nullopt);
}

TEST(Enumerations, AnyOtherValueFailsDecoding) {
  using Kind = DecodingError::Kind;
  auto expectFailure = [](auto decode, const std::string& json, Kind kind) {
    try {
      decode(json);
      ADD_FAILURE() << json << " decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), kind) << json << ": " << e.what();
    }
  };
  const auto mode = [](const std::string& j) { return decoded<ReviewMode>(j); };
  const auto rating = [](const std::string& j) { return decoded<ReviewRating>(j); };
  const auto accent = [](const std::string& j) { return decoded<AudioAccent>(j); };
  const auto state = [](const std::string& j) { return decoded<FSRSCardState>(j); };
  const auto morpheme = [](const std::string& j) { return decoded<MorphemeType>(j); };
  expectFailure(mode, R"("fillBlank")", Kind::dataCorrupted);
  expectFailure(mode, R"("")", Kind::dataCorrupted);
  expectFailure(mode, "1", Kind::typeMismatch);
  expectFailure(accent, R"("UK")", Kind::dataCorrupted);
  expectFailure(morpheme, R"("Root")", Kind::dataCorrupted);
  for (const char* bad : {"0", "5", "-1"}) expectFailure(rating, bad, Kind::dataCorrupted);
  expectFailure(rating, R"("3")", Kind::typeMismatch);
  expectFailure(rating, "2.5", Kind::typeMismatch);
  EXPECT_THROW(rating("99999999999999999999"), DecodingError);
  expectFailure(state, "4", Kind::dataCorrupted);
}

TEST(Enumerations, MorphemeTypesCarryTheirChineseLabels) {
  EXPECT_EQ(label(MorphemeType::prefix), "前缀");
  EXPECT_EQ(label(MorphemeType::root), "词根");
  EXPECT_EQ(label(MorphemeType::suffix), "后缀");
}

}  // namespace
}  // namespace vorn
