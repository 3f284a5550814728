#pragma once

// A notification centre that lives in the process and shows nothing: it holds pending requests
// and delivers them when its own clock is moved on, so that tests (and an app without a desktop)
// can see exactly what was scheduled and when it fires.
//
// Each async operation yields once before it acts, so other work of the caller's executor runs
// at every await, as with a real centre. Permission follows the answer the owner set (granted by
// default); while it is denied, adds are refused. Thread-safe.

#include "platform/notifications/NotificationCenter.h"
#include "platform/notifications/PendingNotifications.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::notifications {

class InProcessNotificationCenter final : public NotificationCenter {
 public:
  // Gives the text of the error an add is to fail with, or nothing to let it through.
  using AddFailure = std::function<std::optional<std::string>(const NotificationRequest&)>;

  static std::shared_ptr<InProcessNotificationCenter> create();

  Task<bool> requestAuthorization(AuthorizationOptions options) override;
  Task<AuthorizationStatus> authorizationStatus() override;
  Task<std::vector<NotificationRequest>> pendingNotificationRequests() override;
  void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
  Task<void> add(NotificationRequest request) override;
  void setDefaultActionHandler(DefaultActionHandler handler) override;

  // How the next authorisation requests are answered: granted or not, or failing with `error`
  // (the status then stays as it was).
  void answerAuthorization(bool granted, std::optional<std::string> error = std::nullopt);
  void setAuthorizationStatus(AuthorizationStatus status);
  // The options of the latest authorisation request.
  std::optional<AuthorizationOptions> lastAuthorizationOptions() const;
  void failAdds(AddFailure failure);

  // The pending requests, without awaiting.
  std::vector<NotificationRequest> pending() const;
  // Seconds the centre's clock has been moved on since creation.
  double now() const;
  // Moves the clock on and delivers what is then due, earliest first; returns those requests.
  std::vector<NotificationRequest> advance(double seconds);
  // Everything delivered so far, in delivery order.
  std::vector<NotificationRequest> delivered() const;
  // The user opens the delivered notification `identifier`: its request goes to the default
  // action handler. False when nothing with that identifier was delivered.
  bool open(const std::string& identifier);

 private:
  InProcessNotificationCenter() = default;

  PendingNotifications pending_;
  mutable std::mutex mutex_;
  double now_ = 0;
  std::vector<NotificationRequest> delivered_;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  bool granted_ = true;
  std::optional<std::string> authorizationError_;
  std::optional<AuthorizationOptions> lastOptions_;
  AddFailure addFailure_;
  DefaultActionHandler defaultAction_;
};

}  // namespace platform::notifications
