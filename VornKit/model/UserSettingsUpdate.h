#pragma once

#include "VornKit/model/AudioAccent.h"
#include "VornKit/model/NotificationTime.h"
#include "VornKit/model/ReviewMode.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// A partial change of a user's settings row: each field is absent unless set, and only the set
// ones are written (nothing set writes {}). No equality or hashing.
struct UserSettingsUpdate {
  std::optional<std::vector<NotificationTime>> notificationTimes = std::nullopt;
  std::optional<std::vector<ReviewMode>> reviewModesEnabled = std::nullopt;
  std::optional<std::int64_t> dailyNewWordLimit = std::nullopt;
  std::optional<AudioAccent> audioAccent = std::nullopt;
  std::optional<std::vector<std::string>> customReviewLines = std::nullopt;
  std::optional<bool> onboarded = std::nullopt;

  // A missing or null key reads as absent.
  static UserSettingsUpdate fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
