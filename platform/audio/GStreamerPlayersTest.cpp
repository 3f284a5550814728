#include "platform/audio/AudioError.h"
#include "platform/audio/GStreamerFilePlayer.h"
#include "platform/audio/GStreamerUrlPlayer.h"
#include "platform/concurrency/MainActor.h"
#include "testing/GStreamerLeakHooks.h"
#include "testing/RunToCompletion.h"
#include "testing/TemporaryDirectory.h"
#include "testing/ToneWav.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Status = PlayerItemStatus;
using platform::testing::toneWav;

// Loading GStreamer's plugins for a first fetch can take seconds under the sanitizers on a busy
// machine: streams are given that long to start, files to open, and the waits end as soon as
// their condition holds.
constexpr auto patience = 60s;

// No sound card here: a null sink that keeps real time, so playback takes as long as the sound.
const AudioOutputOptions nullSink{"fakesink sync=true"};

// Sound files in a folder of their own, the same tone served over HTTP on 127.0.0.1.
class GStreamerPlayersTest : public ::testing::Test {
 protected:
  GStreamerPlayersTest() {
    MainActor::adoptCurrentThread();
    write("tone.wav", tone_);
    write("long.wav", toneWav(3.0));
    write("empty.wav", "");
    write("notes.txt", "these are not sounds\n");
    write("cut.wav", tone_.substr(0, 30));
    fs::create_directory(folder_.path() / "folder.wav");

    server_.Get("/tone.wav", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(tone_, "audio/wav");
    });
    server_.Get("/slow.wav", [this](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(400ms);
      response.set_content(tone_, "audio/wav");
    });
    server_.Get("/notes.txt", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("these are not sounds\n", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the server runs would be lost and leave the listener waiting forever.
    while (!server_.is_running()) {
      std::this_thread::yield();
    }
  }

  ~GStreamerPlayersTest() override {
    server_.stop();
    listener_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  fs::path file(const std::string& name) const { return folder_.path() / name; }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.path() / name, std::ios::binary) << bytes;
  }

  const std::string tone_ = toneWav(0.3);

 private:
  platform::testing::TemporaryDirectory folder_;
  httplib::Server server_;
  int port_ = 0;
  std::thread listener_;
};

// Every status an item reports, as heard on the main actor.
struct Heard {
  explicit Heard(PlayerItem& item)
      : observation(item.observeStatus([this](Status status) { statuses.push_back(status); })) {}
  std::vector<Status> statuses;
  std::unique_ptr<StatusObservation> observation;
};

TEST_F(GStreamerPlayersTest, StreamedItemBecomesReadyOrFails) {
  struct Case {
    const char* name;
    std::string url;
    Status expected;
  };
  const std::vector<Case> cases = {
      {"served tone", url("/tone.wav"), Status::readyToPlay},
      {"not found", url("/missing.wav"), Status::failed},
      {"not a sound", url("/notes.txt"), Status::failed},
      {"nothing listening", "http://127.0.0.1:1/tone.wav", Status::failed},
      {"a local file", "file://" + file("tone.wav").string(), Status::failed},
      {"not a URL", "tone.wav", Status::failed},
  };
  GStreamerUrlPlayer player(nullSink, patience);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = PlayerItem::create(c.url);
    Heard heard(*item);

    player.replaceCurrentItem(item);

    EXPECT_EQ(player.currentItem(), item);
    ASSERT_TRUE(testing::runUntil([&] { return !heard.statuses.empty(); }, patience));
    EXPECT_EQ(heard.statuses.front(), c.expected);
  }
}

TEST_F(GStreamerPlayersTest, StreamedItemPlaysToItsEnd) {
  GStreamerUrlPlayer player(nullSink, patience);
  auto item = PlayerItem::create(url("/tone.wav"));
  Heard heard(*item);

  player.replaceCurrentItem(item);
  player.play();

  ASSERT_TRUE(testing::runUntil([&] { return item->didPlayToEnd(); }, patience));
  EXPECT_EQ(heard.statuses, std::vector<Status>{Status::readyToPlay});
}

TEST_F(GStreamerPlayersTest, AReplacedItemHearsNoMoreOfThePlayer) {
  GStreamerUrlPlayer player(nullSink, patience);
  auto slow = PlayerItem::create(url("/slow.wav"));
  auto next = PlayerItem::create(url("/tone.wav"));
  Heard heardSlow(*slow);
  Heard heardNext(*next);

  player.replaceCurrentItem(slow);
  player.play();
  player.pause();
  player.replaceCurrentItem(next);
  player.play();

  ASSERT_TRUE(testing::runUntil([&] { return next->didPlayToEnd(); }, patience));
  // Long enough for the slow answer to arrive, had the first item still been loading.
  testing::runUntil([] { return false; }, 600ms);
  EXPECT_TRUE(heardSlow.statuses.empty());
  EXPECT_EQ(slow->status(), Status::unknown);
  EXPECT_EQ(heardNext.statuses, std::vector<Status>{Status::readyToPlay});
}

TEST_F(GStreamerPlayersTest, FilePlaysToItsEndOrStopsAtOnce) {
  GStreamerFilePlayerFactory factory(nullSink, patience);
  auto short_ = factory.open(file("tone.wav"));
  ASSERT_TRUE(short_->prepareToPlay());
  ASSERT_TRUE(short_->play());
  EXPECT_TRUE(short_->isPlaying());
  ASSERT_TRUE(testing::runUntil([&] { return !short_->isPlaying(); }, patience));

  auto long_ = factory.open(file("long.wav"));
  ASSERT_TRUE(long_->play());
  long_->stop();
  EXPECT_FALSE(long_->isPlaying());
}

TEST_F(GStreamerPlayersTest, OpeningAFileThatCannotBeReadOrDecodedFails) {
  GStreamerFilePlayerFactory factory(nullSink);
  for (const char* name : {"missing.wav", "folder.wav", "empty.wav", "notes.txt", "cut.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(factory.open(file(name)), AudioError);
  }
}

// A disk that takes longer than the bound says nothing of the file: that is told apart from a
// file that cannot be decoded, which is found out whatever the bound.
TEST_F(GStreamerPlayersTest, AFileThatDoesNotOpenInTimeIsNotTakenForABadOne) {
  // Each buffer waits 300 ms on its way to the sink, so the file cannot preroll within 20 ms.
  GStreamerFilePlayerFactory slow(AudioOutputOptions{"identity sleep-time=300000 ! fakesink"},
                                  20ms);
  EXPECT_THROW(slow.open(file("tone.wav")), AudioTimeoutError);

  GStreamerFilePlayerFactory patient(nullSink, patience);
  for (const char* name : {"empty.wav", "notes.txt", "cut.wav"}) {
    SCOPED_TRACE(name);
    try {
      patient.open(file(name));
      ADD_FAILURE() << "opened";
    } catch (const AudioTimeoutError& error) {
      ADD_FAILURE() << error.what();
    } catch (const AudioError&) {
    }
  }
}

TEST_F(GStreamerPlayersTest, AnUnknownSinkIsAnError) {
  EXPECT_THROW(GStreamerUrlPlayer(AudioOutputOptions{"no-such-sink"}), AudioError);
  EXPECT_THROW(
      GStreamerFilePlayerFactory(AudioOutputOptions{"no-such-sink"}).open(file("tone.wav")),
      AudioError);
}

}  // namespace
}  // namespace platform::audio
