#include "platform/audio/RecordingUrlPlayer.h"

namespace platform::audio {

void RecordingUrlPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
  log_->add("url.replace " + (item ? item->url() : std::string("nothing")));
  std::lock_guard lock(mutex_);
  item_ = std::move(item);
}

std::shared_ptr<PlayerItem> RecordingUrlPlayer::currentItem() const {
  std::lock_guard lock(mutex_);
  return item_;
}

void RecordingUrlPlayer::play() {
  log_->add("url.play");
  std::lock_guard lock(mutex_);
  playing_ = true;
}

void RecordingUrlPlayer::pause() {
  log_->add("url.pause");
  std::lock_guard lock(mutex_);
  playing_ = false;
}

bool RecordingUrlPlayer::isPlaying() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

}  // namespace platform::audio
