#include "VornKit/model/UserSettings.h"

namespace vorn {

const UserSettingsDefaults& UserSettings::defaults() {
  static const UserSettingsDefaults instance;
  return instance;
}

UserSettings UserSettings::fromJSON(const platform::json::Object& o) {
  return UserSettings{
      .userId = o.required<platform::Uuid>("user_id"),
      .notificationTimes = o.required<std::vector<NotificationTime>>("notification_times"),
      .reviewModesEnabled = o.required<std::vector<ReviewMode>>("review_modes_enabled"),
      .dailyNewWordLimit = o.required<std::int64_t>("daily_new_word_limit"),
      .audioAccent = o.required<AudioAccent>("audio_accent"),
      .customReviewLines = o.required<std::vector<std::string>>("custom_review_lines"),
      .onboarded = o.required<bool>("onboarded"),
      .createdAt = o.required<platform::Date>("created_at"),
      .updatedAt = o.required<platform::Date>("updated_at"),
  };
}

void UserSettings::toJSON(platform::json::Writer& w) const {
  w.field("user_id", userId);
  w.field("notification_times", notificationTimes);
  w.field("review_modes_enabled", reviewModesEnabled);
  w.field("daily_new_word_limit", dailyNewWordLimit);
  w.field("audio_accent", audioAccent);
  w.field("custom_review_lines", customReviewLines);
  w.field("onboarded", onboarded);
  w.field("created_at", createdAt);
  w.field("updated_at", updatedAt);
}

}  // namespace vorn
