#pragma once

// Shared pieces of the fuzz targets: a check that stops the run, splitting one input into
// texts, and the decode-encode-decode round trip every JSON decoder must pass.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace vorn::fuzz {

// Stops the run with `what` when `holds` is false; libFuzzer keeps the input as a crash.
inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first `count - 1` NUL bytes into `count` texts (missing ones empty), so
// seeds stay readable: "running\0She was running late".
inline std::vector<std::string_view> split(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

template <class T>
concept Hashable = requires(const T& value) {
  std::hash<T>{}(value);
};

// Decodes `json` as a T; when that succeeds, the record must encode, its text must decode to a
// record that encodes to the same text, and the record read back must equal the first and hash
// alike: whatever the kit reads, it can write and read back. ISO text carries milliseconds, so
// equality is checked through seconds since 2001, which carry every date exactly.
template <class T>
void checkRoundTrip(std::string_view json, platform::json::DateForm form) {
  using platform::json::DateForm;
  std::optional<T> first;
  try {
    first.emplace(platform::json::decode<T>(json, form));
  } catch (const platform::json::DecodingError&) {
    return;
  }
  if constexpr (platform::json::EncodableRecord<T>) {
    const auto readBack = [](const std::string& text, DateForm textForm) {
      try {
        return platform::json::decode<T>(text, textForm);
      } catch (const platform::json::DecodingError& error) {
        std::fprintf(stderr, "%s\nin %s\n", error.what(), text.c_str());
        check(false, "an encoded record decodes");
        throw;
      }
    };
    const std::string text = platform::json::encode(*first, form);
    const T second = readBack(text, form);
    check(platform::json::encode(second, form) == text,
          "a record read back encodes to the same text");
    if constexpr (std::equality_comparable<T>) {
      const T exact = form == DateForm::secondsSince2001
                          ? second
                          : readBack(platform::json::encode(*first, DateForm::secondsSince2001),
                                     DateForm::secondsSince2001);
      check(exact == *first, "a record read back equals the one written");
      if constexpr (Hashable<T>) {
        check(std::hash<T>{}(exact) == std::hash<T>{}(*first), "equal records hash alike");
      }
    }
  }
}

}  // namespace vorn::fuzz
