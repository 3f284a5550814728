#pragma once

// The notification centre of a Linux desktop. Pending requests are held in this process (there
// is no system-held schedule: they are gone when it ends); each fires at its time on the main
// actor and is shown through the desktop's notification service on the session bus. When the
// user clicks a shown notification, its request goes to the default action handler.
//
// The service is followed as it comes and goes. A request that falls due while no service is
// there (none has started yet, or it is restarting) stays pending and is shown as soon as one
// appears, unless it is then more than `latenessBound` past its time: it is dropped with one
// diagnostic line instead. A request the service refuses is dropped with one line too.
//
// The desktop's service asks the user nothing, so nobody can refuse: asking for permission
// answers whether a service is there, and the status becomes authorized once one has answered
// or appeared after the app asked (it never becomes denied). Adds are accepted in every state.
//
// Main actor only: every member runs there (debug builds check it), and the main actor must be
// running for requests to fire. Created by `create`; releasing it drops what is pending.

#include "platform/notifications/NotificationBus.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/PendingNotifications.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::notifications {

class DesktopNotificationCenter final
    : public NotificationCenter,
      public std::enable_shared_from_this<DesktopNotificationCenter> {
 public:
  // An hour: a reminder shown that late still says something true (words are still due), and
  // the next daily reminder is hours away, so a late one never crowds it.
  static constexpr std::chrono::milliseconds defaultLatenessBound = std::chrono::hours(1);

  // `applicationName` is the sender's name the desktop shows with each notification. Starts
  // following the service on the session bus at once.
  static std::shared_ptr<DesktopNotificationCenter> create(
      std::string applicationName = "Vorn",
      std::chrono::milliseconds latenessBound = defaultLatenessBound);

  Task<bool> requestAuthorization(AuthorizationOptions options) override;
  Task<AuthorizationStatus> authorizationStatus() override;
  // Includes the requests that fell due while no service was there.
  Task<std::vector<NotificationRequest>> pendingNotificationRequests() override;
  void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
  Task<void> add(NotificationRequest request) override;
  void setDefaultActionHandler(DefaultActionHandler handler) override;

 private:
  using Step = void (DesktopNotificationCenter::*)(const PendingNotifications::Entry&);
  struct Timer {
    std::uint64_t serial = 0;
    std::unique_ptr<boost::asio::steady_timer> timer;
  };

  explicit DesktopNotificationCenter(double latenessBound) : latenessBound_(latenessBound) {}

  // Runs `step` on the entry at `at` (steady seconds), while it is still pending.
  void arm(const PendingNotifications::Entry& entry, double at, Step step);
  void disarm(const std::string& identifier, std::uint64_t serial);
  void deliver(const PendingNotifications::Entry& entry);
  void expire(const PendingNotifications::Entry& entry);
  static Task<void> show(std::weak_ptr<DesktopNotificationCenter> owner,
                         std::shared_ptr<NotificationBus> bus, PendingNotifications::Entry entry,
                         std::uint64_t appearances);
  void settle(const PendingNotifications::Entry& entry,
              const std::optional<NotificationBus::Shown>& shown, std::exception_ptr refusal,
              std::uint64_t appearances);
  void drop(const PendingNotifications::Entry& entry, const std::string& why);
  void serviceChanged(bool present);
  void handle(const NotificationBus::Event& event);

  const double latenessBound_;  // seconds
  PendingNotifications pending_;
  std::map<std::string, Timer> timers_;  // by identifier: the wait to fire, or to give up
  std::set<std::uint64_t> showing_;      // entries whose show is under way
  // Moves on each time a service appears, so a show that failed meanwhile is tried again.
  std::uint64_t appearances_ = 0;
  // Shown notifications by the service that showed them and its id, until they close.
  std::map<std::pair<std::string, std::uint32_t>, NotificationRequest> shown_;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  bool asked_ = false;
  DefaultActionHandler defaultAction_;
  std::shared_ptr<NotificationBus> bus_;
};

}  // namespace platform::notifications
