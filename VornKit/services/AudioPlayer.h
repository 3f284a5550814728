#pragma once

#include "VornKit/services/AudioURLResolver.h"
#include "VornKit/services/LocalAudioCache.h"
#include "platform/audio/FilePlayer.h"
#include "platform/audio/SpeechSynthesizer.h"
#include "platform/audio/StatusObservation.h"
#include "platform/audio/UrlPlayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// What the player plays and speaks through.
struct AudioPlayerOutputs {
  std::shared_ptr<platform::audio::UrlPlayer> player;
  std::shared_ptr<platform::audio::FilePlayerFactory> files;
  std::shared_ptr<platform::audio::SpeechSynthesizer> synthesizer;
  std::shared_ptr<LocalAudioCache> cache;
};

// Plays the pronunciation of a word or an example sentence: the copy in the local audio cache
// if there is one, else the object streamed from the signed URL of `urlResolver`, else speech of
// the text ("en-US"). Every request and every stop takes a new generation, and the late results
// of an older one (a signed URL, a failed stream) are dropped, so a superseded request never
// starts sounding after a newer one.
//
// Main actor only: play(), stop() and `urlResolver` are used there, and every task the player
// starts runs there, holding the player weakly. Nothing is reported to the caller.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
 public:
  static constexpr std::string_view speechLanguage = "en-US";
  static constexpr float speechRate = 0.45f;

  // The player of the process, on GStreamer and espeak-ng and the shared cache; created on first
  // use, which throws platform::audio::AudioError when GStreamer cannot be set up.
  static AudioPlayer& shared();
  // A player on other outputs (tests, or an app that brings its own).
  static std::shared_ptr<AudioPlayer> create(AudioPlayerOutputs outputs);

  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Signs the storage paths of audio that is not cached; without one such audio is spoken.
  std::shared_ptr<AudioURLResolver> urlResolver;

  // Stops what sounds and plays `url` (a storage path of the audio bucket), falling back to
  // speaking `text`; with no `url`, speaks at once. Returns before any audio starts: at most a
  // file check and the opening of a cached file happen here.
  void play(const std::string& text, std::optional<std::string> url);
  // Silences streamed, cached and spoken audio, and drops every request under way.
  void stop();

 private:
  explicit AudioPlayer(AudioPlayerOutputs outputs) : outputs_(std::move(outputs)) {}

  void resetPlayback();
  void speak(const std::string& text);
  // Plays the cached file of `url`; false when there is none it can open. A file that cannot be
  // read or decoded is removed; one that did not open in time stays, for it may play next time.
  bool playCached(const std::string& url);
  static platform::Task<void> resolveAndStream(std::weak_ptr<AudioPlayer> owner,
                                               std::shared_ptr<AudioURLResolver> resolver,
                                               std::int64_t generation, std::string text,
                                               std::string url);
  void stream(const std::string& signedURL, std::int64_t generation, const std::string& text);

  const AudioPlayerOutputs outputs_;
  std::unique_ptr<platform::audio::FilePlayer> localPlayer_;
  std::unique_ptr<platform::audio::StatusObservation> statusObserver_;
  std::int64_t playGeneration_ = 0;
};

}  // namespace vorn
