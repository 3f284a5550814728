#include "platform/notifications/PendingNotifications.h"

#include "platform/notifications/NotificationError.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace platform::notifications {

PendingNotifications::Entry PendingNotifications::add(NotificationRequest request, double now) {
  const double interval = request.trigger.timeInterval;
  if (!std::isfinite(interval) || interval <= 0) {
    throw NotificationError("the time interval must be greater than 0");
  }
  std::lock_guard lock(mutex_);
  std::erase_if(entries_,
                [&](const Entry& entry) { return entry.request.identifier == request.identifier; });
  entries_.push_back(Entry{std::move(request), now + interval, nextSerial_++});
  return entries_.back();
}

void PendingNotifications::remove(const std::vector<std::string>& identifiers) {
  const std::unordered_set<std::string> gone(identifiers.begin(), identifiers.end());
  std::lock_guard lock(mutex_);
  std::erase_if(entries_,
                [&](const Entry& entry) { return gone.contains(entry.request.identifier); });
}

std::vector<NotificationRequest> PendingNotifications::requests() const {
  std::lock_guard lock(mutex_);
  std::vector<NotificationRequest> result;
  result.reserve(entries_.size());
  for (const auto& entry : entries_) {
    result.push_back(entry.request);
  }
  return result;
}

std::optional<NotificationRequest> PendingNotifications::take(const std::string& identifier,
                                                              std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.serial == serial && entry.request.identifier == identifier;
  });
  if (found == entries_.end()) {
    return std::nullopt;
  }
  NotificationRequest request = std::move(found->request);
  entries_.erase(found);
  return request;
}

std::vector<NotificationRequest> PendingNotifications::takeDue(double now) {
  std::vector<Entry> due;
  {
    std::lock_guard lock(mutex_);
    const auto firstKept = std::stable_partition(
        entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.fireAt <= now; });
    due.assign(std::make_move_iterator(entries_.begin()), std::make_move_iterator(firstKept));
    entries_.erase(entries_.begin(), firstKept);
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Entry& a, const Entry& b) { return a.fireAt < b.fireAt; });
  std::vector<NotificationRequest> result;
  result.reserve(due.size());
  for (auto& entry : due) {
    result.push_back(std::move(entry.request));
  }
  return result;
}

}  // namespace platform::notifications
