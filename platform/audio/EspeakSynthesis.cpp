#include "platform/audio/EspeakSynthesis.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/LanguageCode.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace platform::audio {
namespace {

std::mutex espeakMutex;  // held for every call into espeak-ng

struct Collecting {
  std::vector<std::int16_t>* samples;
  const std::function<bool()>* shouldStop;
};

int collect(short* wav, int count, espeak_EVENT* events) {
  auto* target = static_cast<Collecting*>(events->user_data);
  if (!target) {
    return 0;
  }
  if (wav && count > 0) {
    target->samples->insert(target->samples->end(), wav, wav + count);
  }
  // 1 asks espeak-ng to stop synthesising.
  return (*target->shouldStop && (*target->shouldStop)()) ? 1 : 0;
}

// The sample rate; sets espeak-ng up on first use. Called with espeakMutex held.
int initialised() {
  static const int sampleRate = [] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate > 0) {
      espeak_SetSynthCallback(&collect);
    }
    return rate;
  }();
  if (sampleRate <= 0) {
    throw AudioError("espeak-ng cannot be set up (is espeak-ng-data installed?)");
  }
  return sampleRate;
}

// The language codes of a voice's list: pairs of a priority byte and a code, ended by an empty one.
bool speaks(const espeak_VOICE& voice, const std::string& code) {
  for (const char* entry = voice.languages; entry && *entry;) {
    const std::string language(entry + 1);
    if (normalizedLanguageCode(language) == code) {
      return true;
    }
    entry += 1 + language.size() + 1;
  }
  return false;
}

}  // namespace

std::optional<SpeechVoice> EspeakSynthesis::voice(std::string_view languageCode) {
  std::lock_guard lock(espeakMutex);
  initialised();
  const std::string code = normalizedLanguageCode(languageCode);
  for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
    if ((*voice)->name && speaks(**voice, code)) {
      return SpeechVoice{std::string(languageCode), (*voice)->name};
    }
  }
  return std::nullopt;
}

int EspeakSynthesis::wordsPerMinute(float rate) {
  // The utterance rate runs from 0 (slowest) through 0.5 (the normal pace) to 1 (fastest).
  // espeak-ng's pace runs from 80 through its normal 175 to 450 words per minute. The two halves
  // are mapped linearly onto each other, so the normal pace stays normal: 0.45 (as a float, a hair
  // below) gives 165 wpm, a little slower than espeak-ng's own pace, as the rate asks.
  const float r = std::isnan(rate) ? SpeechUtterance::defaultRate : std::clamp(rate, 0.0f, 1.0f);
  const double wpm =
      r <= 0.5f ? espeakRATE_MINIMUM + (espeakRATE_NORMAL - espeakRATE_MINIMUM) * (r / 0.5)
                : espeakRATE_NORMAL + (espeakRATE_MAXIMUM - espeakRATE_NORMAL) * ((r - 0.5) / 0.5);
  return static_cast<int>(std::lround(wpm));
}

SpeechAudio EspeakSynthesis::synthesize(const SpeechUtterance& utterance,
                                        const std::function<bool()>& shouldStop) {
  std::lock_guard lock(espeakMutex);
  SpeechAudio audio;
  audio.sampleRate = initialised();
  const std::string voice = utterance.voice ? utterance.voice->identifier : std::string("en");
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
    throw AudioError("espeak-ng has no voice " + voice);
  }
  espeak_SetParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);
  Collecting target{&audio.samples, &shouldStop};
  const std::string& text = utterance.speechString;
  // UTF-8 text without espeakSSML: markup-like characters in a word are read, never obeyed.
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                           espeakCHARS_UTF8, nullptr, &target);
  if (result != EE_OK) {
    throw AudioError("espeak-ng could not synthesise the text");
  }
  return audio;
}

}  // namespace platform::audio
