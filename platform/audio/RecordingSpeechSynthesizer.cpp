#include "platform/audio/RecordingSpeechSynthesizer.h"

#include "platform/audio/LanguageCode.h"

namespace platform::audio {

std::optional<SpeechVoice> RecordingSpeechSynthesizer::voice(std::string_view languageCode) const {
  if (sameLanguageCode(languageCode, "en-US")) {
    return SpeechVoice{"en-US", "en-us"};
  }
  return std::nullopt;
}

void RecordingSpeechSynthesizer::speak(SpeechUtterance utterance) {
  log_->add("speech.speak " + utterance.speechString);
  std::lock_guard lock(mutex_);
  utterances_.push_back(std::move(utterance));
  speaking_ = true;
}

bool RecordingSpeechSynthesizer::isSpeaking() const {
  std::lock_guard lock(mutex_);
  return speaking_;
}

void RecordingSpeechSynthesizer::stopSpeaking() {
  log_->add("speech.stop");
  std::lock_guard lock(mutex_);
  speaking_ = false;
}

void RecordingSpeechSynthesizer::finishSpeaking() {
  std::lock_guard lock(mutex_);
  speaking_ = false;
}

std::vector<SpeechUtterance> RecordingSpeechSynthesizer::utterances() const {
  std::lock_guard lock(mutex_);
  return utterances_;
}

}  // namespace platform::audio
