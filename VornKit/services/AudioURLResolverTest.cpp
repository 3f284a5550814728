#include "VornKit/services/AudioURLResolver.h"

#include "VornKit/services/AudioCacheFolder.h"
#include "platform/backend/BackendClient.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackStorage.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

using platform::Date;
using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackObject;
using platform::testing::LoopbackStorage;
using platform::testing::runToCompletion;
using SignedMap = std::map<std::string, std::string>;
using Paths = std::vector<std::string>;

Paths numberedPaths(int count) {
  Paths paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back("u/" + std::to_string(i) + ".mp3");
  }
  return paths;
}

// A signer that records each batch, refuses the paths in `refused` and fails whole batches
// while `failing` is set.
struct RecordingSigner {
  std::vector<Paths> batches;
  std::set<std::string> refused;
  bool failing = false;
  int round = 0;

  AudioURLResolver::SignBatch operation() {
    return [this](Paths paths) -> platform::Task<SignedMap> {
      batches.push_back(paths);
      SignedMap signedURLs;
      if (!failing) {
        for (const auto& path : paths) {
          if (!refused.contains(path)) {
            signedURLs[path] = "https://x.test/" + path + "?token=" + std::to_string(round);
          }
        }
      }
      co_return signedURLs;
    };
  }
};

class AudioURLResolverTest : public ::testing::Test {
 protected:
  SignedMap resolve(Paths paths) { return runToCompletion(resolver->resolve(std::move(paths))); }

  testing::AudioCacheFolder folder;
  RecordingSigner signer;
  std::shared_ptr<platform::SettableClock> clock =
      std::make_shared<platform::SettableClock>(Date{1000});
  std::shared_ptr<AudioURLResolver> resolver = AudioURLResolver::create(
      signer.operation(), clock, LocalAudioCache::create(platform::http::HttpClient::create()));
};

TEST_F(AudioURLResolverTest, SignsDistinctPathsInChunksOf500InInputOrder) {
  EXPECT_TRUE(resolve({}).empty());
  EXPECT_TRUE(signer.batches.empty());

  auto paths = numberedPaths(1001);
  paths.insert(paths.begin() + 3, {paths[0], paths[0]});  // repeats are signed once
  const auto result = resolve(paths);

  ASSERT_EQ(signer.batches.size(), 3u);
  const auto distinct = numberedPaths(1001);
  EXPECT_EQ(signer.batches[0], Paths(distinct.begin(), distinct.begin() + 500));
  EXPECT_EQ(signer.batches[1], Paths(distinct.begin() + 500, distinct.begin() + 1000));
  EXPECT_EQ(signer.batches[2], Paths{"u/1000.mp3"});
  EXPECT_EQ(result.size(), 1001u);
  EXPECT_EQ(result.at("u/0.mp3"), "https://x.test/u/0.mp3?token=0");
}

TEST_F(AudioURLResolverTest, ReusesASignedURLForSixDaysAndThenSignsAgain) {
  EXPECT_EQ(runToCompletion(resolver->resolve(std::string("u/a.mp3"))),
            "https://x.test/u/a.mp3?token=0");
  signer.round = 1;
  clock->advance(518399.9);
  EXPECT_EQ(resolve({"u/a.mp3"}).at("u/a.mp3"), "https://x.test/u/a.mp3?token=0");
  clock->set(Date{500});  // a clock set back counts as fresh
  EXPECT_EQ(resolve({"u/a.mp3"}).at("u/a.mp3"), "https://x.test/u/a.mp3?token=0");
  EXPECT_EQ(signer.batches.size(), 1u);

  clock->set(Date{1000 + 518400});
  EXPECT_EQ(resolve({"u/a.mp3"}).at("u/a.mp3"), "https://x.test/u/a.mp3?token=1");
  EXPECT_EQ(signer.batches.size(), 2u);
}

