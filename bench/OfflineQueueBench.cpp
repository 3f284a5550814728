// The offline review queues: 1000 progress saves one after another (each rewrites the queue file),
// and a flush of 1000 queued progress writes to the loopback backend, which must go over one
// kept-alive connection. The files live in memory (/dev/shm where there is one), so the figures
// are the queue's own work and not the disk's syncs.

#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/offline/OfflineReviewDataSource.h"
#include "platform/foundation/Clock.h"
#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using platform::testing::LoopbackBackend;
using platform::testing::runToCompletion;

constexpr int kWrites = 1000;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const auto parent = std::filesystem::is_directory(memory, error)
                            ? memory
                            : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "vorn-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The facade on `server` with its session file under `dataHome`, not in the user's own folder.
std::shared_ptr<vorn::VornSupabaseClient> facadeOn(const LoopbackBackend& server,
                                                   const std::filesystem::path& dataHome) {
  const char* previous = ::getenv("XDG_DATA_HOME");
  const std::string kept = previous ? previous : "";
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  auto client = std::make_shared<vorn::VornSupabaseClient>(
      server.url(), std::string(LoopbackBackend::publishableKey));
  if (previous) {
    ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  return client;
}

platform::Uuid wordId(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "6F1E0C9B-8A71-4B8E-9D6A-%012X", n);
  return *platform::Uuid::parse(text);
}

vorn::WordProgressUpdate updateAt(platform::Date reviewed) {
  return vorn::WordProgressUpdate{
      2.5, 1, 1, reviewed + 86400, reviewed, 1, 1, 4.0, 5.0, vorn::FSRSCardState::review, 0};
}

void BM_EnqueueThousandProgressWrites(benchmark::State& state) {
  LoopbackBackend server;
  ScratchFolder folder;
  auto client = facadeOn(server, folder.path());
  const platform::Uuid user = platform::Uuid::random();
  platform::SettableClock clock{platform::Date{750000000.0}};
  double seconds = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(folder.path() / "offline_review");
    auto source = vorn::OfflineReviewDataSource::create(client, user, folder.path(), {}, clock);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kWrites; ++n)
      runToCompletion(source->saveProgress(wordId(n), user, updateAt(clock.now() + n)));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runToCompletion(source->pendingSyncCount()) != kWrites)
      state.SkipWithError("a write was not queued");
  }
  state.counters["us_per_write"] =
      seconds * 1e6 / (static_cast<double>(state.iterations()) * kWrites);
}

void BM_FlushThousandQueuedWrites(benchmark::State& state) {
  LoopbackBackend server;
  platform::testing::LoopbackRest rest(server);
  platform::testing::LoopbackAuth auth(server);
  ScratchFolder folder;
  auto client = facadeOn(server, folder.path());
  const std::string email = "learner@example.com";
  runToCompletion(client->auth.signInWithMagicLink(email, std::nullopt));
  const platform::Uuid user =
      runToCompletion(client->auth.verifyEmailOTP(email, auth.codeSentTo(email).value_or("")));
  std::string words = "[", rows = "[";
  for (int n = 0; n < kWrites; ++n) {
    const std::string id = wordId(n).lowercaseString();
    words += std::string(n ? "," : "") + R"({"id":")" + id + R"(","user_id":")" +
             user.lowercaseString() + R"(","text":"w)" + std::to_string(n) +
             R"(","raw_text":"w","status":"ready"})";
    rows += std::string(n ? "," : "") + R"({"word_id":")" + id + R"(","user_id":")" +
            user.lowercaseString() + R"("})";
  }
  rest.seed("words", words + "]");
  rest.seed("word_progress", rows + "]");
  platform::SettableClock clock{platform::Date{750000000.0}};
  vorn::ReviewSnapshotStore files(user, folder.path());
  std::set<int> connections;
  double seconds = 0;
  for (auto _ : state) {
    clock.advance(60);  // newer than what the last round stored
    std::vector<vorn::PendingProgressWrite> queue;
    for (int n = 0; n < kWrites; ++n)
      queue.push_back({platform::Uuid::random(), wordId(n), user, updateAt(clock.now())});
    files.replaceProgressQueue(queue);
    auto source = vorn::OfflineReviewDataSource::create(client, user, folder.path(), {}, clock);
    server.clearRequests();
    const auto start = std::chrono::steady_clock::now();
    runToCompletion(source->flushPending(), std::chrono::seconds(120));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runToCompletion(source->pendingSyncCount()) != 0)
      state.SkipWithError("writes were left queued");
    for (const auto& request : server.requests()) {
      if (request.path.starts_with("/rest/v1/")) connections.insert(request.remotePort);
    }
  }
  state.counters["requests"] = static_cast<double>(server.requestCount());
  state.counters["connections"] = static_cast<double>(connections.size());
  state.counters["us_per_write"] =
      seconds * 1e6 / (static_cast<double>(state.iterations()) * kWrites);
}

}  // namespace

BENCHMARK(BM_EnqueueThousandProgressWrites)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlushThousandQueuedWrites)->Unit(benchmark::kMillisecond)->Iterations(1);
