#pragma once

// Tests only: file players that play nothing and record each call in their log:
// "file.open <path>", "file.prepare <path>", "file.play <path>", "file.stop <path>". Opening
// fails (AudioError) for a path that is not a readable regular file and for the paths marked
// undecodable, and runs out of time (AudioTimeoutError) for the paths marked slow. Thread-safe.

#include "platform/audio/AudioCallLog.h"
#include "platform/audio/FilePlayer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

namespace platform::audio {

class RecordingFilePlayer : public FilePlayer {
 public:
  RecordingFilePlayer(std::filesystem::path path, std::shared_ptr<AudioCallLog> log)
      : path_(std::move(path)), log_(std::move(log)) {}

  bool prepareToPlay() override;
  bool play() override;
  void stop() override;
  bool isPlaying() const override { return playing_.load(); }
  // The sound has played to its end.
  void finish() { playing_.store(false); }

  const std::filesystem::path& path() const { return path_; }

 private:
  const std::filesystem::path path_;
  const std::shared_ptr<AudioCallLog> log_;
  std::atomic<bool> playing_{false};
};

class RecordingFilePlayerFactory : public FilePlayerFactory {
 public:
  explicit RecordingFilePlayerFactory(
      std::shared_ptr<AudioCallLog> log = std::make_shared<AudioCallLog>())
      : log_(std::move(log)) {}

  std::unique_ptr<FilePlayer> open(const std::filesystem::path& path) override;

  // Files that open() refuses as not decodable.
  void markUndecodable(const std::filesystem::path& path);
  // Files that do not open within the bound, as on a slow disk.
  void markSlow(const std::filesystem::path& path);
  const std::shared_ptr<AudioCallLog>& log() const { return log_; }

 private:
  const std::shared_ptr<AudioCallLog> log_;
  std::mutex mutex_;
  std::set<std::filesystem::path> undecodable_;
  std::set<std::filesystem::path> slow_;
};

}  // namespace platform::audio
