#pragma once

// Tests only: a synthesiser that says nothing and records each call in its log:
// "speech.speak <text>", "speech.stop". It knows one voice, "en-US", and stays speaking from
// speak() until stopSpeaking() or finishSpeaking(). Thread-safe.

#include "platform/audio/AudioCallLog.h"
#include "platform/audio/SpeechSynthesizer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

class RecordingSpeechSynthesizer : public SpeechSynthesizer {
 public:
  explicit RecordingSpeechSynthesizer(
      std::shared_ptr<AudioCallLog> log = std::make_shared<AudioCallLog>())
      : log_(std::move(log)) {}

  std::optional<SpeechVoice> voice(std::string_view languageCode) const override;
  void speak(SpeechUtterance utterance) override;
  bool isSpeaking() const override;
  void stopSpeaking() override;

  // Everything queued ends as if spoken.
  void finishSpeaking();
  // Every utterance given to speak(), in order, with its voice and rate.
  std::vector<SpeechUtterance> utterances() const;
  const std::shared_ptr<AudioCallLog>& log() const { return log_; }

 private:
  const std::shared_ptr<AudioCallLog> log_;
  mutable std::mutex mutex_;
  std::vector<SpeechUtterance> utterances_;
  bool speaking_ = false;
};

}  // namespace platform::audio
