#include "VornKit/services/AudioPlayer.h"

#include "VornKit/services/AudioCacheFolder.h"
#include "platform/audio/RecordingFilePlayer.h"
#include "platform/audio/RecordingSpeechSynthesizer.h"
#include "platform/audio/RecordingUrlPlayer.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "testing/LoopbackBackend.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Date;
using platform::audio::PlayerItemStatus;
using platform::testing::LoopbackBackend;
using platform::testing::LoopbackRequest;
using platform::testing::LoopbackResponse;
using platform::testing::runUntil;
using platform::testing::runUntilIdle;
using platform::testing::VirtualSleeper;
using Paths = std::vector<std::string>;
using Log = std::vector<std::string>;

class AudioPlayerTest : public ::testing::Test {
 protected:
  AudioPlayerTest() {
    server.mount("/audio", [](const LoopbackRequest& request) {
      LoopbackResponse response;
      response.body = "sound of " + request.path.substr(std::string("/audio/").size());
      response.contentType = "audio/mpeg";
      return response;
    });
    player->urlResolver = resolver;
  }

  // Signs every path but the refused ones with a URL of the loopback server, after the virtual
  // delay set for the batch's first path.
  AudioURLResolver::SignBatch signer() {
    return [this](Paths paths) -> platform::Task<std::map<std::string, std::string>> {
      std::chrono::milliseconds delay{0};
      {
        std::lock_guard lock(mutex);
        signed_.push_back(paths);
        if (const auto found = delays.find(paths.front()); found != delays.end()) {
          delay = found->second;
        }
      }
      if (delay.count() > 0) {
        co_await platform::sleepFor(delay);
      }
      std::map<std::string, std::string> urls;
      for (const auto& path : paths) {
        if (!refused.contains(path)) {
          urls[path] = signedURL(path);
        }
      }
      co_return urls;
    };
  }
  std::string signedURL(const std::string& path) const {
    return server.url() + "/audio/" + path + "?token=t";
  }
  std::vector<Paths> signedBatches() {
    std::lock_guard lock(mutex);
    return signed_;
  }
  void waitForPendingSigns(int count) {
    ASSERT_TRUE(runUntil([&] { return sleeper->pendingCount() == count; }));
  }

  testing::AudioCacheFolder folder;
  LoopbackBackend server;
  std::shared_ptr<VirtualSleeper> sleeper =
      std::make_shared<VirtualSleeper>(VirtualSleeper::Mode::manual);
  platform::testing::ScopedSleeper scopedSleeper{sleeper};
  std::mutex mutex;
  std::vector<Paths> signed_;
  std::map<std::string, std::chrono::milliseconds> delays;
  std::set<std::string> refused;

  std::shared_ptr<platform::audio::AudioCallLog> log =
      std::make_shared<platform::audio::AudioCallLog>();
  std::shared_ptr<platform::audio::RecordingUrlPlayer> urlPlayer =
      std::make_shared<platform::audio::RecordingUrlPlayer>(log);
  std::shared_ptr<platform::audio::RecordingFilePlayerFactory> files =
      std::make_shared<platform::audio::RecordingFilePlayerFactory>(log);
  std::shared_ptr<platform::audio::RecordingSpeechSynthesizer> speech =
      std::make_shared<platform::audio::RecordingSpeechSynthesizer>(log);
  std::shared_ptr<LocalAudioCache> cache =
      LocalAudioCache::create(platform::http::HttpClient::create());
  std::shared_ptr<AudioURLResolver> resolver =
      AudioURLResolver::create(signer(), platform::SystemClock::sharedPointer(), cache);
  std::shared_ptr<AudioPlayer> player = AudioPlayer::create({urlPlayer, files, speech, cache});
};

TEST_F(AudioPlayerTest, WithoutAReferenceItStopsWhatSoundsAndSpeaksInAmericanEnglish) {
  player->play("hello", std::nullopt);
  player->play("world", std::nullopt);
  EXPECT_EQ(log->entries(), (Log{"url.pause", "speech.speak hello", "url.pause", "speech.stop",
                                 "speech.speak world"}));
  const auto utterance = speech->utterances().back();
  EXPECT_EQ(utterance.voice->language, "en-US");
  EXPECT_FLOAT_EQ(utterance.rate, 0.45f);
  EXPECT_TRUE(signedBatches().empty());
}

