#include "VornKit/services/AudioPlayer.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/EspeakSpeechSynthesizer.h"
#include "platform/audio/GStreamerFilePlayer.h"
#include "platform/audio/GStreamerUrlPlayer.h"
#include "platform/audio/PlayerItem.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"

#include <exception>

namespace vorn {

AudioPlayer& AudioPlayer::shared() {
  static const std::shared_ptr<AudioPlayer> player = create({
      std::make_shared<platform::audio::GStreamerUrlPlayer>(),
      std::make_shared<platform::audio::GStreamerFilePlayerFactory>(),
      std::make_shared<platform::audio::EspeakSpeechSynthesizer>(),
      LocalAudioCache::sharedInstance(),
  });
  return *player;
}

std::shared_ptr<AudioPlayer> AudioPlayer::create(AudioPlayerOutputs outputs) {
  return std::shared_ptr<AudioPlayer>(new AudioPlayer(std::move(outputs)));
}

void AudioPlayer::stop() {
  platform::assertOnMainActor("AudioPlayer::stop");
  resetPlayback();
}

void AudioPlayer::resetPlayback() {
  statusObserver_.reset();
  ++playGeneration_;
  outputs_.player->pause();
  if (localPlayer_) {
    localPlayer_->stop();
    localPlayer_.reset();
  }
  if (outputs_.synthesizer->isSpeaking()) {
    outputs_.synthesizer->stopSpeaking();
  }
}

void AudioPlayer::speak(const std::string& text) {
  platform::audio::SpeechUtterance utterance(text);
  // The user's accent setting takes no part: the fallback voice is always the same.
  utterance.voice = outputs_.synthesizer->voice(speechLanguage);
  utterance.rate = speechRate;
  outputs_.synthesizer->speak(std::move(utterance));
}

void AudioPlayer::play(const std::string& text, std::optional<std::string> url) {
  platform::assertOnMainActor("AudioPlayer::play");
  resetPlayback();
  if (!url) {
    speak(text);
    return;
  }
  const std::int64_t generation = playGeneration_;
  if (playCached(*url)) {
    return;
  }
  if (!urlResolver) {
    speak(text);
    return;
  }
  platform::spawnOnMain(resolveAndStream(weak_from_this(), urlResolver, generation, text, *url),
                        "AudioPlayer stream");
}

bool AudioPlayer::playCached(const std::string& url) {
  if (!LocalAudioCache::isCached(url)) {
    return false;
  }
  const auto file = LocalAudioCache::localURL(url);
  std::unique_ptr<platform::audio::FilePlayer> opened;
  try {
    opened = outputs_.files->open(*file);
  } catch (const platform::audio::AudioTimeoutError&) {
    return false;  // a slow disk says nothing against the file
  } catch (const platform::audio::AudioError&) {
    try {
      // isCached vouched for a regular file, and removeFile never removes a folder.
      platform::removeFile(*file);
    } catch (const std::exception&) {
    }
    return false;
  }
  platform::spawnOnMain(outputs_.cache->touch(url), "AudioPlayer cache touch");
  opened->prepareToPlay();
  localPlayer_ = std::move(opened);
  // A player that fails to start has no fallback.
  localPlayer_->play();
  return true;
}

platform::Task<void> AudioPlayer::resolveAndStream(std::weak_ptr<AudioPlayer> owner,
                                                   std::shared_ptr<AudioURLResolver> resolver,
                                                   std::int64_t generation, std::string text,
                                                   std::string url) {
  auto pending = resolver->resolve(std::move(url));
  const auto signedURL = co_await std::move(pending);
  const auto self = owner.lock();
  if (!self || self->playGeneration_ != generation) {
    co_return;
  }
  if (!signedURL) {
    self->speak(text);
    co_return;
  }
  self->stream(*signedURL, generation, text);
}

void AudioPlayer::stream(const std::string& signedURL, std::int64_t generation,
                         const std::string& text) {
  // So that the next request plays from the disk; not tied to the generation.
  platform::spawnOnMain(outputs_.cache->prefetch(signedURL), "AudioPlayer cache download");
  auto item = platform::audio::PlayerItem::create(signedURL);
  // The handler runs on the main actor, where the reset invalidates it; the generation check
  // covers a failure already queued when a newer request came.
  statusObserver_ = item->observeStatus(
      [owner = weak_from_this(), generation, text](platform::audio::PlayerItemStatus status) {
        if (status != platform::audio::PlayerItemStatus::failed) {
          return;
        }
        const auto self = owner.lock();
        if (self && self->playGeneration_ == generation) {
          self->speak(text);
        }
      });
  outputs_.player->replaceCurrentItem(std::move(item));
  outputs_.player->play();
}

}  // namespace vorn
