#pragma once

// Tests only: a URL player that plays nothing and records each call in its log:
// "url.replace <url>" (or "url.replace nothing"), "url.play", "url.pause". A test drives the
// item's status itself (`currentItem()->setStatus(...)`). Thread-safe.

#include "platform/audio/AudioCallLog.h"
#include "platform/audio/UrlPlayer.h"

#include <memory>
#include <mutex>

namespace platform::audio {

class RecordingUrlPlayer : public UrlPlayer {
 public:
  explicit RecordingUrlPlayer(std::shared_ptr<AudioCallLog> log = std::make_shared<AudioCallLog>())
      : log_(std::move(log)) {}

  void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
  std::shared_ptr<PlayerItem> currentItem() const override;
  void play() override;
  void pause() override;

  // Between play() and pause().
  bool isPlaying() const;
  const std::shared_ptr<AudioCallLog>& log() const { return log_; }

 private:
  const std::shared_ptr<AudioCallLog> log_;
  mutable std::mutex mutex_;
  std::shared_ptr<PlayerItem> item_;
  bool playing_ = false;
};

}  // namespace platform::audio
