#pragma once

// The notification centre of a Linux desktop. Pending requests are held in this process (there
// is no system-held schedule: they are gone when it ends); each fires at its time on the main
// actor and is shown through the desktop's notification service on the session bus. When the
// user clicks a shown notification, its request goes to the default action handler.
//
// Asking for permission asks whether a notification service answers: without a session bus or
// a service, the status becomes denied (nothing throws) and adds are refused from then on. A
// notification that cannot be shown when it fires prints one diagnostic line.
//
// Main actor only: every member runs there (debug builds check it), and the main actor must be
// running for requests to fire. Created by `create`; releasing it drops what is pending.

#include "platform/notifications/NotificationBus.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/PendingNotifications.h"

#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::notifications {

class DesktopNotificationCenter final
    : public NotificationCenter,
      public std::enable_shared_from_this<DesktopNotificationCenter> {
 public:
  // `applicationName` is the sender's name the desktop shows with each notification.
  static std::shared_ptr<DesktopNotificationCenter> create(std::string applicationName = "Vorn");

  Task<bool> requestAuthorization(AuthorizationOptions options) override;
  Task<AuthorizationStatus> authorizationStatus() override;
  Task<std::vector<NotificationRequest>> pendingNotificationRequests() override;
  void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
  Task<void> add(NotificationRequest request) override;
  void setDefaultActionHandler(DefaultActionHandler handler) override;

 private:
  DesktopNotificationCenter() = default;

  void arm(const PendingNotifications::Entry& entry);
  void fire(const std::string& identifier, std::uint64_t serial);
  static Task<void> show(std::weak_ptr<DesktopNotificationCenter> owner,
                         std::shared_ptr<NotificationBus> bus, NotificationRequest request);
  void handle(const NotificationBus::Event& event);

  PendingNotifications pending_;
  std::map<std::string, std::unique_ptr<boost::asio::steady_timer>> timers_;  // by identifier
  // Shown notifications by the service that showed them and its id, until they close.
  std::map<std::pair<std::string, std::uint32_t>, NotificationRequest> shown_;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  DefaultActionHandler defaultAction_;
  std::shared_ptr<NotificationBus> bus_;
};

}  // namespace platform::notifications