TEST_F(AudioPlayerTest, ACachedFilePlaysLocallyAndIsMarkedAsPlayed) {
  const auto file = folder.put("word.mp3", "sound", Date{0});
  player->play("word", "u/word.mp3");
  EXPECT_EQ(log->entries(), (Log{"url.pause", "file.open " + file.string(),
                                 "file.prepare " + file.string(), "file.play " + file.string()}));
  runUntilIdle();
  EXPECT_LT(std::abs(platform::modificationDate(file) - platform::SystemClock::shared().now()),
            60.0);
  EXPECT_TRUE(signedBatches().empty());

  player->stop();
  EXPECT_EQ(log->entries().back(), "file.stop " + file.string());
}

// Either way the word streams; only a file known to be bad is removed, and the background
// download then fills the cache for the next time.
TEST_F(AudioPlayerTest, ACachedFileThatDoesNotOpenIsRemovedOnlyWhenItCannotBeDecoded) {
  const struct Case {
    const char* name;
    bool slow;  // else undecodable
  } cases[] = {{"bad.mp3", false}, {"slow.mp3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = std::string("u/") + c.name;
    const auto file = folder.put(c.name, "sound on the disk");
    c.slow ? files->markSlow(file) : files->markUndecodable(file);
    player->play(c.name, url);
    EXPECT_EQ(fs::exists(file), c.slow);

    runUntilIdle();
    EXPECT_EQ(signedBatches().back(), Paths{url});
    const auto entries = log->entries();
    EXPECT_EQ(Log(entries.end() - 2, entries.end()),
              (Log{"url.replace " + signedURL(url), "url.play"}));
    EXPECT_EQ(platform::readFile(file), c.slow ? "sound on the disk" : "sound of " + url);
  }
}

TEST_F(AudioPlayerTest, WithNoSignedURLTheTextIsSpoken) {
  refused = {"u/refused.mp3"};
  player->play("refused", "u/refused.mp3");
  runUntilIdle();
  EXPECT_EQ(log->entries(), (Log{"url.pause", "speech.speak refused"}));

  player->urlResolver = nullptr;
  log->clear();
  player->play("alone", "u/alone.mp3");
  EXPECT_EQ(log->entries(), (Log{"url.pause", "speech.stop", "speech.speak alone"}));
}

TEST_F(AudioPlayerTest, AFailedStreamIsSpokenWhileItsRequestIsCurrent) {
  player->play("first", "u/first.mp3");
  runUntilIdle();
  urlPlayer->currentItem()->setStatus(PlayerItemStatus::failed);
  runUntilIdle();
  EXPECT_EQ(log->entries().back(), "speech.speak first");
}

TEST_F(AudioPlayerTest, ALateSignedURLOfASupersededRequestNeverPlays) {
  delays = {{"u/a.mp3", 2000ms}, {"u/b.mp3", 1000ms}};
  player->play("A", "u/a.mp3");
  player->play("B", "u/b.mp3");
  waitForPendingSigns(2);
  sleeper->advance(1000ms);
  ASSERT_TRUE(runUntil([&] { return log->entries().back() == "url.play"; }));
  sleeper->advance(1000ms);
  waitForPendingSigns(0);
  runUntilIdle();
  EXPECT_EQ(log->entries(),
            (Log{"url.pause", "url.pause", "url.replace " + signedURL("u/b.mp3"), "url.play"}));
}

TEST_F(AudioPlayerTest, AStopWhileSigningLeavesNothingToPlayOrSay) {
  delays = {{"u/a.mp3", 1000ms}};
  player->play("A", "u/a.mp3");
  waitForPendingSigns(1);
  player->stop();
  sleeper->advance(1000ms);
  waitForPendingSigns(0);
  runUntilIdle();
  EXPECT_EQ(log->entries(), (Log{"url.pause", "url.pause"}));
}

TEST_F(AudioPlayerTest, AnOlderStreamFailingAfterANewerRequestSaysNothing) {
  player->play("A", "u/a.mp3");
  runUntilIdle();
  const auto itemA = urlPlayer->currentItem();
  delays = {{"u/b.mp3", 1000ms}};
  player->play("B", "u/b.mp3");
  itemA->setStatus(PlayerItemStatus::failed);
  waitForPendingSigns(1);
  sleeper->advance(1000ms);
  waitForPendingSigns(0);
  runUntilIdle();
  for (const auto& entry : log->entries()) {
    EXPECT_NE(entry, "speech.speak A");
  }
  EXPECT_EQ(log->entries().back(), "url.play");
  EXPECT_EQ(urlPlayer->currentItem()->url(), signedURL("u/b.mp3"));
}

}  // namespace
}  // namespace vorn
