#include "VornKit/model/UserSettingsUpdate.h"

namespace vorn {

UserSettingsUpdate UserSettingsUpdate::fromJSON(const platform::json::Object& o) {
  return UserSettingsUpdate{
      .notificationTimes = o.optional<std::vector<NotificationTime>>("notification_times"),
      .reviewModesEnabled = o.optional<std::vector<ReviewMode>>("review_modes_enabled"),
      .dailyNewWordLimit = o.optional<std::int64_t>("daily_new_word_limit"),
      .audioAccent = o.optional<AudioAccent>("audio_accent"),
      .customReviewLines = o.optional<std::vector<std::string>>("custom_review_lines"),
      .onboarded = o.optional<bool>("onboarded"),
  };
}

void UserSettingsUpdate::toJSON(platform::json::Writer& w) const {
  w.field("notification_times", notificationTimes);
  w.field("review_modes_enabled", reviewModesEnabled);
  w.field("daily_new_word_limit", dailyNewWordLimit);
  w.field("audio_accent", audioAccent);
  w.field("custom_review_lines", customReviewLines);
  w.field("onboarded", onboarded);
}

}  // namespace vorn
