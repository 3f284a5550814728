#include "platform/audio/Playbin.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/BusHandOff.h"
#include "platform/audio/GStreamerLoop.h"

namespace platform::audio {
namespace {

// playbin's GstPlayFlags: decode audio only, with its own volume control.
constexpr int playAudio = 0x2;
constexpr int playSoftVolume = 0x10;

}  // namespace

GstElement* makeAudioSink(const AudioOutputOptions& options) {
  GError* error = nullptr;
  GstElement* sink = gst_parse_bin_from_description(options.sink.c_str(), TRUE, &error);
  if (!sink) {
    std::string reason = error ? error->message : "unknown reason";
    g_clear_error(&error);
    throw AudioError("the audio sink \"" + options.sink + "\" cannot be made: " + reason);
  }
  g_clear_error(&error);  // a warning about a missing property, for example
  return sink;
}

std::string errorText(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  g_free(debug);
  return text;
}

Playbin::Playbin(const AudioOutputOptions& options) {
  GStreamerLoop::shared();  // initialises GStreamer
  GstElement* sink = makeAudioSink(options);
  playbin_ = gst_element_factory_make("playbin", nullptr);
  if (!playbin_) {
    gst_object_unref(sink);
    throw AudioError("GStreamer's playbin is missing (gstreamer1.0-plugins-base)");
  }
  gst_object_ref_sink(playbin_);
  g_object_set(playbin_, "audio-sink", sink, "flags", playAudio | playSoftVolume, nullptr);
  GstBus* bus = gst_element_get_bus(playbin_);
  handMessagesOver(bus);
  gst_object_unref(bus);
}

Playbin::~Playbin() {
  if (watch_) {
    g_source_destroy(watch_);
    g_source_unref(watch_);
  }
  gst_element_set_state(playbin_, GST_STATE_NULL);
  gst_object_unref(playbin_);
}

void Playbin::setUri(const std::string& uri) {
  g_object_set(playbin_, "uri", uri.c_str(), nullptr);
}

GstStateChangeReturn Playbin::setState(GstState state) {
  return gst_element_set_state(playbin_, state);
}

void Playbin::watch(MessageHandler handler) {
  handler_ = std::move(handler);
  if (watch_) {
    return;
  }
  GstBus* bus = gst_element_get_bus(playbin_);
  watch_ = gst_bus_create_watch(bus);
  gst_object_unref(bus);
  g_source_set_callback(watch_, G_SOURCE_FUNC(&Playbin::onMessage), this, nullptr);
  g_source_attach(watch_, GStreamerLoop::shared().context());
}

int Playbin::onMessage(GstBus*, GstMessage* message, void* self) {
  auto* playbin = static_cast<Playbin*>(self);
  if (playbin->handler_) {
    playbin->handler_(takeOver(message));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace platform::audio
