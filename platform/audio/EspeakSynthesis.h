#pragma once

#include "platform/audio/SpeechSynthesizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::audio {

// Mono 16-bit PCM.
struct SpeechAudio {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;

  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

// espeak-ng, synthesising into memory. espeak-ng keeps one synthesiser per process with global
// settings, so every use goes through here, one at a time (calls from several threads queue).
// It is set up on first use; that and every call throw AudioError when espeak-ng or its data
// are missing.
class EspeakSynthesis {
 public:
  // The espeak-ng voice for a language code such as "en-US" (its "en-us"), or nothing.
  static std::optional<SpeechVoice> voice(std::string_view languageCode);

  // The speech of `utterance`: its text as plain UTF-8 (never markup), in its voice (espeak-ng's
  // default English voice when it has none) at its rate. `shouldStop` is asked between chunks of
  // sound; when it answers true, synthesis ends early with what was made so far.
  static SpeechAudio synthesize(const SpeechUtterance& utterance,
                                const std::function<bool()>& shouldStop = {});

  // espeak-ng's pace, in words per minute, for an utterance rate (clamped to 0...1).
  static int wordsPerMinute(float rate);
};

}  // namespace platform::audio
