#pragma once

// The device's local notification centre: permission, the requests waiting to fire, and the
// app's hook for a notification the user opens.

#include "platform/concurrency/Task.h"
#include "platform/notifications/AuthorizationStatus.h"
#include "platform/notifications/NotificationRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::notifications {

class NotificationCenter {
 public:
  // Called with the request of a delivered notification whose default action the user took
  // (clicked it), on the main actor.
  using DefaultActionHandler = std::function<void(const NotificationRequest& request)>;

  virtual ~NotificationCenter() = default;

  // The process's centre: the desktop one, created on first use. Any thread.
  static std::shared_ptr<NotificationCenter> current();

  // Asks for permission; true when granted. Throws NotificationError when asking failed.
  virtual Task<bool> requestAuthorization(AuthorizationOptions options) = 0;
  virtual Task<AuthorizationStatus> authorizationStatus() = 0;

  // The requests that have not been delivered yet, oldest addition first.
  virtual Task<std::vector<NotificationRequest>> pendingNotificationRequests() = 0;
  // Drops the pending requests with these identifiers; unknown ones are ignored.
  virtual void removePendingNotificationRequests(const std::vector<std::string>& identifiers) = 0;
  // Schedules `request`, replacing a pending one with the same identifier. Throws
  // NotificationError when the centre refuses it.
  virtual Task<void> add(NotificationRequest request) = 0;

  // Replaces the handler (an empty one drops it).
  virtual void setDefaultActionHandler(DefaultActionHandler handler) = 0;
};

}  // namespace platform::notifications
