#include "platform/audio/RecordingFilePlayer.h"

#include "platform/audio/AudioError.h"

#include <fstream>

namespace platform::audio {

bool RecordingFilePlayer::prepareToPlay() {
  log_->add("file.prepare " + path_.string());
  return true;
}

bool RecordingFilePlayer::play() {
  log_->add("file.play " + path_.string());
  playing_.store(true);
  return true;
}

void RecordingFilePlayer::stop() {
  log_->add("file.stop " + path_.string());
  playing_.store(false);
}

std::unique_ptr<FilePlayer> RecordingFilePlayerFactory::open(const std::filesystem::path& path) {
  log_->add("file.open " + path.string());
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path)) {
    throw AudioError("cannot read the sound file " + path.string());
  }
  std::lock_guard lock(mutex_);
  if (undecodable_.contains(path)) {
    throw AudioError("cannot decode the sound file " + path.string());
  }
  if (slow_.contains(path)) {
    throw AudioTimeoutError("the sound file " + path.string() + " did not open in time");
  }
  return std::make_unique<RecordingFilePlayer>(path, log_);
}

void RecordingFilePlayerFactory::markUndecodable(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  undecodable_.insert(path);
}

void RecordingFilePlayerFactory::markSlow(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  slow_.insert(path);
}

}  // namespace platform::audio
