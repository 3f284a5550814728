#pragma once

#include "platform/audio/AudioOutputOptions.h"
#include "platform/audio/SpeechSynthesizer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::audio {

struct SpeechAudio;

// Speaks with espeak-ng into GStreamer: a thread of its own synthesises each queued utterance
// into memory and plays it through the chosen sink, one after another. Calls return at once,
// from any thread; stopSpeaking() breaks off synthesis or playback within a few milliseconds.
class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
 public:
  explicit EspeakSpeechSynthesizer(AudioOutputOptions options = {});
  // Stops speaking and waits for the thread.
  ~EspeakSpeechSynthesizer() override;

  std::optional<SpeechVoice> voice(std::string_view languageCode) const override;
  void speak(SpeechUtterance utterance) override;
  bool isSpeaking() const override { return speaking_.load(); }
  void stopSpeaking() override;

 private:
  void run(std::stop_token stop);
  // Plays `audio` to its end or until stopped; a failure is printed.
  void play(const SpeechAudio& audio, std::uint64_t generation);
  bool stopped(std::uint64_t generation) const { return generation_.load() != generation; }

  const AudioOutputOptions options_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<SpeechUtterance> queue_;
  std::atomic<bool> speaking_{false};
  // Moves on with every stopSpeaking(), so work begun before it ends.
  std::atomic<std::uint64_t> generation_{0};
  std::jthread thread_;
};

}  // namespace platform::audio
