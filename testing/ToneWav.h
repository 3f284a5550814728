#pragma once

#include <cstdint>
#include <string>

namespace platform::testing {

// The bytes of a mono 16-bit 8 kHz WAV file holding a 440 Hz tone of `seconds`.
std::string toneWav(double seconds);

// The size of the samples in toneWav(seconds): what a sink that takes its format writes.
std::uintmax_t toneSampleBytes(double seconds);

}  // namespace platform::testing
