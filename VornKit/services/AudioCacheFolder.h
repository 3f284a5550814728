#pragma once

// Tests only: points the kit's application-support folder at a fresh temporary folder for the
// life of the object (through XDG_DATA_HOME, which the cache reads at every call) and creates
// the audio cache folder in it. Removes the temporary folder afterwards.

#include "VornKit/services/LocalAudioCache.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::testing {

class AudioCacheFolder {
 public:
  AudioCacheFolder();
  ~AudioCacheFolder();
  AudioCacheFolder(const AudioCacheFolder&) = delete;
  AudioCacheFolder& operator=(const AudioCacheFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path cache() const { return LocalAudioCache::directory(); }
  // Writes the cache file `name` with `bytes`, modified at `modified` when given.
  std::filesystem::path put(std::string_view name, std::string_view bytes,
                            std::optional<platform::Date> modified = std::nullopt) const;
  // A cache file of `size` bytes that takes no disk space.
  std::filesystem::path putSparse(std::string_view name, std::uintmax_t size,
                                  platform::Date modified) const;

 private:
  std::filesystem::path root_;
  std::optional<std::string> previous_;
};

}  // namespace vorn::testing
