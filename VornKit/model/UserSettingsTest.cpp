#include "VornKit/model/UserSettings.h"
#include "VornKit/model/UserSettingsUpdate.h"

#include "VornKit/model/JsonObjectText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;
using testing::JsonObjectText;

const JsonObjectText settingsRow{
    {"user_id", R"("5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D")"},
    {"notification_times", R"([{"hour":8,"min":15},{"hour":25,"min":-1}])"},
    {"review_modes_enabled", R"(["listen","fill_blank","listen"])"},
    {"daily_new_word_limit", "0"},
    {"audio_accent", R"("uk")"},
    {"custom_review_lines", R"(["该复习啦","Keep going"])"},
    {"onboarded", "true"},
    {"created_at", R"("2024-01-02T03:04:05.678Z")"},
    {"updated_at", R"("2024-02-03T04:05:06.789Z")"},
};

UserSettings decodeRow(const JsonObjectText& row) {
  return platform::json::decode<UserSettings>(row.text(), DateForm::iso8601);
}

TEST(UserSettings, DefaultsHoldTheBuiltInPreferences) {
  const UserSettingsDefaults& d = UserSettings::defaults();
  EXPECT_EQ(d.notificationTimes, (std::vector<NotificationTime>{{12, 30}, {21, 0}}));
  EXPECT_EQ(
      d.reviewModesEnabled,
      (std::vector<ReviewMode>{ReviewMode::dictation, ReviewMode::listen, ReviewMode::fillBlank}));
  EXPECT_EQ(d.dailyNewWordLimit, 20);
  EXPECT_EQ(d.audioAccent, AudioAccent::us);
  EXPECT_TRUE(d.customReviewLines.empty());
  EXPECT_FALSE(d.onboarded);

  // One instance, whichever thread reads it first.
  std::vector<const UserSettingsDefaults*> seen(8);
  std::vector<std::thread> readers;
  for (auto& slot : seen) readers.emplace_back([&slot] { slot = &UserSettings::defaults(); });
  for (auto& reader : readers) reader.join();
  for (const auto* instance : seen) EXPECT_EQ(instance, &d);
}

TEST(UserSettings, RoundTripsEveryValueAsGivenInBothDateForms) {
  const UserSettings settings = decodeRow(settingsRow);
  EXPECT_EQ(platform::json::encode(settings, DateForm::iso8601), settingsRow.text());
  EXPECT_EQ(settings.notificationTimes[1], (NotificationTime{25, -1}));
  EXPECT_EQ(settings.dailyNewWordLimit, 0);
  for (DateForm form : {DateForm::iso8601, DateForm::secondsSince2001}) {
    EXPECT_EQ(platform::json::decode<UserSettings>(platform::json::encode(settings, form), form),
              settings);
  }
  const UserSettings empty = decodeRow(settingsRow.with("custom_review_lines", "[]")
                                           .with("review_modes_enabled", "[]")
                                           .with("notification_times", "[]"));
  EXPECT_TRUE(empty.customReviewLines.empty());
  EXPECT_TRUE(empty.reviewModesEnabled.empty());
  EXPECT_NE(empty, settings);
}

TEST(UserSettings, EveryKeyIsRequiredAndEnumerationsAreStrict) {
  std::vector<std::pair<std::string, JsonObjectText>> broken;
  for (const auto& [key, value] : settingsRow.entries()) {
    broken.emplace_back(key + " missing", settingsRow.without(key));
    broken.emplace_back(key + " null", settingsRow.with(key, "null"));
  }
  broken.emplace_back("unknown mode",
                      settingsRow.with("review_modes_enabled", R"(["dictation","speaking"])"));
  broken.emplace_back("accent in capitals", settingsRow.with("audio_accent", R"("US")"));
  broken.emplace_back("time without min",
                      settingsRow.with("notification_times", R"([{"hour":9}])"));
  broken.emplace_back("fractional hour",
                      settingsRow.with("notification_times", R"([{"hour":9.5,"min":0}])"));
  for (const auto& [what, row] : broken) {
    EXPECT_THROW(decodeRow(row), DecodingError) << what;
  }
}

TEST(UserSettings, EqualityFollowsListOrder) {
  const UserSettings a =
      decodeRow(settingsRow.with("review_modes_enabled", R"(["dictation","listen"])"));
  const UserSettings b =
      decodeRow(settingsRow.with("review_modes_enabled", R"(["listen","dictation"])"));
  const UserSettings c =
      decodeRow(settingsRow.with("review_modes_enabled", R"(["dictation","listen"])"));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(std::hash<UserSettings>{}(a), std::hash<UserSettings>{}(c));
}

TEST(UserSettingsUpdate, WritesOnlyTheFieldsThatAreSet) {
  EXPECT_EQ(platform::json::encode(UserSettingsUpdate{}, DateForm::iso8601), "{}");
  EXPECT_EQ(platform::json::encode(UserSettingsUpdate{.onboarded = true}, DateForm::iso8601),
            R"({"onboarded":true})");
  EXPECT_EQ(
      platform::json::encode(UserSettingsUpdate{.customReviewLines = std::vector<std::string>{}},
                             DateForm::iso8601),
      R"({"custom_review_lines":[]})");
  const UserSettingsUpdate all{
      .notificationTimes = std::vector<NotificationTime>{{7, 5}},
      .reviewModesEnabled = std::vector<ReviewMode>{ReviewMode::fillBlank},
      .dailyNewWordLimit = 10,
      .audioAccent = AudioAccent::uk,
      .customReviewLines = std::vector<std::string>{"x"},
      .onboarded = false,
  };
  const std::string text = platform::json::encode(all, DateForm::iso8601);
  EXPECT_EQ(
      text,
      R"({"notification_times":[{"hour":7,"min":5}],"review_modes_enabled":["fill_blank"],)"
      R"("daily_new_word_limit":10,"audio_accent":"uk","custom_review_lines":["x"],"onboarded":false})");
  const auto back = platform::json::decode<UserSettingsUpdate>(text, DateForm::iso8601);
  EXPECT_EQ(back.notificationTimes, all.notificationTimes);
  EXPECT_EQ(back.audioAccent, AudioAccent::uk);

  const auto sparse = platform::json::decode<UserSettingsUpdate>(
      R"({"onboarded":null,"daily_new_word_limit":3})", DateForm::iso8601);
  EXPECT_FALSE(sparse.onboarded.has_value());
  EXPECT_EQ(sparse.dailyNewWordLimit, 3);
  EXPECT_THROW(
      platform::json::decode<UserSettingsUpdate>(R"({"audio_accent":"au"})", DateForm::iso8601),
      DecodingError);
}

}  // namespace
}  // namespace vorn
