#pragma once

// A local notification the app asks a centre to show later: what it shows, and when.

#include <map>
#include <optional>
#include <string>

namespace platform::notifications {

// The only sound a request can name: the desktop's own notification sound.
enum class NotificationSound { defaultSound };

struct NotificationContent {
  std::string title;
  std::string subtitle;  // empty: none
  std::string body;
  std::optional<NotificationSound> sound;  // absent: silent
  std::string categoryIdentifier;
  std::map<std::string, std::string> userInfo;  // handed back to the app when the user opens it

  friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

// Fires once, `timeInterval` seconds after the request was added. Centres refuse an interval
// that is not a positive finite number.
struct TimeIntervalNotificationTrigger {
  double timeInterval = 0;

  friend bool operator==(const TimeIntervalNotificationTrigger&,
                         const TimeIntervalNotificationTrigger&) = default;
};

struct NotificationRequest {
  // Adding a request under the identifier of a pending one replaces that one.
  std::string identifier;
  NotificationContent content;
  TimeIntervalNotificationTrigger trigger;
  // How many seconds past its time it may still be shown when it could not be shown then (the
  // machine was asleep, or no service was there to show it); absent: as long as the centre
  // allows. A centre never shows it later than its own bound either. Centres refuse a bound that
  // is negative or not a number.
  std::optional<double> latenessBound;

  friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

}  // namespace platform::notifications
