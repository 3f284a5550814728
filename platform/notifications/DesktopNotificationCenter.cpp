#include "platform/notifications/DesktopNotificationCenter.h"

#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace platform::notifications {

std::shared_ptr<NotificationCenter> NotificationCenter::current() {
  // Never destroyed: at exit it would go after the main actor's context its timers live on.
  static const auto* center =
      new std::shared_ptr<NotificationCenter>(DesktopNotificationCenter::create());
  return *center;
}

std::shared_ptr<DesktopNotificationCenter> DesktopNotificationCenter::create(
    std::string applicationName, std::chrono::milliseconds latenessBound,
    std::shared_ptr<const Clock> clock, std::chrono::milliseconds clockCheck) {
  auto center = std::shared_ptr<DesktopNotificationCenter>(new DesktopNotificationCenter(
      std::chrono::duration<double>(latenessBound).count(), std::move(clock),
      std::chrono::duration<double>(std::max(clockCheck, std::chrono::milliseconds(1))).count()));
  // The bus reports on its own thread; the centre hears it on the main actor.
  auto onMain = [owner = std::weak_ptr<DesktopNotificationCenter>(center)](auto work) {
    boost::asio::post(MainActor::executor(), [owner, work] {
      if (auto self = owner.lock()) {
        work(*self);
      }
    });
  };
  center->bus_ = std::make_shared<NotificationBus>(
      std::move(applicationName),
      [onMain](const NotificationBus::Event& event) {
        onMain([event](DesktopNotificationCenter& self) { self.handle(event); });
      },
      [onMain](bool present) {
        onMain([present](DesktopNotificationCenter& self) { self.serviceChanged(present); });
      });
  center->bus_->follow();
  return center;
}

Task<bool> DesktopNotificationCenter::requestAuthorization(AuthorizationOptions) {
  assertOnMainActor("DesktopNotificationCenter::requestAuthorization");
  asked_ = true;
  auto bus = bus_;
  const bool reachable = co_await bus->probe();
  if (reachable) {
    status_ = AuthorizationStatus::authorized;
  }
  co_return status_ == AuthorizationStatus::authorized;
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
  const auto entry = pending_.add(std::move(request), now());
  arm(entry, entry.fireAt, &DesktopNotificationCenter::deliver);
  co_return;
}

void DesktopNotificationCenter::setDefaultActionHandler(DefaultActionHandler handler) {
  assertOnMainActor("DesktopNotificationCenter::setDefaultActionHandler");
  defaultAction_ = std::move(handler);
}

double DesktopNotificationCenter::now() const { return clock_->now().secondsSinceReferenceDate; }

double DesktopNotificationCenter::latenessBoundOf(const NotificationRequest& request) const {
  return std::min(latenessBound_, request.latenessBound.value_or(latenessBound_));
}

void DesktopNotificationCenter::arm(const PendingNotifications::Entry& entry, double at,
                                    Step step) {
  const double wait = std::clamp(at - now(), 0.0, clockCheck_);
  auto timer = std::make_unique<boost::asio::steady_timer>(
      MainActor::executor(), std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(wait)));
  const std::uint64_t ticket = ++tickets_;
  timer->async_wait([owner = weak_from_this(), identifier = entry.request.identifier, ticket, at,
                     step](boost::system::error_code error) {
    if (auto self = owner.lock(); self && !error) {
      self->ring(identifier, ticket, at, step);
    }
  });
  // A request added again under its identifier drops the earlier timer, which cancels it.
  timers_[entry.request.identifier] = Timer{entry.serial, ticket, std::move(timer)};
}

void DesktopNotificationCenter::ring(const std::string& identifier, std::uint64_t ticket, double at,
                                     Step step) {
  // Looked up again: a wait replaced, or a request removed or replaced, while this step was
  // ending is gone.
  const auto armed = timers_.find(identifier);
  if (armed == timers_.end() || armed->second.ticket != ticket) {
    return;
  }
  const auto current = pending_.find(identifier, armed->second.serial);
  if (!current) {
    return;
  }
  if (now() < at) {
    arm(*current, at, step);
    return;
  }
  (this->*step)(*current);
}

void DesktopNotificationCenter::disarm(const std::string& identifier, std::uint64_t serial) {
  const auto found = timers_.find(identifier);
  if (found != timers_.end() && found->second.serial == serial) {
    timers_.erase(found);
  }
}

void DesktopNotificationCenter::deliver(const PendingNotifications::Entry& entry) {
  if (showing_.contains(entry.serial)) {
    return;
  }
  if (const double late = now() - entry.fireAt; late > latenessBoundOf(entry.request)) {
    std::ostringstream why;
    why << "the time of " << entry.request.identifier << " passed " << late
        << " s ago, longer than it may be shown late (" << latenessBoundOf(entry.request) << " s)";
    drop(entry, why.str());
    return;
  }
  showing_.insert(entry.serial);
  spawnOnMain(show(weak_from_this(), bus_, entry, appearances_), "DesktopNotificationCenter.show");
}

void DesktopNotificationCenter::expire(const PendingNotifications::Entry& entry) {
  if (showing_.contains(entry.serial)) {
    return;  // it settles when the show ends
  }
  std::ostringstream why;
  why << "no notification service came within " << latenessBoundOf(entry.request)
      << " s of the time of " << entry.request.identifier;
  drop(entry, why.str());
}

Task<void> DesktopNotificationCenter::show(std::weak_ptr<DesktopNotificationCenter> owner,
                                           std::shared_ptr<NotificationBus> bus,
                                           PendingNotifications::Entry entry,
                                           std::uint64_t appearances) {
  std::optional<NotificationBus::Shown> shown;
  std::exception_ptr refusal;
  try {
    auto showing = bus->show(entry.request.content);
    shown = co_await std::move(showing);
  } catch (...) {
    refusal = std::current_exception();
  }
  if (auto self = owner.lock()) {
    self->settle(entry, shown, refusal, appearances);
  }
}

void DesktopNotificationCenter::settle(const PendingNotifications::Entry& entry,
                                       const std::optional<NotificationBus::Shown>& shown,
                                       std::exception_ptr refusal, std::uint64_t appearances) {
  showing_.erase(entry.serial);
  if (shown) {
    pending_.take(entry.request.identifier, entry.serial);
    disarm(entry.request.identifier, entry.serial);
    shown_[{shown->service, shown->id}] = entry.request;
    return;
  }
  if (refusal) {
    drop(entry, describeFailure(refusal));
    return;
  }
  const auto current = pending_.find(entry.request.identifier, entry.serial);
  if (!current) {
    return;  // removed or replaced while it was being shown
  }
  if (appearances != appearances_) {
    deliver(*current);  // a service appeared while this show was finding none
    return;
  }
  // Kept for a service to appear; given up once too late.
  arm(*current, current->fireAt + latenessBoundOf(current->request),
      &DesktopNotificationCenter::expire);
}

void DesktopNotificationCenter::drop(const PendingNotifications::Entry& entry,
                                     const std::string& why) {
  pending_.take(entry.request.identifier, entry.serial);
  disarm(entry.request.identifier, entry.serial);
  diagnostic("DesktopNotificationCenter.show failed: " + why);
}

void DesktopNotificationCenter::serviceChanged(bool present) {
  if (!present) {
    return;  // what falls due meanwhile is kept
  }
  ++appearances_;
  if (asked_) {
    status_ = AuthorizationStatus::authorized;
  }
  for (const auto& entry : pending_.due(now())) {
    deliver(entry);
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
