#pragma once

namespace platform::audio {

// Whether a streamed item can play: not yet known while it loads, ready once enough of it has
// loaded to start, failed when it cannot be fetched or decoded (at any time, also while playing).
enum class PlayerItemStatus { unknown, readyToPlay, failed };

}  // namespace platform::audio
