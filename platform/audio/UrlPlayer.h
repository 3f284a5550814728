#pragma once

#include "platform/audio/PlayerItem.h"

#include <memory>

namespace platform::audio {

// Plays one streamed item at a time; one player is meant to be reused for every sound. Calls
// return at once (the work happens on the audio system's own threads) and may come from any
// thread; the status of the item is reported through PlayerItem.
class UrlPlayer {
 public:
  virtual ~UrlPlayer() = default;

  // Makes `item` (or nothing) the current item and starts loading it, without playing; the
  // previous item stops and hears no more of this player.
  virtual void replaceCurrentItem(std::shared_ptr<PlayerItem> item) = 0;
  virtual std::shared_ptr<PlayerItem> currentItem() const = 0;
  // Starts (or resumes) the current item, as soon as it is ready.
  virtual void play() = 0;
  // Pauses playback; the current item stays in place.
  virtual void pause() = 0;
};

}  // namespace platform::audio
