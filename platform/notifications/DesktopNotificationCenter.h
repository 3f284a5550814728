#pragma once

// The notification centre of a Linux desktop. Pending requests are held in this process (there
// is no system-held schedule: they are gone when it ends); each fires at its time on the main
// actor and is shown through the desktop's notification service on the session bus. When the
// user clicks a shown notification, its request goes to the default action handler.
//
// Times are the wall clock's: a request fires its interval after it was added in real time, time
// the machine spends asleep included. A steady timer stands still while the machine sleeps, so
// every wait is taken in steps of at most `clockCheck` with the clock read after each: a time
// that passed in sleep (or as the clock was set) is met within one step of waking.
//
// The service is followed as it comes and goes. A request that falls due while no service is
// there (none has started yet, or it is restarting) stays pending and is shown as soon as one
// appears. A request is shown late only within its lateness bound, the shorter of its own
// (`NotificationRequest::latenessBound`) and the centre's `latenessBound`: one whose time passed
// longer ago, while no service was there or while the machine slept, is dropped with one
// diagnostic line instead. A request the service refuses is dropped with one line too.
//
// The desktop's service asks the user nothing, so nobody can refuse: asking for permission
// answers whether a service is there, and the status becomes authorized once one has answered
// or appeared after the app asked (it never becomes denied). Adds are accepted in every state.
//
// Main actor only: every member runs there (debug builds check it), and the main actor must be
// running for requests to fire. Created by `create`; releasing it drops what is pending.

#include "platform/foundation/Clock.h"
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
  // How late after waking a reminder that fell due in sleep may come: soon enough to be the
  // first thing seen, rare enough that a full set of reminders wakes the process twice a second.
  static constexpr std::chrono::milliseconds defaultClockCheck = std::chrono::seconds(30);

  // `applicationName` is the sender's name the desktop shows with each notification; `clock`
  // gives the wall-clock time (tests set their own), read at least every `clockCheck` (1 ms at
  // the least) while a request waits. Starts following the service on the session bus at once.
  static std::shared_ptr<DesktopNotificationCenter> create(
      std::string applicationName = "Vorn",
      std::chrono::milliseconds latenessBound = defaultLatenessBound,
      std::shared_ptr<const Clock> clock = SystemClock::sharedPointer(),
      std::chrono::milliseconds clockCheck = defaultClockCheck);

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
    std::uint64_t ticket = 0;  // tells this wait from one that replaced it
    std::unique_ptr<boost::asio::steady_timer> timer;
  };

  DesktopNotificationCenter(double latenessBound, std::shared_ptr<const Clock> clock,
                            double clockCheck)
      : latenessBound_(latenessBound), clock_(std::move(clock)), clockCheck_(clockCheck) {}

  // Seconds of the wall clock, on which the pending requests' times are kept.
  double now() const;
  // How long past its time `request` may still be shown, in seconds.
  double latenessBoundOf(const NotificationRequest& request) const;
  // Runs `step` on the entry at `at` (wall-clock seconds), while it is still pending.
  void arm(const PendingNotifications::Entry& entry, double at, Step step);
  // The end of one step of the wait of ticket `ticket`: waits on, or runs `step`.
  void ring(const std::string& identifier, std::uint64_t ticket, double at, Step step);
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
  const std::shared_ptr<const Clock> clock_;
  const double clockCheck_;  // seconds
  PendingNotifications pending_;
  std::map<std::string, Timer> timers_;  // by identifier: the wait to fire, or to give up
  std::uint64_t tickets_ = 0;
  std::set<std::uint64_t> showing_;  // entries whose show is under way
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
