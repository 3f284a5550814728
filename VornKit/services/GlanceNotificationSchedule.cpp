#include "VornKit/services/GlanceNotificationSchedule.h"

namespace vorn {

std::vector<platform::Date> GlanceNotificationSchedule::notificationTimes(
    platform::Date base, platform::Date now, const std::vector<double>& steps,
    const platform::Calendar& calendar) {
  std::vector<platform::Date> times;
  for (const double step : steps) {
    const platform::Date candidate = base + step;
    if (candidate > now && !isQuiet(candidate, calendar)) {
      times.push_back(candidate);
    }
  }
  return times;
}

bool GlanceNotificationSchedule::isQuiet(platform::Date date, const platform::Calendar& calendar) {
  const int hour = calendar.hour(date);
  return hour >= quietStartHour || hour < quietEndHour;
}

}  // namespace vorn
