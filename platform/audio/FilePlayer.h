#pragma once

#include <filesystem>
#include <memory>

namespace platform::audio {

// Plays one sound file that has already been opened and found decodable. Any thread; calls
// return at once.
class FilePlayer {
 public:
  virtual ~FilePlayer() = default;

  // Readies playback; false when it cannot be readied.
  virtual bool prepareToPlay() = 0;
  // Starts playback; false when it cannot start.
  virtual bool play() = 0;
  // Stops playback and lets go of the audio system's resources.
  virtual void stop() = 0;
  // From a successful play() until the end of the sound, a failure or stop().
  virtual bool isPlaying() const = 0;
};

// Opens sound files for playing.
class FilePlayerFactory {
 public:
  virtual ~FilePlayerFactory() = default;

  // A player for the file at `path`. Throws AudioError when the file cannot be read or holds no
  // sound that can be decoded, and AudioTimeoutError (an AudioError) when it did not open within
  // the factory's bound, before that could be told. Short: at most the opening of the file and a
  // look at its start.
  virtual std::unique_ptr<FilePlayer> open(const std::filesystem::path& path) = 0;
};

}  // namespace platform::audio
