#include "VornKit/services/LocalAudioCache.h"

#include "VornKit/services/AudioCacheFolder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "testing/LoopbackBackend.h"
#include "testing/RunToCompletion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using platform::Date;
using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;
using platform::testing::LoopbackResponse;
using platform::testing::runToCompletion;

class LocalAudioCacheTest : public ::testing::Test {
 protected:
  LocalAudioCacheTest() {
    // "/audio/<status>/<name>" answers <status> with the body "sound of <name>".
    server.mount("/audio", [](const LoopbackRequest& request) {
      const auto rest = request.path.substr(std::string("/audio/").size());
      const auto slash = rest.find('/');
      LoopbackResponse response;
      response.status = std::stoi(rest.substr(0, slash));
      response.body = "sound of " + rest.substr(slash + 1);
      response.contentType = "audio/mpeg";
      return response;
    });
  }

  std::string url(const std::string& pathAndQuery) const {
    return server.url() + "/audio/" + pathAndQuery;
  }
  void prefetch(const std::string& reference) { runToCompletion(cache->prefetch(reference)); }
  std::vector<std::string> cacheFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.cache())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testing::AudioCacheFolder folder;
  LoopbackBackend server;
  std::shared_ptr<platform::http::HttpClient> http = [] {
    platform::http::HttpClientOptions options;
    options.maxResponseBytes = 4096;
    return platform::http::HttpClient::create(options);
  }();
  std::shared_ptr<LocalAudioCache> cache = LocalAudioCache::create(http);
};

TEST_F(LocalAudioCacheTest, TheCacheFolderIsInTheKitsApplicationSupportFolder) {
  EXPECT_EQ(LocalAudioCache::directory(), folder.root() / "com.vorn.vu" / "audio_cache");
  EXPECT_EQ(LocalAudioCache::localURL("user-1/word.mp3"), folder.cache() / "word.mp3");
}

TEST_F(LocalAudioCacheTest, ADownloadThroughTheSignedURLIsFoundByTheStoragePath) {
  EXPECT_FALSE(LocalAudioCache::isCached("user-1/word one.mp3"));
  prefetch(url("200/user-1/word%20one.mp3?token=secret"));

  EXPECT_TRUE(LocalAudioCache::isCached("user-1/word one.mp3"));
  EXPECT_EQ(platform::readFile(folder.cache() / "word one.mp3"), "sound of user-1/word one.mp3");
  EXPECT_EQ(cacheFiles(), std::vector<std::string>{"word one.mp3"});  // no temporary left

  // On disk already: not fetched again.
  prefetch(url("200/other/word%20one.mp3?token=new"));
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(LocalAudioCacheTest, OnlyAWhole200AnswerIsStored) {
  for (const char* status : {"206", "304", "404", "500"}) {
    prefetch(url(std::string(status) + "/w" + status + ".mp3"));
  }
  server.failNext(LoopbackFault::dropAfterHandling());
  prefetch(url("200/dropped.mp3"));
  server.failNext(LoopbackFault::truncatedBody());
  prefetch(url("200/truncated.mp3"));
  prefetch(url("200/" + std::string(5000, 'x') + "/big.mp3"));  // past the client's size cap
  EXPECT_EQ(cacheFiles(), std::vector<std::string>{});
  EXPECT_GE(server.requestCount(), 7u);
}

TEST_F(LocalAudioCacheTest, ReferencesThatAreNotHttpURLsAreNeverFetched) {
  const auto outside = folder.root() / "secret.mp3";
  platform::writeFileAtomically(outside, "private");
  for (const std::string& reference : std::vector<std::string>{
           "user-1/word.mp3", "file://" + outside.string(), "ftp://127.0.0.1/word.mp3", url("200/"),
           url("200/%2E%2E"), url("200/a%2Fb.mp3"), "http://["}) {
    prefetch(reference);
    runToCompletion(cache->touch(reference));
  }
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(LocalAudioCacheTest, OnlyARegularFileCountsAsCached) {
  fs::create_directories(folder.cache() / "word.mp3");
  EXPECT_FALSE(LocalAudioCache::isCached("user-1/word.mp3"));
  EXPECT_FALSE(LocalAudioCache::isCached("http://["));
  EXPECT_FALSE(LocalAudioCache::isCached("user-1/"));  // would be the folder itself
}

TEST_F(LocalAudioCacheTest, ADownloadTrimsTheOldestFilesPastTheLimit) {
  const auto mib100 = std::uintmax_t{100} << 20;
  folder.putSparse("old.mp3", mib100, Date{1000});
  folder.putSparse("played.mp3", mib100, Date{500});
  runToCompletion(cache->touch("user-1/played.mp3"));
  prefetch(url("200/new.mp3?token=t"));

  EXPECT_FALSE(LocalAudioCache::isCached("old.mp3"));
  EXPECT_TRUE(LocalAudioCache::isCached("played.mp3"));
  EXPECT_TRUE(LocalAudioCache::isCached("new.mp3"));
}

TEST_F(LocalAudioCacheTest, TouchMovesTheDateToNowAndCreatesNothing) {
  const auto file = folder.put("word.mp3", "x", Date{0});
  runToCompletion(cache->touch("https://x.test/sign/audio/u/word.mp3?token=t"));
  EXPECT_LT(std::abs(platform::modificationDate(file) - platform::SystemClock::shared().now()),
            60.0);

  runToCompletion(cache->touch("u/missing.mp3"));
  EXPECT_FALSE(fs::exists(folder.cache() / "missing.mp3"));
}

TEST_F(LocalAudioCacheTest, ANewCacheRemovesTheTemporariesOfUnfinishedDownloads) {
  folder.put("word.mp3", "kept");
  folder.put(".word.mp3.tmp-Ab12Cd", "half a download");
  folder.put(".other.mp3.tmp-ZZZZ00", "half another");
  folder.put("..hidden.tmp-Ab12Cd", "no cache file's temporary");
  folder.put(".word.mp3.tmp-Ab12", "not of the temporary form");
  const auto again = LocalAudioCache::create(http);
  EXPECT_THAT(cacheFiles(), ::testing::UnorderedElementsAre("word.mp3", "..hidden.tmp-Ab12Cd",
                                                            ".word.mp3.tmp-Ab12"));
}

TEST_F(LocalAudioCacheTest, ClearEmptiesTheFolderButNeverRemovesRecursively) {
  folder.put("a.mp3", "a");
  folder.put(".tmp-left-over", "b");
  runToCompletion(cache->clear());
  EXPECT_TRUE(fs::is_directory(folder.cache()));
  EXPECT_TRUE(cacheFiles().empty());

  fs::create_directories(folder.cache() / "nested");
  folder.put("nested/keep.mp3", "k");
  EXPECT_THROW(runToCompletion(cache->clear()), platform::FileError);
  EXPECT_TRUE(fs::exists(folder.cache() / "nested" / "keep.mp3"));

  fs::remove_all(folder.cache());
  EXPECT_THROW(runToCompletion(cache->clear()), platform::FileError);
  EXPECT_FALSE(fs::exists(folder.cache()));
}

}  // namespace
}  // namespace vorn
