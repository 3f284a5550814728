#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::audio {

// A voice of the synthesiser, for one language.
struct SpeechVoice {
  std::string language;    // the language code it was found for, such as "en-US"
  std::string identifier;  // the synthesiser's own name for it

  friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// One text to speak, with its voice and pace.
struct SpeechUtterance {
  // The pace: 0 is the slowest, 1 the fastest, 0.5 the synthesiser's normal pace.
  static constexpr float minimumRate = 0.0f;
  static constexpr float defaultRate = 0.5f;
  static constexpr float maximumRate = 1.0f;

  explicit SpeechUtterance(std::string speechString) : speechString(std::move(speechString)) {}

  std::string speechString;
  std::optional<SpeechVoice> voice;  // nothing: the synthesiser's default voice
  float rate = defaultRate;

  friend bool operator==(const SpeechUtterance&, const SpeechUtterance&) = default;
};

// Speaks texts, one after another, on the audio system's own threads. Any thread; calls return
// at once.
class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;

  // The voice for a language code such as "en-US" (case does not matter), or nothing when the
  // synthesiser has none.
  virtual std::optional<SpeechVoice> voice(std::string_view languageCode) const = 0;
  // Queues `utterance`; it is spoken after those queued before it.
  virtual void speak(SpeechUtterance utterance) = 0;
  // True from speak() until the last queued utterance has been spoken or speech was stopped.
  virtual bool isSpeaking() const = 0;
  // Silences speech at once (the immediate boundary) and drops what is queued.
  virtual void stopSpeaking() = 0;
};

}  // namespace platform::audio
