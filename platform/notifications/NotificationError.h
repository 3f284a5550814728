#pragma once

#include <stdexcept>

namespace platform::notifications {

// A centre's refusal of an operation (a bad trigger, notifications not allowed, an authorisation
// request that failed); `what()` is its description.
class NotificationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform::notifications
