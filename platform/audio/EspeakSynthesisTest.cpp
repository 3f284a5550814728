#include "platform/audio/EspeakSpeechSynthesizer.h"
#include "platform/audio/EspeakSynthesis.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace platform::audio {
namespace {

using namespace std::chrono_literals;

SpeechUtterance utterance(std::string text, float rate) {
  SpeechUtterance u(std::move(text));
  u.voice = EspeakSynthesis::voice("en-US");
  u.rate = rate;
  return u;
}

int peak(const SpeechAudio& audio) {
  int peak = 0;
  for (const auto sample : audio.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

TEST(EspeakSynthesisTest, FindsTheAmericanEnglishVoiceAndNoMadeUpOne) {
  const auto voice = EspeakSynthesis::voice("en-US");
  ASSERT_TRUE(voice.has_value());
  EXPECT_EQ(voice->language, "en-US");
  EXPECT_EQ(EspeakSynthesis::voice("en_us"), (SpeechVoice{"en_us", voice->identifier}));
  EXPECT_EQ(EspeakSynthesis::voice("xx-YY"), std::nullopt);
}

TEST(EspeakSynthesisTest, SpeaksASentenceIntoMemoryAtAPlausibleLength) {
  const SpeechAudio audio =
      EspeakSynthesis::synthesize(utterance("The quick brown fox jumps over the lazy dog.", 0.45f));

  EXPECT_GT(audio.sampleRate, 8000);
  // Nine words at 165 words per minute: about three and a half seconds with the pauses.
  EXPECT_GT(audio.seconds(), 2.0);
  EXPECT_LT(audio.seconds(), 6.0);
  EXPECT_GT(peak(audio), 1000);  // sound, not silence
}

TEST(EspeakSynthesisTest, AFasterRateGivesShorterSpeech) {
  const std::string text = "Pronunciation takes practice every single day.";
  const double slow = EspeakSynthesis::synthesize(utterance(text, 0.2f)).seconds();
  const double normal = EspeakSynthesis::synthesize(utterance(text, 0.45f)).seconds();
  const double fast = EspeakSynthesis::synthesize(utterance(text, 0.9f)).seconds();
  EXPECT_GT(slow, normal * 1.2);
  EXPECT_GT(normal, fast * 1.5);
}

TEST(EspeakSynthesisTest, RateMapsOntoWordsPerMinuteAroundTheNormalPace) {
  const std::vector<std::pair<float, int>> cases = {
      {0.0f, 80}, {0.45f, 165}, {0.5f, 175}, {0.75f, 313}, {1.0f, 450}, {-1.0f, 80}, {7.0f, 450}};
  for (const auto& [rate, wpm] : cases) {
    EXPECT_EQ(EspeakSynthesis::wordsPerMinute(rate), wpm) << rate;
  }
}

TEST(EspeakSynthesisTest, MarkupInTheTextIsReadNotObeyed) {
  // With markup obeyed, the break would add ten seconds of silence.
  const SpeechAudio audio =
      EspeakSynthesis::synthesize(utterance("one <break time=\"10s\"/> two", 0.5f));
  EXPECT_LT(audio.seconds(), 5.0);
}

TEST(EspeakSynthesisTest, AStopRequestEndsSynthesisEarly) {
  const std::string text =
      "This sentence would take a good many seconds to say in full, word after word.";
  const double full = EspeakSynthesis::synthesize(utterance(text, 0.5f)).seconds();
  const double stopped =
      EspeakSynthesis::synthesize(utterance(text, 0.5f), [] { return true; }).seconds();
  EXPECT_LT(stopped, full / 2);
}

TEST(EspeakSpeechSynthesizerTest, SpeaksThroughTheSinkUntilDoneOrStopped) {
  EspeakSpeechSynthesizer synthesizer(AudioOutputOptions{"fakesink sync=true"});

  synthesizer.speak(utterance("Hello.", 0.45f));
  EXPECT_TRUE(synthesizer.isSpeaking());
  ASSERT_TRUE(testing::runUntil([&] { return !synthesizer.isSpeaking(); }, 30s));

  synthesizer.speak(
      utterance("A long sentence that keeps going for several seconds, on and on.", 0.45f));
  synthesizer.speak(utterance("And another one after it.", 0.45f));
  testing::runUntil([] { return false; }, 300ms);  // well into the first one
  EXPECT_TRUE(synthesizer.isSpeaking());
  synthesizer.stopSpeaking();
  EXPECT_FALSE(synthesizer.isSpeaking());
  // The queued one was dropped with the stop: nothing starts speaking again.
  testing::runUntil([] { return false; }, 200ms);
  EXPECT_FALSE(synthesizer.isSpeaking());
}

}  // namespace
}  // namespace platform::audio
