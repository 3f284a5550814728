#include "platform/audio/GStreamerFilePlayer.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/BusHandOff.h"
#include "platform/audio/GStreamerLoop.h"
#include "platform/audio/Playbin.h"

#include <gst/gst.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>

namespace platform::audio {
namespace {

// The playbin of one file and whether it is sounding. The flags are shared with the caller's
// thread; the playbin is used on the loop thread only (after the preroll in `open`).
struct FileStream {
  explicit FileStream(const AudioOutputOptions& options) : playbin(options) {}

  void onMessage(GstMessage* message) {
    const auto type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
      playing.store(false);
      failed.store(failed.load() || type == GST_MESSAGE_ERROR);
    }
  }

  Playbin playbin;
  std::atomic<bool> playing{false};
  std::atomic<bool> failed{false};
};

class GStreamerFilePlayer final : public FilePlayer {
 public:
  explicit GStreamerFilePlayer(std::shared_ptr<FileStream> stream) : stream_(std::move(stream)) {
    GStreamerLoop::shared().invoke([stream = stream_] {
      FileStream* raw = stream.get();  // the watch dies with the playbin, inside the stream
      stream->playbin.watch([raw](GstMessage* message) { raw->onMessage(message); });
    });
  }

  ~GStreamerFilePlayer() override {
    GStreamerLoop::shared().invoke([stream = std::move(stream_)]() mutable { stream.reset(); });
  }

  bool prepareToPlay() override { return !stream_->failed.load(); }

  bool play() override {
    if (stream_->failed.load()) {
      return false;
    }
    stream_->playing.store(true);
    GStreamerLoop::shared().invoke([stream = stream_] {
      if (stream->playbin.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stream->playing.store(false);
        stream->failed.store(true);
      }
    });
    return true;
  }

  void stop() override {
    stream_->playing.store(false);
    GStreamerLoop::shared().invoke(
        [stream = stream_] { stream->playbin.setState(GST_STATE_NULL); });
  }

  bool isPlaying() const override { return stream_->playing.load(); }

 private:
  std::shared_ptr<FileStream> stream_;
};

bool isReadableFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) &&
         std::ifstream(path, std::ios::binary).good();
}

// Why a file did not preroll; `timedOut` when its bound passed first, before playbin could tell.
struct PrerollFailure {
  std::string reason;
  bool timedOut = false;
};

// Waits for playbin to preroll `uri`; answers why it cannot, or nothing when it is ready with at
// least one audio stream.
std::optional<PrerollFailure> preroll(Playbin& playbin, const std::string& uri,
                                      std::chrono::milliseconds timeout) {
  playbin.setUri(uri);
  if (playbin.setState(GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    return PrerollFailure{"it cannot be opened"};
  }
  GstBus* bus = gst_element_get_bus(playbin.element());
  GstMessage* message = takeOver(gst_bus_timed_pop_filtered(
      bus, static_cast<GstClockTime>(std::chrono::nanoseconds(timeout).count()),
      static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
  gst_object_unref(bus);
  std::optional<PrerollFailure> failure;
  if (!message) {
    failure = PrerollFailure{"it did not open in time", true};
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    failure = PrerollFailure{errorText(message)};
  } else {
    gint audioStreams = 0;
    g_object_get(playbin.element(), "n-audio", &audioStreams, nullptr);
    if (audioStreams < 1) {
      failure = PrerollFailure{"it holds no audio"};
    }
  }
  if (message) {
    gst_message_unref(message);
  }
  return failure;
}

}  // namespace

std::unique_ptr<FilePlayer> GStreamerFilePlayerFactory::open(const std::filesystem::path& path) {
  if (!isReadableFile(path)) {
    throw AudioError("cannot read the sound file " + path.string());
  }
  auto stream = std::make_shared<FileStream>(options_);
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  if (!uri) {
    g_clear_error(&error);
    throw AudioError("cannot name the sound file " + path.string());
  }
  const std::string fileUri = uri;
  g_free(uri);
  if (auto failure = preroll(stream->playbin, fileUri, prerollTimeout_)) {
    stream->playbin.setState(GST_STATE_NULL);
    if (failure->timedOut) {
      throw AudioTimeoutError("the sound file " + path.string() + " did not open within " +
                              std::to_string(prerollTimeout_.count()) + " ms");
    }
    throw AudioError("cannot decode the sound file " + path.string() + ": " + failure->reason);
  }
  return std::make_unique<GStreamerFilePlayer>(std::move(stream));
}

}  // namespace platform::audio
