#pragma once

#include <atomic>
#include <memory>

namespace platform::audio {

// A running observation of a player item's status. `invalidate()` (or destroying the object)
// ends it: a handler call that has not started by then never starts, provided the invalidation
// happens on the executor the handler runs on (the main actor by default). Any thread.
class StatusObservation {
 public:
  explicit StatusObservation(std::shared_ptr<std::atomic<bool>> active)
      : active_(std::move(active)) {}
  ~StatusObservation() { invalidate(); }
  StatusObservation(const StatusObservation&) = delete;
  StatusObservation& operator=(const StatusObservation&) = delete;

  void invalidate() { active_->store(false); }
  bool isValid() const { return active_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> active_;
};

}  // namespace platform::audio
