#pragma once

#include "VornKit/services/LocalAudioCache.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Actor.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

// Turns storage paths of the private bucket "audio" into signed URLs, many paths to one
// request, and remembers each signed URL for most of its life so that replaying a word costs no
// request. It can also fill the local audio cache ahead of time. Signed URLs are credentials:
// nothing here prints them.
//
// An actor: its operations run one at a time and interleave at each wait for signing or a
// download. Nothing fails: a path that could not be signed is simply absent from the answer.
class AudioURLResolver : public std::enable_shared_from_this<AudioURLResolver> {
 public:
  // Signs a list of paths in one request; a map from path to signed URL, empty when the request
  // failed. Never throws. May be called from any task.
  using SignBatch =
      std::function<platform::Task<std::map<std::string, std::string>>(std::vector<std::string>)>;

  static constexpr std::string_view bucket = "audio";
  static constexpr std::int64_t expirySeconds = 604800;  // 7 days
  // A signed URL younger than this is reused; it then has at least a day of validity left.
  static constexpr double reuseWindowSeconds = 518400;  // 6 days
  static constexpr std::size_t chunkSize = 500;

  // Signs through the object storage of `supabase`, bucket "audio".
  static std::shared_ptr<AudioURLResolver> create(
      std::shared_ptr<platform::backend::BackendClient> supabase);
  // Signs through `signBatch`, dates entries by `clock` and fills `cache` (tests; nothing in the
  // kit needs another signer).
  static std::shared_ptr<AudioURLResolver> create(SignBatch signBatch,
                                                  std::shared_ptr<const platform::Clock> clock,
                                                  std::shared_ptr<LocalAudioCache> cache);

  AudioURLResolver(const AudioURLResolver&) = delete;
  AudioURLResolver& operator=(const AudioURLResolver&) = delete;

  // The signed URL of `path`, or nothing.
  platform::Task<std::optional<std::string>> resolve(std::string path);
  // The signed URLs of `paths`, from memory where fresh, else signed in chunks of at most 500
  // distinct paths, one request after another. Paths that could not be signed are absent.
  platform::Task<std::map<std::string, std::string>> resolve(std::vector<std::string> paths);
  // Downloads into the local audio cache each of `paths` that is not there yet, one after
  // another; makes no request when all are there.
  platform::Task<void> prefetchToCache(std::vector<std::string> paths);

 private:
  struct CacheEntry {
    std::string url;
    platform::Date signedAt;
  };

  AudioURLResolver(SignBatch signBatch, std::shared_ptr<const platform::Clock> clock,
                   std::shared_ptr<LocalAudioCache> cache)
      : signBatch_(std::move(signBatch)), clock_(std::move(clock)), audioCache_(std::move(cache)) {}

  platform::Task<std::map<std::string, std::string>> resolveBody(std::vector<std::string> paths);
  platform::Task<void> prefetchBody(std::vector<std::string> paths);

  const SignBatch signBatch_;
  std::unordered_map<std::string, CacheEntry> cache_;  // on the actor only; never pruned
  const std::shared_ptr<const platform::Clock> clock_;
  const std::shared_ptr<LocalAudioCache> audioCache_;
  platform::Actor actor_;
};

}  // namespace vorn
