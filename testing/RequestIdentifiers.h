#pragma once

#include "platform/notifications/NotificationRequest.h"

#include <string>
#include <vector>

namespace platform::testing {

// The identifiers of `requests`, in their order: what tests compare a centre's listing by.
inline std::vector<std::string> identifiers(
    const std::vector<notifications::NotificationRequest>& requests) {
  std::vector<std::string> result;
  result.reserve(requests.size());
  for (const auto& request : requests) {
    result.push_back(request.identifier);
  }
  return result;
}

}  // namespace platform::testing
