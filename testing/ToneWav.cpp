#include "testing/ToneWav.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform::testing {
namespace {

constexpr std::uint32_t rate = 8000;
constexpr std::uint32_t bytesPerSample = 2;

std::uint32_t sampleCount(double seconds) { return static_cast<std::uint32_t>(seconds * rate); }

void putLE(std::string& out, std::uint32_t value, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

}  // namespace

std::string toneWav(double seconds) {
  const std::uint32_t count = sampleCount(seconds);
  std::string data;
  for (std::uint32_t i = 0; i < count; ++i) {
    putLE(data,
          static_cast<std::uint16_t>(
              static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate))),
          bytesPerSample);
  }
  std::string wav = "RIFF";
  putLE(wav, 36 + static_cast<std::uint32_t>(data.size()), 4);
  wav += "WAVEfmt ";
  putLE(wav, 16, 4);
  putLE(wav, 1, 2);  // PCM
  putLE(wav, 1, 2);  // mono
  putLE(wav, rate, 4);
  putLE(wav, rate * bytesPerSample, 4);
  putLE(wav, bytesPerSample, 2);
  putLE(wav, 8 * bytesPerSample, 2);
  wav += "data";
  putLE(wav, static_cast<std::uint32_t>(data.size()), 4);
  return wav + data;
}

std::uintmax_t toneSampleBytes(double seconds) {
  return std::uintmax_t{sampleCount(seconds)} * bytesPerSample;
}

}  // namespace platform::testing
