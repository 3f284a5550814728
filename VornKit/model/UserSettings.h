#pragma once

#include "VornKit/model/AudioAccent.h"
#include "VornKit/model/NotificationTime.h"
#include "VornKit/model/RecordFields.h"
#include "VornKit/model/ReviewMode.h"
#include "VornKit/model/UserSettingsDefaults.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {

// One user's preferences: a row of the backend table "user_settings". Built by decoding; the
// record validates nothing (lists may be empty or repeat, the limit may be 0 or negative).
// userId and createdAt are fixed once the row exists.
struct UserSettings {
  platform::Uuid userId;
  std::vector<NotificationTime> notificationTimes;
  std::vector<ReviewMode> reviewModesEnabled;
  std::int64_t dailyNewWordLimit = 0;
  AudioAccent audioAccent = AudioAccent::us;
  std::vector<std::string> customReviewLines;
  bool onboarded = false;
  platform::Date createdAt{};
  platform::Date updatedAt{};

  // The built-in preferences, built once on first use from any thread, read-only afterwards.
  static const UserSettingsDefaults& defaults();

  // All nine keys are required, lists included; nothing is filled in for a missing key.
  static UserSettings fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(userId, notificationTimes, reviewModesEnabled, dailyNewWordLimit, audioAccent,
                    customReviewLines, onboarded, createdAt, updatedAt);
  }
  friend bool operator==(const UserSettings& a, const UserSettings& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::UserSettings> {
  std::size_t operator()(const vorn::UserSettings& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
