#include "platform/notifications/InProcessNotificationCenter.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/notifications/NotificationError.h"

#include <algorithm>

namespace platform::notifications {

std::shared_ptr<InProcessNotificationCenter> InProcessNotificationCenter::create() {
  return std::shared_ptr<InProcessNotificationCenter>(new InProcessNotificationCenter());
}

Task<bool> InProcessNotificationCenter::requestAuthorization(AuthorizationOptions options) {
  co_await yield();
  std::lock_guard lock(mutex_);
  lastOptions_ = options;
  if (authorizationError_) {
    throw NotificationError(*authorizationError_);
  }
  status_ = granted_ ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
  co_return granted_;
}

Task<AuthorizationStatus> InProcessNotificationCenter::authorizationStatus() {
  co_await yield();
  std::lock_guard lock(mutex_);
  co_return status_;
}

Task<std::vector<NotificationRequest>> InProcessNotificationCenter::pendingNotificationRequests() {
  co_await yield();
  co_return pending_.requests();
}

void InProcessNotificationCenter::removePendingNotificationRequests(
    const std::vector<std::string>& identifiers) {
  pending_.remove(identifiers);
}

Task<void> InProcessNotificationCenter::add(NotificationRequest request) {
  co_await yield();
  std::optional<std::string> failure;
  double now = 0;
  {
    std::lock_guard lock(mutex_);
    if (status_ == AuthorizationStatus::denied) {
      failure = "notifications are not allowed";
    } else if (addFailure_) {
      failure = addFailure_(request);
    }
    now = now_;
  }
  if (failure) {
    throw NotificationError(*failure);
  }
  pending_.add(std::move(request), now);
}

void InProcessNotificationCenter::setDefaultActionHandler(DefaultActionHandler handler) {
  std::lock_guard lock(mutex_);
  defaultAction_ = std::move(handler);
}

void InProcessNotificationCenter::answerAuthorization(bool granted,
                                                      std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  granted_ = granted;
  authorizationError_ = std::move(error);
}

void InProcessNotificationCenter::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

std::optional<AuthorizationOptions> InProcessNotificationCenter::lastAuthorizationOptions() const {
  std::lock_guard lock(mutex_);
  return lastOptions_;
}

void InProcessNotificationCenter::failAdds(AddFailure failure) {
  std::lock_guard lock(mutex_);
  addFailure_ = std::move(failure);
}

std::vector<NotificationRequest> InProcessNotificationCenter::pending() const {
  return pending_.requests();
}

double InProcessNotificationCenter::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::vector<NotificationRequest> InProcessNotificationCenter::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ += seconds;
  auto due = pending_.takeDue(now_);
  delivered_.insert(delivered_.end(), due.begin(), due.end());
  return due;
}

std::vector<NotificationRequest> InProcessNotificationCenter::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

bool InProcessNotificationCenter::open(const std::string& identifier) {
  std::optional<NotificationRequest> request;
  DefaultActionHandler handler;
  {
    std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(delivered_.rbegin(), delivered_.rend(),
                     [&](const NotificationRequest& r) { return r.identifier == identifier; });
    if (found == delivered_.rend()) {
      return false;
    }
    request = *found;
    handler = defaultAction_;
  }
  if (handler) {
    handler(*request);
  }
  return true;
}

}  // namespace platform::notifications
