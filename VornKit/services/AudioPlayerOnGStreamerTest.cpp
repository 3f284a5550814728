#include "VornKit/services/AudioCacheFolder.h"
#include "VornKit/services/AudioPlayer.h"
#include "platform/audio/EspeakSpeechSynthesizer.h"
#include "platform/audio/GStreamerFilePlayer.h"
#include "platform/audio/GStreamerUrlPlayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "testing/GStreamerLeakHooks.h"
#include "testing/LoopbackBackend.h"
#include "testing/RunToCompletion.h"
#include "testing/TemporaryDirectory.h"
#include "testing/ToneWav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::audio::AudioOutputOptions;
using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;
using platform::testing::LoopbackResponse;
using platform::testing::runFor;
using platform::testing::runUntil;
using platform::testing::toneSampleBytes;
using platform::testing::toneWav;
using Clock = std::chrono::steady_clock;

// Loading GStreamer's plugins for a first fetch can take seconds under the sanitizers on a busy
// machine; the waits end as soon as their condition holds.
constexpr auto patience = 60s;

bool fetchedByGStreamer(const LoopbackRequest& request) {
  return request.header("User-Agent").value_or("").find("GStreamer") != std::string::npos;
}

// No sound card here: each output writes what it plays to a file of its own, at the pace it
// would sound, so a test hears which output sounded and when it fell silent.
class Output {
 public:
  Output(const fs::path& folder, const char* name) : file_(folder / name) {}
  AudioOutputOptions sink() const {
    return {"filesink sync=true append=true buffer-mode=unbuffered location=\"" + file_.string() +
            "\""};
  }
  std::uintmax_t bytes() const {
    std::error_code missing;
    const auto size = fs::file_size(file_, missing);
    return missing ? 0 : size;
  }

 private:
  fs::path file_;
};

// The player on GStreamer and espeak-ng, streaming from a loopback storage server that signs
// nothing it does not serve.
class AudioPlayerOnGStreamerTest : public ::testing::Test {
 protected:
  AudioPlayerOnGStreamerTest() {
    platform::MainActor::adoptCurrentThread();
    server.mount("/audio", [this](const LoopbackRequest& request) {
      LoopbackResponse response;
      const auto found = served.find(request.path.substr(std::string("/audio/").size()));
      if (found == served.end()) {
        response.status = 404;
        return response;
      }
      response.body = found->second;
      response.contentType = "audio/wav";
      return response;
    });
  }

  void TearDown() override {
    // The background download must end while the cache folder is still the test's.
    platform::testing::runUntilIdle(patience);
  }

  // The first fetch or file may be slow here, so streams and files get all the time they need
  // unless a test checks the player's own bound.
  std::shared_ptr<AudioPlayer> makePlayer(std::chrono::milliseconds startTimeout = patience) {
    speech = std::make_shared<platform::audio::EspeakSpeechSynthesizer>(spoken.sink());
    auto player = AudioPlayer::create({
        std::make_shared<platform::audio::GStreamerUrlPlayer>(streamed.sink(), startTimeout),
        std::make_shared<platform::audio::GStreamerFilePlayerFactory>(fromDisk.sink(), patience),
        speech,
        cache,
    });
    player->urlResolver = AudioURLResolver::create(
        [this](
            std::vector<std::string> paths) -> platform::Task<std::map<std::string, std::string>> {
          std::map<std::string, std::string> urls;
          for (const auto& path : paths) {
            urls[path] = server.url() + "/audio/" + path + "?token=t";
          }
          co_return urls;
        },
        platform::SystemClock::sharedPointer(), cache);
    return player;
  }

  std::vector<LoopbackRequest> fetchesByGStreamer() const {
    auto requests = server.requests();
    std::erase_if(requests, [](const LoopbackRequest& r) { return !fetchedByGStreamer(r); });
    return requests;
  }

