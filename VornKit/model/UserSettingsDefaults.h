#pragma once

#include "VornKit/model/AudioAccent.h"
#include "VornKit/model/NotificationTime.h"
#include "VornKit/model/ReviewMode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The built-in preferences that hold while no settings row is loaded. Every instance holds the
// same fixed values; no JSON form, no equality. The kit's one instance is UserSettings::defaults().
struct UserSettingsDefaults {
  const std::vector<NotificationTime> notificationTimes{{12, 30}, {21, 0}};
  const std::vector<ReviewMode> reviewModesEnabled{ReviewMode::dictation, ReviewMode::listen,
                                                   ReviewMode::fillBlank};
  const std::int64_t dailyNewWordLimit = 20;
  const AudioAccent audioAccent = AudioAccent::us;
  const std::vector<std::string> customReviewLines{};
  const bool onboarded = false;
};

}  // namespace vorn
