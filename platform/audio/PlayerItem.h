#pragma once

#include "platform/audio/PlayerItemStatus.h"
#include "platform/audio/StatusObservation.h"
#include "platform/concurrency/Task.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::audio {

// One streamed sound for a UrlPlayer: its URL and its status as the player that has it as its
// current item finds it. Created from a URL by whoever wants it played (PlayerItem::create);
// the players report status and the end of playback. Any thread.
class PlayerItem {
 public:
  using StatusHandler = std::function<void(PlayerItemStatus)>;

  static std::shared_ptr<PlayerItem> create(std::string url);

  const std::string& url() const { return url_; }
  PlayerItemStatus status() const { return status_.load(); }
  // Whether playback has reached the end of the sound.
  bool didPlayToEnd() const { return playedToEnd_.load(); }

  // Calls `handler` with each later change of the status (not the current value), on `executor`
  // (by default the main actor), until the returned observation is invalidated or destroyed.
  [[nodiscard]] std::unique_ptr<StatusObservation> observeStatus(StatusHandler handler);
  [[nodiscard]] std::unique_ptr<StatusObservation> observeStatus(StatusHandler handler,
                                                                 Executor executor);

  // For players: records a new status and tells the observers when it differs from the old one.
  // Once failed, an item stays failed.
  void setStatus(PlayerItemStatus status);
  void markPlayedToEnd() { playedToEnd_.store(true); }

  explicit PlayerItem(std::string url) : url_(std::move(url)) {}

 private:
  struct Observer {
    std::shared_ptr<std::atomic<bool>> active;
    std::shared_ptr<const StatusHandler> handler;
    Executor executor;
  };

  const std::string url_;
  std::atomic<PlayerItemStatus> status_{PlayerItemStatus::unknown};
  std::atomic<bool> playedToEnd_{false};
  std::mutex mutex_;
  std::vector<Observer> observers_;
};

}  // namespace platform::audio