  testing::AudioCacheFolder folder;
  platform::testing::TemporaryDirectory outputs;
  Output fromDisk{outputs.path(), "file.raw"};
  Output streamed{outputs.path(), "stream.raw"};
  Output spoken{outputs.path(), "speech.raw"};
  std::map<std::string, std::string> served;
  LoopbackBackend server;
  std::shared_ptr<LocalAudioCache> cache =
      LocalAudioCache::create(platform::http::HttpClient::create());
  std::shared_ptr<platform::audio::EspeakSpeechSynthesizer> speech;
};

TEST_F(AudioPlayerOnGStreamerTest, ACachedFilePlaysFromTheDiskWithoutARequest) {
  folder.put("cached.wav", toneWav(0.3));
  auto player = makePlayer();

  player->play("cached", "u/cached.wav");

  // Every sample of it: the sinks take the tone's own format.
  ASSERT_TRUE(runUntil([&] { return fromDisk.bytes() == toneSampleBytes(0.3); }, patience));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(streamed.bytes(), 0u);
  EXPECT_EQ(spoken.bytes(), 0u);
}

TEST_F(AudioPlayerOnGStreamerTest, ASignedURLStreamsAndIsCachedSoTheNextPlayIsFromTheDisk) {
  served["u/streamed.wav"] = toneWav(0.3);
  const fs::path cached = folder.cache() / "streamed.wav";
  auto player = makePlayer();

  player->play("streamed", "u/streamed.wav");

  ASSERT_TRUE(runUntil(
      [&] { return streamed.bytes() == toneSampleBytes(0.3) && fs::exists(cached); }, patience));
  const auto fetches = fetchesByGStreamer();
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].path, "/audio/u/streamed.wav");
  EXPECT_EQ(fetches[0].rawQuery, "token=t");
  EXPECT_EQ(platform::readFile(cached), served["u/streamed.wav"]);

  const auto requests = server.requestCount();
  player->play("streamed", "u/streamed.wav");
  ASSERT_TRUE(runUntil([&] { return fromDisk.bytes() > 0; }, patience));
  EXPECT_EQ(server.requestCount(), requests);
  EXPECT_EQ(spoken.bytes(), 0u);
}

TEST_F(AudioPlayerOnGStreamerTest, AStreamThatFailsIsSpoken) {
  auto player = makePlayer();

  player->play("missing", "u/missing.wav");  // the server answers 404

  ASSERT_TRUE(runUntil([&] { return spoken.bytes() > 0; }, patience));
  EXPECT_EQ(streamed.bytes(), 0u);
}

TEST_F(AudioPlayerOnGStreamerTest, AStreamThatNeverStartsIsSpokenOnceItsBoundHasPassed) {
  // The server takes the connection and never answers GStreamer (the cache's own download is
  // answered, so it ends with the test).
  served["u/stalled.wav"] = toneWav(0.3);
  server.failNext(LoopbackFault::delayed(10min), -1, fetchedByGStreamer);
  const auto bound = platform::audio::GStreamerUrlPlayer::defaultStartTimeout;
  auto player = makePlayer(bound);

  const auto start = Clock::now();
  player->play("stalled", "u/stalled.wav");

  ASSERT_TRUE(runUntil([&] { return speech->isSpeaking(); }, bound + patience));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, bound);
#ifndef VORN_SANITIZED  // where a loaded machine can take longer than the slack for the rest
  // Well before the HTTP source's own 15 s, even on a loaded machine.
  EXPECT_LT(waited, bound + 4s);
#endif
  ASSERT_TRUE(runUntil([&] { return spoken.bytes() > 0; }, patience));
  EXPECT_EQ(streamed.bytes(), 0u);
}

TEST_F(AudioPlayerOnGStreamerTest, StopSilencesAStreamWithinAFractionOfASecond) {
  served["u/long.wav"] = toneWav(4.0);
  auto player = makePlayer();

  player->play("long", "u/long.wav");
  ASSERT_TRUE(runUntil([&] { return streamed.bytes() > 0; }, patience));
  player->stop();

  runFor(500ms);
  const auto afterStop = streamed.bytes();
  runFor(1000ms);  // the tone would have gone on sounding all this time
  EXPECT_EQ(streamed.bytes(), afterStop);
  EXPECT_EQ(spoken.bytes(), 0u);
}

}  // namespace
}  // namespace vorn
