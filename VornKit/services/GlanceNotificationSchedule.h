#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

#include <vector>

namespace vorn {

// When the glance reminders of one word fire: never in the quiet hours from 23:00 to 08:00 of
// the given calendar. Pure; any thread.
struct GlanceNotificationSchedule {
  static constexpr int quietStartHour = 23;  // inclusive
  static constexpr int quietEndHour = 8;     // exclusive

  // `base` plus each step, in step order, keeping those strictly after `now` and not quiet;
  // a glance that would fall into the quiet hours is dropped, not moved.
  static std::vector<platform::Date> notificationTimes(platform::Date base, platform::Date now,
                                                       const std::vector<double>& steps,
                                                       const platform::Calendar& calendar);

  // By the hour alone: 23:00:00 and 07:59:59 are quiet, 22:59:59 and 08:00:00 are not.
  static bool isQuiet(platform::Date date, const platform::Calendar& calendar);
};

}  // namespace vorn
