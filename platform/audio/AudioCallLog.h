#pragma once

// Tests only: the ordered record of what the in-process audio implementations were asked. One
// log may be shared by a URL player, a file player factory and a synthesiser, so that a test
// sees the order across them. Thread-safe.

#include <mutex>
#include <string>
#include <vector>

namespace platform::audio {

class AudioCallLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace platform::audio
