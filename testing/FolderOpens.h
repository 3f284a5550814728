#pragma once

// Test support (header only): the opens of one folder itself, seen through inotify. Each attempt
// at a platform::FolderLock opens its folder, so a test sees a waiter trying the lock again (it
// waits in sleeps, never in flock) and can act while it waits. Opens in a quick burst that nobody
// read in between count once (inotify merges identical events), so await two or more to see a
// waiter that tries again after a pause.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace platform::testing {

class FolderOpens {
 public:
  // Counts the opens of `folder` from now on; it must exist.
  explicit FolderOpens(const std::filesystem::path& folder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0)
      throw std::runtime_error("cannot watch " + folder.string());
  }
  ~FolderOpens() { ::close(fd_); }
  FolderOpens(const FolderOpens&) = delete;
  FolderOpens& operator=(const FolderOpens&) = delete;

  // Waits until the folder has been opened `count` times in all; false when it has not been by
  // `timeout`.
  bool await(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (opens_ < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const auto got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The folder itself: no name (an entry inside it that was opened has one).
        if ((event->mask & IN_OPEN) != 0 && event->len == 0) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return true;
  }

 private:
  int fd_;
  int opens_ = 0;
};

}  // namespace platform::testing
