#include "platform/notifications/PendingNotifications.h"

#include "platform/notifications/NotificationError.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace platform::notifications {

PendingNotifications::Entry PendingNotifications::add(NotificationRequest request, double now) {
  const double interval = request.trigger.timeInterval;
  if (!std::isfinite(interval) || interval <= 0) {
    throw NotificationError("the time interval must be greater than 0");
  }
  if (request.latenessBound && !(*request.latenessBound >= 0)) {
    throw NotificationError("the lateness bound must not be negative");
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

std::optional<PendingNotifications::Entry> PendingNotifications::find(const std::string& identifier,
                                                                      std::uint64_t serial) const {
  std::lock_guard lock(mutex_);
  const auto found = position(identifier, serial);
  if (found == entries_.end()) {
    return std::nullopt;
  }
  return *found;
}

std::optional<NotificationRequest> PendingNotifications::take(const std::string& identifier,
                                                              std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  const auto found = position(identifier, serial);
  if (found == entries_.end()) {
    return std::nullopt;
  }
  NotificationRequest request = found->request;
  entries_.erase(found);
  return request;
}

std::vector<PendingNotifications::Entry> PendingNotifications::due(double now) const {
  std::vector<Entry> result;
  {
    std::lock_guard lock(mutex_);
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(result),
                 [&](const Entry& entry) { return entry.fireAt <= now; });
  }
  sortByFireTime(result);
  return result;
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
  sortByFireTime(due);
  std::vector<NotificationRequest> result;
  result.reserve(due.size());
  for (auto& entry : due) {
    result.push_back(std::move(entry.request));
  }
  return result;
}

std::vector<PendingNotifications::Entry>::const_iterator PendingNotifications::position(
    const std::string& identifier, std::uint64_t serial) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.serial == serial && entry.request.identifier == identifier;
  });
}

void PendingNotifications::sortByFireTime(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.fireAt < b.fireAt; });
}

}  // namespace platform::notifications
