#pragma once

// The requests a centre holds until they fire, with the rules both centres share: a request
// needs a positive finite interval, one added under a pending identifier replaces it, and due
// requests come out earliest first. Times are seconds on the owning centre's own clock.
// Thread-safe.

#include "platform/notifications/NotificationRequest.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::notifications {

class PendingNotifications {
 public:
  struct Entry {
    NotificationRequest request;
    double fireAt = 0;
    std::uint64_t serial = 0;  // tells a replaced request from the one that took its place
  };

  // Stores `request` to fire its interval after `now`, at the end of the listing order, and
  // returns its entry. Throws NotificationError for an interval that is not positive and finite,
  // and for a lateness bound that is negative or not a number.
  Entry add(NotificationRequest request, double now);
  void remove(const std::vector<std::string>& identifiers);

  // The pending requests in the order they were added.
  std::vector<NotificationRequest> requests() const;

  // The entry `serial`, when it is still pending.
  std::optional<Entry> find(const std::string& identifier, std::uint64_t serial) const;
  // Takes out the entry `serial` when it is still pending.
  std::optional<NotificationRequest> take(const std::string& identifier, std::uint64_t serial);
  // The entries due at `now`, by fire time, then by addition; they stay pending.
  std::vector<Entry> due(double now) const;
  // Takes out every request due at `now`, in the order of `due`.
  std::vector<NotificationRequest> takeDue(double now);

 private:
  // Callers hold the lock.
  std::vector<Entry>::const_iterator position(const std::string& identifier,
                                              std::uint64_t serial) const;
  static void sortByFireTime(std::vector<Entry>& entries);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;  // in addition order
  std::uint64_t nextSerial_ = 1;
};

}  // namespace platform::notifications
