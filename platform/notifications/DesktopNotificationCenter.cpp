#include "platform/notifications/DesktopNotificationCenter.h"

#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/notifications/NotificationError.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>

namespace platform::notifications {
namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A timer cannot wait for centuries, and no process runs for decades.
constexpr double longestWait = 1e9;

}  // namespace

std::shared_ptr<NotificationCenter> NotificationCenter::current() {
  // Never destroyed: at exit it would go after the main actor's context its timers live on.
  static const auto* center =
      new std::shared_ptr<NotificationCenter>(DesktopNotificationCenter::create());
  return *center;
}

std::shared_ptr<DesktopNotificationCenter> DesktopNotificationCenter::create(
    std::string applicationName) {
  auto center = std::shared_ptr<DesktopNotificationCenter>(new DesktopNotificationCenter());
  std::weak_ptr<DesktopNotificationCenter> owner = center;
  center->bus_ = std::make_shared<NotificationBus>(
      std::move(applicationName), [owner](const NotificationBus::Event& event) {
        boost::asio::post(MainActor::executor(), [owner, event] {
          if (auto self = owner.lock()) {
            self->handle(event);
          }
        });
      });
  return center;
}

Task<bool> DesktopNotificationCenter::requestAuthorization(AuthorizationOptions) {
  assertOnMainActor("DesktopNotificationCenter::requestAuthorization");
  auto bus = bus_;
  const bool reachable = co_await bus->probe();
  status_ = reachable ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
  co_return reachable;
}

Task<AuthorizationStatus> DesktopNotificationCenter::authorizationStatus() {
  assertOnMainActor("DesktopNotificationCenter::authorizationStatus");
  co_return status_;
}

Task<std::vector<NotificationRequest>> DesktopNotificationCenter::pendingNotificationRequests() {
  assertOnMainActor("DesktopNotificationCenter::pendingNotificationRequests");
  co_return pending_.requests();
}

void DesktopNotificationCenter::removePendingNotificationRequests(
    const std::vector<std::string>& identifiers) {
  assertOnMainActor("DesktopNotificationCenter::removePendingNotificationRequests");
  pending_.remove(identifiers);
  for (const auto& identifier : identifiers) {
    timers_.erase(identifier);  // cancels its wait
  }
}

Task<void> DesktopNotificationCenter::add(NotificationRequest request) {
  assertOnMainActor("DesktopNotificationCenter::add");
  if (status_ == AuthorizationStatus::denied) {
    throw NotificationError("notifications are not allowed");
  }
  arm(pending_.add(std::move(request), steadySeconds()));
  co_return;
}

void DesktopNotificationCenter::setDefaultActionHandler(DefaultActionHandler handler) {
  assertOnMainActor("DesktopNotificationCenter::setDefaultActionHandler");
  defaultAction_ = std::move(handler);
}

void DesktopNotificationCenter::arm(const PendingNotifications::Entry& entry) {
  const double wait = std::min(entry.request.trigger.timeInterval, longestWait);
  auto timer = std::make_unique<boost::asio::steady_timer>(
      MainActor::executor(), std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(wait)));
  std::weak_ptr<DesktopNotificationCenter> owner = weak_from_this();
  timer->async_wait([owner, identifier = entry.request.identifier,
                     serial = entry.serial](boost::system::error_code error) {
    auto self = owner.lock();
    if (!error && self) {
      self->fire(identifier, serial);
    }
  });
  // A request added again under its identifier drops the earlier timer, which cancels it.
  timers_[entry.request.identifier] = std::move(timer);
}

void DesktopNotificationCenter::fire(const std::string& identifier, std::uint64_t serial) {
  auto request = pending_.take(identifier, serial);
  if (!request) {
    return;  // removed or replaced while its wait was ending
  }
  timers_.erase(identifier);
  spawnOnMain(show(weak_from_this(), bus_, std::move(*request)), "DesktopNotificationCenter.show");
}

Task<void> DesktopNotificationCenter::show(std::weak_ptr<DesktopNotificationCenter> owner,
                                           std::shared_ptr<NotificationBus> bus,
                                           NotificationRequest request) {
  const NotificationBus::Shown shown = co_await bus->show(request.content);
  if (auto self = owner.lock()) {
    self->shown_[{shown.service, shown.id}] = std::move(request);
  }
}

void DesktopNotificationCenter::handle(const NotificationBus::Event& event) {
  // Keyed by the service's unique name too: a signal from anyone else finds nothing.
  const auto found = shown_.find({event.sender, event.id});
  if (found == shown_.end()) {
    return;
  }
  if (event.kind == NotificationBus::Event::Kind::closed) {
    shown_.erase(found);
  } else if (event.actionKey == NotificationBus::defaultActionKey && defaultAction_) {
    const NotificationRequest request = found->second;  // the handler may remove it
    defaultAction_(request);
  }
}

}  // namespace platform::notifications
