#pragma once

#include <stdexcept>

namespace platform::audio {

// A sound that cannot be played: a file that cannot be read or decoded, an audio system that
// cannot be set up. `what()` says which and why.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sound file that did not open within its bound (a slow disk, a busy machine): nothing is known
// of what it holds, so it may well play another time.
class AudioTimeoutError : public AudioError {
 public:
  using AudioError::AudioError;
};

}  // namespace platform::audio
