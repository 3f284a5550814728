#pragma once

#include <string>

namespace platform::testing {

// The bytes of a mono 16-bit 8 kHz WAV file holding a 440 Hz tone of `seconds`.
std::string toneWav(double seconds);

}  // namespace platform::testing
