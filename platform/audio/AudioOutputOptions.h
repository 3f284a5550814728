#pragma once

#include <string>

namespace platform::audio {

// Where the GStreamer players send their sound.
struct AudioOutputOptions {
  // A gst-launch description of the audio sink: "autoaudiosink" (the system's output), or for
  // tests without a sound card "fakesink sync=true" (a null sink that keeps real time).
  std::string sink = "autoaudiosink";
};

}  // namespace platform::audio
