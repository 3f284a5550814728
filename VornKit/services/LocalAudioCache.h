#pragma once

#include "platform/concurrency/Actor.h"
#include "platform/concurrency/Task.h"
#include "platform/http/HttpClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// A copy on disk of each downloaded word audio file, so that a word played once plays from the
// disk afterwards, in one folder whose total size is kept to `sizeLimitBytes` by removing the
// least recently played files. A reference is a storage path of the audio bucket or the text of
// a signed URL for it; both name the same file (see audioCacheFileName).
//
// An actor: prefetch, touch and clear run one at a time on it and interleave only while a
// download is under way. The static lookups may run on any thread. Only clear() reports errors.
class LocalAudioCache : public std::enable_shared_from_this<LocalAudioCache> {
 public:
  static constexpr std::int64_t sizeLimitBytes = 209715200;  // 200 MiB
  static constexpr std::string_view directoryName = "audio_cache";
  static constexpr std::chrono::seconds downloadTimeout{15};
  // One download may not be larger than this: word audio is tens of kilobytes, and a body near
  // the folder's limit would make the trim remove every other file.
  static constexpr std::size_t maxDownloadBytes = std::size_t{16} << 20;

  // The cache of the process, downloading through an HTTP client of its own; created on first
  // use, which creates the folder (failures ignored) and removes the temporaries of downloads
  // that an earlier process left unfinished.
  static LocalAudioCache& shared();
  // The same, for holders that keep it.
  static const std::shared_ptr<LocalAudioCache>& sharedInstance();
  // A cache downloading through `http` (tests); also creates the folder and removes leftovers.
  static std::shared_ptr<LocalAudioCache> create(std::shared_ptr<platform::http::HttpClient> http);

  LocalAudioCache(const LocalAudioCache&) = delete;
  LocalAudioCache& operator=(const LocalAudioCache&) = delete;

  // "audio_cache" in the kit's application-support folder, worked out anew at each call.
  static std::filesystem::path directory();
  // The cache file of `reference`, whether or not it exists; nothing when it names no file.
  static std::optional<std::filesystem::path> localURL(std::string_view reference);
  // Whether the cache file of `remoteURL` is there as a regular file.
  static bool isCached(std::string_view remoteURL);

  // Downloads `remoteURL` (http or https only) into its cache file unless that is there, then
  // trims the folder. Only a whole 200 answer is kept, written to a temporary file that replaces
  // the cache file once complete. Never fails.
  platform::Task<void> prefetch(std::string remoteURL);
  // Marks the cache file of `remoteURL`, if there, as played now (its modification date), so
  // the trim keeps it longest. Never fails.
  platform::Task<void> touch(std::string remoteURL);
  // Removes the folder with the files in it and creates it again. Throws platform::FileError:
  // when the folder is missing (then nothing is created), holds a folder of its own (it is never
  // removed recursively), or cannot be removed or created.
  platform::Task<void> clear();

 private:
  explicit LocalAudioCache(std::shared_ptr<platform::http::HttpClient> http);

  platform::Task<void> prefetchBody(std::string remoteURL);
  void touchHere(const std::string& remoteURL);
  void clearHere();
  void trimToLimit();

  platform::Actor actor_;
  const std::shared_ptr<platform::http::HttpClient> http_;
};

}  // namespace vorn
