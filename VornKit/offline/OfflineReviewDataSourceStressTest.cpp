#include "VornKit/offline/OfflineReviewDataSource.h"

#include "VornKit/offline/OfflineFixture.h"
#include "platform/concurrency/PendingWait.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vorn {
namespace {

using namespace vorn::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;

// Seconds of load: a few in CI, more for a local soak (VORN_STRESS_SECONDS=600).
std::chrono::seconds stressDuration() {
  const char* text = std::getenv("VORN_STRESS_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 3);
}

// Far above what any call takes against the loopback backend, far below the kit's own bounds (a
// flush's limit, a refresh's wait), so the watchdog sees a stuck call before a bound hides it.
#ifdef VORN_SANITIZED
constexpr auto callBound = 40s;
#else
constexpr auto callBound = 15s;
#endif

// The calls under way, for the watchdog: what each is and since when.
class CallLog {
 public:
  struct Call {
    CallLog& log;
    std::uint64_t id;
    ~Call() { log.end(id); }
  };
  Call begin(std::string what) {
    std::lock_guard lock(mutex_);
    calls_.emplace(next_, std::make_pair(std::move(what), Clock::now()));
    return Call{*this, next_++};
  }
  // The calls older than `bound`, one line each; empty when none is.
  std::string overdue(Clock::duration bound) const {
    std::lock_guard lock(mutex_);
    std::string lines;
    for (const auto& [id, call] : calls_) {
      const auto age = Clock::now() - call.second;
      if (age < bound) continue;
      lines += "  " + call.first + " (for " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(age).count()) +
               " ms)\n";
    }
    return lines;
  }

 private:
  void end(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    calls_.erase(id);
  }
  mutable std::mutex mutex_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, std::pair<std::string, Clock::time_point>> calls_;
};

struct Shared {
  std::shared_ptr<OfflineReviewDataSource> source;
  std::shared_ptr<VornSupabaseClient> client;
  platform::Uuid user;
  Clock::time_point end;
  CallLog calls;
  std::atomic<int> answered{0};
  std::atomic<int> running{0};
};

platform::Task<void> detachedFlush(std::shared_ptr<OfflineReviewDataSource> source) {
  co_await source->flushPending();
}

// One task of the app: answers cards and flushes, syncs now and then, asks who is signed in
// (which refreshes the short-lived token), and starts flushes it gives up on at once.
platform::Task<void> answerLoop(std::shared_ptr<Shared> shared, int index) {
  const std::string name = "task " + std::to_string(index) + ": ";
  const platform::Uuid word = index % 2 ? kWordA : kWordB;
  for (int k = 0; Clock::now() < shared->end; ++k) {
    {
      const auto call = shared->calls.begin(name + "saveProgress");
      co_await shared->source->saveProgress(word, shared->user,
                                            sampleUpdate(kAnswered + index * 100000 + k));
    }
    {
      const auto call = shared->calls.begin(name + "insertReview");
      co_await shared->source->insertReview(reviewWrite(word).review, shared->user);
      ++shared->answered;
    }
    {
      const auto call = shared->calls.begin(name + "flushPending");
      co_await shared->source->flushPending();
    }
    if (k % 4 == index % 4) {
      const auto call = shared->calls.begin(name + "sync");
      co_await shared->source->sync();
    }
    if (k % 3 == 0) {
      // A caller that is cancelled while its flush waits or runs: the flush goes on alone.
      const auto abandoned = platform::spawnDetached(detachedFlush(shared->source));
      co_await platform::sleepFor(std::chrono::milliseconds(k % 7));
      abandoned.cancel();
    }
    {
      const auto call = shared->calls.begin(name + "currentUserId");
      co_await shared->client->auth.currentUserId();
    }
  }
  --shared->running;
}

// Flushes, syncs and token refreshes from several tasks at once, on the main actor and on pool
// strands, with tokens that need a refresh about every second and a backend that drops every
// request for a moment now and then and answers refreshes late. Every call must return within
// its bound; when one does not, the watchdog fails the test with the calls still under way and
// what the kit is waiting on. Afterwards one more flush delivers everything queued.
TEST(OfflineReviewDataSourceStressTest, FlushesSyncsAndRefreshesAtOnceAllReturnAndLoseNothing) {
  platform::testing::TemporaryDirectory folder;
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  // Tokens of 31 s: fresh for the second after each refresh (30 s before expiry), then due.
  auth.setTokenLifetime(31);
  auto client = facadeOn(server, folder.path());
  const auto user = signIn(*client, auth, kEmail);
  rest.seed("words", "[" + wordRow(user, kWordA) + "," + wordRow(user, kWordB) + "]");
  rest.seed("word_progress",
            "[" + progressRow(user, kWordA) + "," + progressRow(user, kWordB) + "]");

  const auto start = Clock::now();
  std::atomic<bool> faults{true};
  server.setFaultChooser(
      [&](const LoopbackRequest& r, std::size_t) -> std::optional<LoopbackFault> {
        if (!faults) return std::nullopt;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (ms.count() % 2000 >= 1700) return LoopbackFault::dropBeforeHandling();
        if (r.path == "/auth/v1/token")
          return LoopbackFault::delayed(std::chrono::milliseconds(ms.count() % 41));
        return std::nullopt;
      });

  const platform::DiagnosticCapture diagnostics;
  auto shared = std::make_shared<Shared>();
  shared->source = OfflineReviewDataSource::create(client, user, folder.path());
  shared->client = client;
  shared->user = user;
  shared->end = start + stressDuration();
  constexpr int tasks = 6;
  shared->running = tasks;
  for (int i = 0; i < tasks; ++i) {
    if (i % 2 == 0) {
      platform::spawnOnMain(answerLoop(shared, i), "stress task");
    } else {
      platform::spawnDetached(answerLoop(shared, i), "stress task");
    }
  }

  std::string stuck;
  platform::testing::runUntil(
      [&] {
        stuck = shared->calls.overdue(callBound);
        return !stuck.empty() || shared->running == 0;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(stressDuration() + 2 * callBound));
  if (stuck.empty() && shared->running != 0) stuck = shared->calls.overdue(0s);
  if (!stuck.empty()) {
    std::string waits;
    for (const auto& wait : platform::PendingWait::all()) waits += "  " + wait + "\n";
    FAIL() << "calls still under way past their bound:\n"
           << stuck << "the kit waits on:\n"
           << waits;
  }
  for (const auto& line : diagnostics.lines()) {
    EXPECT_EQ(line.find("has not ended within"), std::string::npos) << line;
    EXPECT_EQ(line.find("cut off"), std::string::npos) << line;
  }

  faults = false;
  platform::testing::runToCompletion(shared->source->flushPending(), callBound);
  EXPECT_EQ(platform::testing::runToCompletion(shared->source->pendingSyncCount()), 0);
  EXPECT_GE(rest.rowCount("reviews"), static_cast<std::size_t>(shared->answered.load()));
  EXPECT_GT(shared->answered.load(), tasks);
}

}  // namespace
}  // namespace vorn