TEST_F(AudioURLResolverTest, UnsignedPathsAreAbsentAndTriedAgainNextTime) {
  resolve({"u/fresh.mp3", "u/stale.mp3"});
  clock->advance(518400);
  resolve({"u/fresh.mp3"});  // re-signed: fresh again
  signer.failing = true;
  signer.refused = {};
  EXPECT_EQ(resolve({"u/fresh.mp3", "u/stale.mp3", "u/new.mp3"}),
            (SignedMap{{"u/fresh.mp3", "https://x.test/u/fresh.mp3?token=0"}}));
  signer.failing = false;
  signer.refused = {"u/new.mp3"};
  EXPECT_EQ(resolve({"u/stale.mp3", "u/new.mp3"}),
            (SignedMap{{"u/stale.mp3", "https://x.test/u/stale.mp3?token=0"}}));
  EXPECT_EQ(signer.batches.back(), (Paths{"u/stale.mp3", "u/new.mp3"}));
}

// Through the backend's object storage, as the app builds it.
class AudioURLResolverStorageTest : public ::testing::Test {
 protected:
  AudioURLResolverStorageTest() {
    for (const char* name : {"u/a.mp3", "u/b.mp3", "u/c d.mp3"}) {
      storage.put("audio", name, LoopbackObject{std::string("sound ") + name, "audio/mpeg"});
    }
  }
  std::vector<platform::testing::LoopbackRequest> signRequests() const {
    std::vector<platform::testing::LoopbackRequest> signs;
    for (auto& request : server.requests()) {
      if (request.path == "/storage/v1/object/sign/audio") {
        signs.push_back(request);
      }
    }
    return signs;
  }

  testing::AudioCacheFolder folder;
  LoopbackBackend server;
  LoopbackStorage storage{server};
  std::shared_ptr<AudioURLResolver> resolver =
      AudioURLResolver::create(platform::backend::BackendClient::create(
          server.url(), std::string(LoopbackBackend::publishableKey),
          platform::http::HttpClient::create()));
};

TEST_F(AudioURLResolverStorageTest, SignsForSevenDaysAndDropsThePathsTheServiceRefuses) {
  const auto result =
      runToCompletion(resolver->resolve(Paths{"u/a.mp3", "u/missing.mp3", "u/b.mp3"}));
  EXPECT_EQ(result.size(), 2u);
  EXPECT_TRUE(result.at("u/a.mp3").starts_with(server.url() +
                                               "/storage/v1/object/sign/audio/u/a.mp3?token="));
  EXPECT_FALSE(result.contains("u/missing.mp3"));
  const auto signs = signRequests();
  ASSERT_EQ(signs.size(), 1u);
  EXPECT_EQ(signs[0].method, "POST");
  EXPECT_NE(signs[0].body.find("\"expiresIn\":604800"), std::string::npos) << signs[0].body;
}

TEST_F(AudioURLResolverStorageTest, AFailedSigningRequestLeavesOnlyTheCachedPaths) {
  runToCompletion(resolver->resolve(Paths{"u/a.mp3"}));
  server.failNext(LoopbackFault::errorStatus(500, R"({"error":"boom"})"));
  EXPECT_EQ(runToCompletion(resolver->resolve(Paths{"u/a.mp3", "u/b.mp3"})).size(), 1u);
  EXPECT_EQ(runToCompletion(resolver->resolve(Paths{"u/b.mp3"})).size(),
            1u);  // signed on the next call
  EXPECT_EQ(signRequests().size(), 3u);
}

TEST_F(AudioURLResolverStorageTest, PrefetchFillsTheCacheAndThenMakesNoRequest) {
  // 501 paths: two signing requests; only the three stored objects download.
  auto paths = numberedPaths(498);
  paths.insert(paths.end(), {"u/a.mp3", "u/c d.mp3", "u/b.mp3", "u/a.mp3"});
  runToCompletion(resolver->prefetchToCache(paths), std::chrono::seconds(60));
  EXPECT_EQ(signRequests().size(), 2u);
  EXPECT_EQ(platform::readFile(folder.cache() / "c d.mp3"), "sound u/c d.mp3");
  EXPECT_TRUE(LocalAudioCache::isCached("u/a.mp3"));
  EXPECT_TRUE(LocalAudioCache::isCached("u/b.mp3"));
  const auto fetched = server.requestCount() - 2;
  EXPECT_EQ(fetched, 3u);  // the repeat of u/a.mp3 finds the file

  server.clearRequests();
  runToCompletion(resolver->prefetchToCache(Paths{"u/a.mp3", "other/b.mp3"}));
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace vorn
