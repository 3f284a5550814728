#include "VornKit/services/AudioURLResolver.h"

#include "VornKit/services/Chunked.h"
#include "platform/backend/ObjectStorage.h"
#include "platform/backend/StorageBucket.h"

#include <exception>
#include <unordered_set>

namespace vorn {
namespace {

platform::Task<std::map<std::string, std::string>> signIn(platform::backend::StorageBucket files,
                                                          std::vector<std::string> paths) {
  std::vector<platform::backend::SignedURL> results;
  try {
    auto pending = files.createSignedURLs(std::move(paths), AudioURLResolver::expirySeconds);
    results = co_await std::move(pending);
  } catch (const std::exception&) {
    // The paths of this request go unsigned; the caller falls back without them.
    co_return std::map<std::string, std::string>{};
  }
  std::map<std::string, std::string> signedURLs;
  for (auto& result : results) {
    if (result.url) {
      signedURLs.insert_or_assign(std::move(result.path), std::move(*result.url));
    }
  }
  co_return signedURLs;
}

}  // namespace

std::shared_ptr<AudioURLResolver> AudioURLResolver::create(
    std::shared_ptr<platform::backend::BackendClient> supabase) {
  SignBatch signBatch =
      [files = supabase->storage().from(std::string(bucket))](std::vector<std::string> paths) {
        return signIn(files, std::move(paths));
      };
  return create(std::move(signBatch), platform::SystemClock::sharedPointer(),
                LocalAudioCache::sharedInstance());
}

std::shared_ptr<AudioURLResolver> AudioURLResolver::create(
    SignBatch signBatch, std::shared_ptr<const platform::Clock> clock,
    std::shared_ptr<LocalAudioCache> cache) {
  return std::shared_ptr<AudioURLResolver>(
      new AudioURLResolver(std::move(signBatch), std::move(clock), std::move(cache)));
}

platform::Task<std::optional<std::string>> AudioURLResolver::resolve(std::string path) {
  auto pending = resolve(std::vector<std::string>{path});
  auto signedURLs = co_await std::move(pending);
  const auto found = signedURLs.find(path);
  if (found == signedURLs.end()) {
    co_return std::nullopt;
  }
  co_return std::move(found->second);
}

platform::Task<std::map<std::string, std::string>> AudioURLResolver::resolve(
    std::vector<std::string> paths) {
  return actor_.run(
      [self = shared_from_this(), paths = std::move(paths)] { return self->resolveBody(paths); });
}

platform::Task<std::map<std::string, std::string>> AudioURLResolver::resolveBody(
    std::vector<std::string> paths) {
  const platform::Date now = clock_->now();
  std::map<std::string, std::string> result;
  std::vector<std::string> toSign;
  std::unordered_set<std::string> listed;
  for (const auto& path : paths) {
    const auto cached = cache_.find(path);
    // A date before the entry's, after a clock change, counts as fresh.
    if (cached != cache_.end() && now - cached->second.signedAt < reuseWindowSeconds) {
      result.insert_or_assign(path, cached->second.url);
    } else if (listed.insert(path).second) {
      toSign.push_back(path);
    }
  }
  for (auto& chunk : chunked(toSign, chunkSize)) {
    auto pending = signBatch_(std::move(chunk));
    const auto signedURLs = co_await std::move(pending);
    for (const auto& [path, url] : signedURLs) {
      cache_.insert_or_assign(path, CacheEntry{url, now});
      result.insert_or_assign(path, url);
    }
  }
  co_return result;
}

platform::Task<void> AudioURLResolver::prefetchToCache(std::vector<std::string> paths) {
  return actor_.run(
      [self = shared_from_this(), paths = std::move(paths)] { return self->prefetchBody(paths); });
}

platform::Task<void> AudioURLResolver::prefetchBody(std::vector<std::string> paths) {
  std::vector<std::string> missing;
  for (auto& path : paths) {
    if (!LocalAudioCache::isCached(path)) {
      missing.push_back(std::move(path));
    }
  }
  if (missing.empty()) {
    co_return;
  }
  auto resolving = resolveBody(missing);
  const auto signedURLs = co_await std::move(resolving);
  for (const auto& path : missing) {
    const auto found = signedURLs.find(path);
    if (found != signedURLs.end()) {
      auto download = audioCache_->prefetch(found->second);
      co_await std::move(download);
    }
  }
}

}  // namespace vorn
