#pragma once

#include "platform/audio/AudioOutputOptions.h"

#include <gst/gst.h>

#include <functional>
#include <string>

namespace platform::audio {

// A GStreamer playbin that plays the audio of one URI into the chosen sink (video and subtitle
// streams are ignored). Its bus messages go to the watcher on the GStreamer loop thread; the
// owner calls everything but the constructor there, and destroys it there too.
class Playbin {
 public:
  using MessageHandler = std::function<void(GstMessage*)>;

  // Throws AudioError when the playbin or the sink cannot be made.
  explicit Playbin(const AudioOutputOptions& options);
  ~Playbin();
  Playbin(const Playbin&) = delete;
  Playbin& operator=(const Playbin&) = delete;

  void setUri(const std::string& uri);
  GstStateChangeReturn setState(GstState state);
  // From now on each bus message goes to `handler`, on the loop thread.
  void watch(MessageHandler handler);
  GstElement* element() const { return playbin_; }

 private:
  static int onMessage(GstBus* bus, GstMessage* message, void* self);

  GstElement* playbin_ = nullptr;
  GSource* watch_ = nullptr;
  MessageHandler handler_;
};

// A sink element from a gst-launch description; throws AudioError when it cannot be made.
GstElement* makeAudioSink(const AudioOutputOptions& options);

// The text of an error message, for AudioError and diagnostics.
std::string errorText(GstMessage* message);

}  // namespace platform::audio
