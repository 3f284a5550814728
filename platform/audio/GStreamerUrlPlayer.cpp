#include "platform/audio/GStreamerUrlPlayer.h"

#include "platform/audio/GStreamerLoop.h"
#include "platform/audio/Playbin.h"

#include <gst/gst.h>

#include <string>

namespace platform::audio {
namespace {

// Only the web's own schemes are fetched: a URL from elsewhere must not make playbin open a
// local file, a device or another protocol.
bool isWebUrl(const std::string& url) {
  if (!gst_uri_is_valid(url.c_str())) {
    return false;
  }
  gchar* protocol = gst_uri_get_protocol(url.c_str());
  const std::string scheme = protocol ? protocol : "";
  g_free(protocol);
  return scheme == "http" || scheme == "https";
}

}  // namespace

struct GStreamerUrlPlayer::Stream {
  Stream(const AudioOutputOptions& options, std::chrono::milliseconds startTimeout)
      : playbin(options), startTimeout(startTimeout) {}
  ~Stream() { cancelDeadline(); }

  void load(std::shared_ptr<PlayerItem> next) {
    // Going to NULL flushes the bus, so no message about the previous item reaches the new one.
    playbin.setState(GST_STATE_NULL);
    cancelDeadline();
    item = std::move(next);
    if (!item) {
      return;
    }
    if (!isWebUrl(item->url())) {
      item->setStatus(PlayerItemStatus::failed);
      return;
    }
    playbin.setUri(item->url());
    if (playbin.setState(GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      fail();
      return;
    }
    armDeadline();
  }

  // The item fails unless it is ready by then.
  void armDeadline() {
    deadline = g_timeout_source_new(static_cast<guint>(startTimeout.count()));
    g_source_set_callback(
        deadline,
        [](gpointer self) -> gboolean {
          auto* stream = static_cast<Stream*>(self);
          stream->cancelDeadline();
          if (stream->item && stream->item->status() == PlayerItemStatus::unknown) {
            stream->fail();
          }
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(deadline, GStreamerLoop::shared().context());
  }

  void cancelDeadline() {
    if (deadline) {
      g_source_destroy(deadline);
      g_source_unref(deadline);
      deadline = nullptr;
    }
  }

  void setState(GstState state) {
    if (item && item->status() != PlayerItemStatus::failed &&
        playbin.setState(state) == GST_STATE_CHANGE_FAILURE) {
      fail();
    }
  }

  void fail() {
    cancelDeadline();
    item->setStatus(PlayerItemStatus::failed);
    playbin.setState(GST_STATE_NULL);
  }

  void onMessage(GstMessage* message) {
    if (!item) {
      return;
    }
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ASYNC_DONE:
        cancelDeadline();
        item->setStatus(PlayerItemStatus::readyToPlay);
        break;
      case GST_MESSAGE_ERROR: fail(); break;
      case GST_MESSAGE_EOS: item->markPlayedToEnd(); break;
      default: break;
    }
  }

  Playbin playbin;
  const std::chrono::milliseconds startTimeout;
  std::shared_ptr<PlayerItem> item;
  GSource* deadline = nullptr;  // while the item is loading
};

GStreamerUrlPlayer::GStreamerUrlPlayer(const AudioOutputOptions& options,
                                       std::chrono::milliseconds startTimeout)
    : stream_(std::make_shared<Stream>(options, startTimeout)) {
  GStreamerLoop::shared().invoke([stream = stream_] {
    // The playbin dies with the stream, and its watch with it, so a plain pointer is safe here.
    Stream* raw = stream.get();
    stream->playbin.watch([raw](GstMessage* message) { raw->onMessage(message); });
  });
}

GStreamerUrlPlayer::~GStreamerUrlPlayer() {
  // The pipeline is torn down on the loop thread, after the work already handed to it.
  GStreamerLoop::shared().invoke([stream = std::move(stream_)]() mutable { stream.reset(); });
}

void GStreamerUrlPlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
  {
    std::lock_guard lock(mutex_);
    item_ = item;
  }
  GStreamerLoop::shared().invoke(
      [stream = stream_, item = std::move(item)]() mutable { stream->load(std::move(item)); });
}

std::shared_ptr<PlayerItem> GStreamerUrlPlayer::currentItem() const {
  std::lock_guard lock(mutex_);
  return item_;
}

void GStreamerUrlPlayer::play() {
  GStreamerLoop::shared().invoke([stream = stream_] { stream->setState(GST_STATE_PLAYING); });
}

void GStreamerUrlPlayer::pause() {
  GStreamerLoop::shared().invoke([stream = stream_] { stream->setState(GST_STATE_PAUSED); });
}

}  // namespace platform::audio
