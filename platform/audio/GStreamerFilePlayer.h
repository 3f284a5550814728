#pragma once

#include "platform/audio/AudioOutputOptions.h"
#include "platform/audio/FilePlayer.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace platform::audio {

// Opens sound files for GStreamer's playbin. Opening prerolls the file (playbin reads its start
// and sets up a decoder), so a file that cannot be read or decoded fails right there, as the
// callers expect; for a local file that takes a few milliseconds, and at most `prerollTimeout`.
// Playback then runs on the GStreamer loop thread.
class GStreamerFilePlayerFactory final : public FilePlayerFactory {
 public:
  explicit GStreamerFilePlayerFactory(
      AudioOutputOptions options = {},
      std::chrono::milliseconds prerollTimeout = std::chrono::seconds(3))
      : options_(std::move(options)), prerollTimeout_(prerollTimeout) {}

  // Throws AudioError when the file is not a readable regular file, holds no decodable audio,
  // or GStreamer cannot be set up; AudioTimeoutError when it did not preroll within
  // `prerollTimeout`.
  std::unique_ptr<FilePlayer> open(const std::filesystem::path& path) override;

 private:
  const AudioOutputOptions options_;
  const std::chrono::milliseconds prerollTimeout_;
};

}  // namespace platform::audio
