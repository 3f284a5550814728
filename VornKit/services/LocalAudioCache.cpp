#include "VornKit/services/LocalAudioCache.h"

#include "VornKit/model/VornApplicationSupport.h"
#include "VornKit/services/AudioCacheFileName.h"
#include "VornKit/services/AudioCacheTrim.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"

#include <exception>
#include <system_error>

namespace vorn {

LocalAudioCache& LocalAudioCache::shared() { return *sharedInstance(); }

const std::shared_ptr<LocalAudioCache>& LocalAudioCache::sharedInstance() {
  static const std::shared_ptr<LocalAudioCache> cache = [] {
    platform::http::HttpClientOptions options;
    options.connectTimeout = downloadTimeout;
    options.maxResponseBytes = maxDownloadBytes;
    return create(platform::http::HttpClient::create(options));
  }();
  return cache;
}

std::shared_ptr<LocalAudioCache> LocalAudioCache::create(
    std::shared_ptr<platform::http::HttpClient> http) {
  return std::shared_ptr<LocalAudioCache>(new LocalAudioCache(std::move(http)));
}

LocalAudioCache::LocalAudioCache(std::shared_ptr<platform::http::HttpClient> http)
    : http_(std::move(http)) {
  try {
    platform::createDirectories(directory());
  } catch (const std::exception&) {
    // Downloads then fail at their write, quietly, until clear() makes the folder.
    return;
  }
  // Downloads interrupted with their process leave temporaries that count against the size
  // limit and that nothing else would ever remove. No cache file name starts with a dot, so a
  // temporary's name is never taken for another file's.
  platform::removeStaleTemporaries(directory(),
                                   [](std::string_view name) { return !name.starts_with('.'); });
}

std::filesystem::path LocalAudioCache::directory() {
  return VornApplicationSupport::directory() / directoryName;
}

std::optional<std::filesystem::path> LocalAudioCache::localURL(std::string_view reference) {
  auto name = audioCacheFileName(reference);
  if (!name) {
    return std::nullopt;
  }
  return directory() / *name;
}

bool LocalAudioCache::isCached(std::string_view remoteURL) {
  const auto file = localURL(remoteURL);
  std::error_code error;
  return file && std::filesystem::is_regular_file(std::filesystem::symlink_status(*file, error));
}

platform::Task<void> LocalAudioCache::prefetch(std::string remoteURL) {
  return actor_.run([self = shared_from_this(), remoteURL = std::move(remoteURL)] {
    return self->prefetchBody(remoteURL);
  });
}

platform::Task<void> LocalAudioCache::prefetchBody(std::string remoteURL) {
  const auto file = localURL(remoteURL);
  std::error_code error;
  if (!file || std::filesystem::exists(std::filesystem::symlink_status(*file, error))) {
    co_return;
  }
  platform::http::HttpRequest request;
  request.url = remoteURL;
  request.timeout = downloadTimeout;
  std::optional<platform::http::HttpResponse> response;
  try {
    // The client refuses anything but an absolute http or https URL before it connects, so a
    // bare storage path fetches nothing.
    auto pending = http_->send(std::move(request));
    response = co_await std::move(pending);
  } catch (const std::exception&) {
    // Transport errors, time-outs, the size cap and cancellation alike: nothing is kept.
    co_return;
  }
  if (response->status != 200) {
    co_return;
  }
  try {
    platform::writeFileAtomically(*file, response->body);
  } catch (const std::exception&) {
    co_return;
  }
  trimToLimit();
}

platform::Task<void> LocalAudioCache::touch(std::string remoteURL) {
  return actor_.run(
      [self = shared_from_this(), remoteURL = std::move(remoteURL)]() -> platform::Task<void> {
        self->touchHere(remoteURL);
        co_return;
      });
}

void LocalAudioCache::touchHere(const std::string& remoteURL) {
  if (!isCached(remoteURL)) {
    return;
  }
  try {
    platform::setModificationDate(*localURL(remoteURL), platform::SystemClock::shared().now());
  } catch (const std::exception&) {
    // The file then simply ages as if it had not been played.
  }
}

platform::Task<void> LocalAudioCache::clear() {
  return actor_.run([self = shared_from_this()]() -> platform::Task<void> {
    self->clearHere();
    co_return;
  });
}

void LocalAudioCache::clearHere() {
  const auto folder = directory();
  platform::removeDirectoryAndFiles(folder);
  platform::createDirectories(folder);
}

void LocalAudioCache::trimToLimit() { trimDirectory(directory(), sizeLimitBytes); }

}  // namespace vorn
