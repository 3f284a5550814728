#pragma once

#include "platform/audio/AudioOutputOptions.h"
#include "platform/audio/UrlPlayer.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace platform::audio {

// Streams http and https URLs through GStreamer's playbin (which fetches and decodes through
// Debian's plugin packages). Loading starts with replaceCurrentItem: the item becomes ready once
// playbin has prerolled it and failed on any error (an unreachable server, an error status, a
// body that is not sound), or when it is not ready within `startTimeout` (a server that accepts
// and never answers); an item whose URL is not http or https fails without a fetch. All
// GStreamer work runs on the GStreamer loop thread; calls return at once, from any thread.
class GStreamerUrlPlayer final : public UrlPlayer {
 public:
  // A word's sound is tens of kilobytes: one not begun within this is not coming soon, and the
  // listener is better served by the spoken word than by waiting out the HTTP source's own 15 s.
  static constexpr std::chrono::milliseconds defaultStartTimeout = std::chrono::seconds(5);

  // Throws AudioError when GStreamer, playbin or the sink cannot be set up.
  explicit GStreamerUrlPlayer(const AudioOutputOptions& options = {},
                              std::chrono::milliseconds startTimeout = defaultStartTimeout);
  ~GStreamerUrlPlayer() override;

  void replaceCurrentItem(std::shared_ptr<PlayerItem> item) override;
  std::shared_ptr<PlayerItem> currentItem() const override;
  void play() override;
  void pause() override;

 private:
  struct Stream;

  std::shared_ptr<Stream> stream_;  // used on the loop thread only
  mutable std::mutex mutex_;
  std::shared_ptr<PlayerItem> item_;  // the callers' view of the current item
};

}  // namespace platform::audio
