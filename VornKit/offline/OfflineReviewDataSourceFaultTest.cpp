// Randomized runs of saves, answered cards, flushes and restarts against a backend and a file
// layer that fail at random, each replayable from its seed: no queued write may be lost, no older
// progress update may ever overwrite a newer one, and a review may be stored more than once only
// when the backend stored it and its answer was lost.
//
// A request that outlives the client's time-out is played without waiting for one: the server
// closes the connection unanswered and keeps the request, which lands (is handled) later, after
// some of the operations that follow. So the client sees the failure at once, and the late write
// still reaches the backend after newer ones, as it would after a real time-out.

#include "VornKit/model/Review.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/offline/OfflineFixture.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Json.h"
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vorn {
namespace {

using namespace vorn::testing;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;

#ifdef VORN_SANITIZED
constexpr bool kSanitized = true;
constexpr int kRuns = 100;  // the sanitized debug build makes each run several times slower
#else
constexpr bool kSanitized = false;
constexpr int kRuns = 1000;
#endif
constexpr unsigned kFirstSeed = 17000;
constexpr int kRunsPerBackend = 50;  // the tables grow with every run a backend serves
constexpr int kOperations = 14;
constexpr int kWords = 3;
constexpr double kRequestFaultRate = 0.2;
constexpr double kFileFaultRate = 0.1;
constexpr double kLandingRate = 0.2;  // of a kept request, after each operation
constexpr const char* kLandingHeader = "X-Test-Late-Landing";

enum class Fault { errorStatus, lateLanding, dropBeforeHandling, dropAfterHandling, truncatedBody };
constexpr std::array kFaults = {Fault::errorStatus, Fault::lateLanding, Fault::dropBeforeHandling,
                                Fault::dropAfterHandling, Fault::truncatedBody};

const char* nameOf(Fault fault) {
  switch (fault) {
    case Fault::errorStatus: return "error status";
    case Fault::lateLanding: return "past the time-out, landing later";
    case Fault::dropBeforeHandling: return "dropped before the row is stored";
    case Fault::dropAfterHandling: return "dropped after the row is stored";
    case Fault::truncatedBody: return "answer cut short";
  }
  return "?";
}

struct FaultCounts {
  std::map<Fault, int> requests;
  int fileWrites = 0;
  int lostReviewAnswers = 0;   // reviews the backend stored while the client saw a failure
  int resentAfterRestart = 0;  // confirmed, every removal failed, then a restart
  int duplicateReviews = 0;    // the extra rows those left behind
};

// The "input" of a queued review in a request body: each review of a run has its own.
std::string inputOf(const std::string& body) {
  const auto start = body.find("\"input\":\"");
  if (start == std::string::npos) return {};
  const auto from = start + 9;
  return body.substr(from, body.find('"', from) - from);
}

bool isReviewInsert(const LoopbackRequest& request) {
  return request.method == "POST" && request.path == "/rest/v1/reviews";
}

// A fresh folder in memory where the system has one: the store syncs every file it replaces,
// which on a disk costs more than the rest of a run.
class ScratchFolder {
 public:
  ScratchFolder() {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    const auto parent = std::filesystem::is_directory(memory, error)
                            ? memory
                            : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "vorn-fault-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a folder in " + parent.string());
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Starting a loopback server and signing in cost more than a run, so runs share them in batches;
// each run has words of its own and looks only at their rows.
struct SharedBackend {
  platform::testing::TemporaryDirectory folder;
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  std::shared_ptr<VornSupabaseClient> client = facadeOn(server, folder.path());
  const platform::Uuid user = signIn(*client, auth, kEmail);
  const std::shared_ptr<platform::http::HttpClient> lander = platform::http::HttpClient::create();
};

class OneRun {
 public:
  OneRun(unsigned seed, FaultCounts& totals, SharedBackend& backend)
      : backend_(backend),
        server_(backend.server),
        rest_(backend.rest),
        user_(backend.user),
        rng_(seed),
        totals_(totals) {
    for (int i = 0; i < kWords; ++i) words_[i] = platform::Uuid::random();
    std::string wordRows = "[", progressRows = "[";
    for (int i = 0; i < kWords; ++i) {
      wordRows += (i ? "," : "") + wordRow(user_, words_[i]);
      progressRows += (i ? "," : "") + progressRow(user_, words_[i]);
    }
    rest_.seed("words", wordRows + "]");
    rest_.seed("word_progress", progressRows + "]");
    server_.setFaultChooser([this, requestRng = std::mt19937(seed ^ 0x9e3779b9u)](
                                const LoopbackRequest& request,
                                std::size_t) mutable -> std::optional<LoopbackFault> {
      const std::lock_guard lock(mutex_);
      if (!faulty_ || !request.path.starts_with("/rest/v1/") || request.header(kLandingHeader))
        return std::nullopt;
      if (std::uniform_real_distribution<>(0, 1)(requestRng) >= kRequestFaultRate)
        return std::nullopt;
      const Fault fault =
          kFaults[std::uniform_int_distribution<std::size_t>(0, kFaults.size() - 1)(requestRng)];
      ++totals_.requests[fault];
      switch (fault) {
        case Fault::errorStatus: return LoopbackFault::errorStatus(503);
        case Fault::lateLanding:
          if (request.method != "GET") late_.push_back(request);
          return LoopbackFault::dropBeforeHandling();
        case Fault::dropBeforeHandling: return LoopbackFault::dropBeforeHandling();
        case Fault::dropAfterHandling:
        case Fault::truncatedBody:
          if (isReviewInsert(request)) ++lostAnswers_[inputOf(request.body)];
          return fault == Fault::dropAfterHandling ? LoopbackFault::dropAfterHandling()
                                                   : LoopbackFault::truncatedBody();
      }
      return std::nullopt;
    });
  }

  ~OneRun() { server_.setFaultChooser({}); }

  void play() {
    source_ = makeSource(fileHook());
    for (int op = 0; op < kOperations; ++op) {
      const int choice = std::uniform_int_distribution<>(0, 9)(rng_);
      if (choice < 4) {
        save(std::uniform_int_distribution<>(0, kWords - 1)(rng_));
      } else if (choice < 7) {
        answer(std::uniform_int_distribution<>(0, kWords - 1)(rng_));
      } else if (choice < 9) {
        run(source_->flushPending());
      } else {
        restart(fileHook());
      }
      landLateRequests(kLandingRate);
      checkNoProgressWentBack();
    }
    finish();
  }

 private:
  std::shared_ptr<OfflineReviewDataSource> makeSource(ReviewSnapshotStore::BeforeReplaceHook hook) {
    return OfflineReviewDataSource::create(backend_.client, user_, folder_.path(), std::move(hook),
                                           clock_);
  }
  template <class T>
  static T run(platform::Task<T> task) {
    return platform::testing::runToCompletion(std::move(task));
  }

  ReviewSnapshotStore::BeforeReplaceHook fileHook() {
    return [this](const std::filesystem::path& file) {
      const std::lock_guard lock(mutex_);
      if (!faulty_ || std::uniform_real_distribution<>(0, 1)(fileRng_) >= kFileFaultRate) return;
      ++totals_.fileWrites;
      failedWrites_.push_back(file.filename().string());
      throw std::runtime_error("injected write failure");
    };
  }

  // True when a write of `file` was failed on purpose since the last call.
  bool failed(const std::string& file) {
    const std::lock_guard lock(mutex_);
    const bool hit = std::ranges::find(failedWrites_, file) != failedWrites_.end();
    failedWrites_.clear();
    return hit;
  }

  void save(int word) {
    clock_.advance(1);  // every save is newer than the last
    const WordProgressUpdate update = sampleUpdate(clock_.now());
    failed("");
    run(source_->saveProgress(words_[word], user_, update));
    if (!failed("progress_queue.json")) newest_[word] = update.lastReviewedAt;
  }

  void answer(int word) {
    ReviewInsert review = reviewWrite(words_[word]).review;
    review.input = "answer-" + std::to_string(answers_++) + "-" + words_[word].lowercaseString();
    failed("");
    run(source_->insertReview(review, user_));
    if (!failed("reviews_queue.json")) queuedReviews_.push_back(*review.input);
  }

  // Each kept request lands with probability `rate`, in the order they were kept, as the client
  // sent it (its token included).
  void landLateRequests(double rate) {
    std::vector<LoopbackRequest> landing;
    {
      const std::lock_guard lock(mutex_);
      std::vector<LoopbackRequest> staying;
      for (auto& request : late_) {
        (std::uniform_real_distribution<>(0, 1)(rng_) < rate ? landing : staying)
            .push_back(std::move(request));
      }
      late_ = std::move(staying);
    }
    for (const LoopbackRequest& request : landing) {
      platform::http::HttpRequest sent;
      sent.method = request.method;
      sent.url = server_.url() + request.rawPath +
                 (request.rawQuery.empty() ? "" : "?" + request.rawQuery);
      for (const char* name : {"apikey", "Authorization", "Content-Type", "Prefer", "Accept"}) {
        if (auto value = request.header(name)) sent.headers.emplace_back(name, *value);
      }
      sent.headers.emplace_back(kLandingHeader, "1");
      sent.body = request.body;
      const auto answer = run(backend_.lander->send(std::move(sent)));
      ASSERT_LT(answer.status, 300)
          << request.method << " " << request.path << " did not land: " << answer.body;
      if (isReviewInsert(request)) ++lostAnswers_[inputOf(request.body)];
    }
  }

  std::map<std::string, int> storedCopies() const {
    std::map<std::string, int> copies;
    for (const Review& review : platform::json::decode<std::vector<Review>>(
             rest_.rowsJSON("reviews"), platform::json::DateForm::iso8601)) {
      if (ours(review.wordId)) ++copies[review.input.value_or("")];
    }
    return copies;
  }

  // A review the backend confirmed whose removal from the queue file failed on every attempt is
  // sent again after a restart, which forgets what was confirmed; counted apart.
  void restart(ReviewSnapshotStore::BeforeReplaceHook hook) {
    const auto copies = storedCopies();
    for (const PendingReviewWrite& entry : files_.loadReviewQueue()) {
      const std::string input = entry.review.input.value_or("");
      if (copies.contains(input) && copies.at(input) > lostAnswers_[input])
        ++storedButQueued_[input];
    }
    source_ = makeSource(std::move(hook));
  }

  bool ours(platform::Uuid wordId) const {
    return std::ranges::find(words_, wordId) != words_.end();
  }

  std::vector<WordProgress> progressRows() const {
    auto rows = platform::json::decode<std::vector<WordProgress>>(
        rest_.rowsJSON("word_progress"), platform::json::DateForm::iso8601);
    std::erase_if(rows, [this](const WordProgress& row) { return !ours(row.wordId); });
    return rows;
  }

  void checkNoProgressWentBack() {
    for (const WordProgress& row : progressRows()) {
      const auto seen = row.lastReviewedAt.value_or(platform::Date{0});
      auto& highest = highestSeen_[row.wordId];
      EXPECT_GE(seen, highest) << "an older update overwrote a newer one";
      highest = std::max(highest, seen);
    }
  }

  void finish() {
    {
      const std::lock_guard lock(mutex_);
      faulty_ = false;
    }
    landLateRequests(1.0);
    checkNoProgressWentBack();
    restart({});
    run(source_->flushPending());
    checkNoProgressWentBack();

    EXPECT_TRUE(files_.loadProgressQueue().empty());
    EXPECT_TRUE(files_.loadReviewQueue().empty());
    std::map<platform::Uuid, platform::Date> stored;
    for (const WordProgress& row : progressRows())
      stored[row.wordId] = row.lastReviewedAt.value_or(platform::Date{0});
    for (int i = 0; i < kWords; ++i) {
      const double reviewed = stored[words_[i]].secondsSinceReferenceDate;
      const double expected = newest_[i] ? newest_[i]->secondsSinceReferenceDate : 0;
      EXPECT_NEAR(reviewed, expected, 0.001) << "word " << i << " is not at its newest update";
    }
    auto copies = storedCopies();
    for (const std::string& input : queuedReviews_) {
      const int count = copies[input];
      const int lost = lostAnswers_[input];
      const int resent = storedButQueued_[input];
      EXPECT_GE(count, 1) << input << " was lost";
      EXPECT_LE(count, 1 + lost + resent) << input << " was stored again without a lost answer";
      totals_.resentAfterRestart += resent;
      totals_.lostReviewAnswers += lost;
      totals_.duplicateReviews += std::max(count - 1, 0);
      copies.erase(input);
    }
    for (const auto& [input, count] : copies)
      ADD_FAILURE() << input << " was stored but never queued";
  }

  SharedBackend& backend_;
  platform::testing::LoopbackBackend& server_;
  platform::testing::LoopbackRest& rest_;
  const platform::Uuid user_;
  ScratchFolder folder_;
  platform::SettableClock clock_{platform::Date{750000000.0}};
  ReviewSnapshotStore files_{user_, folder_.path()};
  std::mt19937 rng_;
  std::mt19937 fileRng_{rng_()};
  FaultCounts& totals_;
  std::array<platform::Uuid, kWords> words_;
  std::array<std::optional<platform::Date>, kWords> newest_;
  std::map<platform::Uuid, platform::Date> highestSeen_;
  std::vector<std::string> queuedReviews_;
  int answers_ = 0;
  std::shared_ptr<OfflineReviewDataSource> source_;
  std::mutex mutex_;  // the chooser runs on the server's threads, the hook on the actor's
  bool faulty_ = true;
  std::vector<std::string> failedWrites_;
  std::vector<LoopbackRequest> late_;
  std::map<std::string, int> lostAnswers_;
  std::map<std::string, int> storedButQueued_;
};

TEST(OfflineReviewDataSourceFaultTest, RandomFaultsLoseNoQueuedWriteAndNeverGoBack) {
  FaultCounts totals;
  platform::DiagnosticCapture quiet;  // the store prints every injected write failure
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<SharedBackend> backend;
  for (int run = 0; run < kRuns; ++run) {
    if (run % kRunsPerBackend == 0) backend = std::make_unique<SharedBackend>();
    const unsigned seed = kFirstSeed + static_cast<unsigned>(run);
    SCOPED_TRACE("seed " + std::to_string(seed));
    OneRun(seed, totals, *backend).play();
    if (::testing::Test::HasFailure()) break;
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d randomized runs in %.1f s; faults injected:", kRuns, seconds);
  for (const auto& [fault, count] : totals.requests) std::printf(" %s %d,", nameOf(fault), count);
  std::printf(
      " queue-file write %d; review answers lost %d; confirmed reviews still queued at a restart "
      "%d;"
      " duplicate rows %d\n",
      totals.fileWrites, totals.lostReviewAnswers, totals.resentAfterRestart,
      totals.duplicateReviews);
  // The minute holds for the full run of the normal build on a machine with cores to spare; on a
  // busier one the time says more about the other work than about this.
  double load = 0;
  const bool busy = getloadavg(&load, 1) != 1 || load >= std::thread::hardware_concurrency();
  if (!kSanitized && !busy) {
    EXPECT_LT(seconds, 60.0);
  } else if (!kSanitized) {
    std::printf("the one-minute bound is not checked: load %.1f on %u cores\n", load,
                std::thread::hardware_concurrency());
  }
}

}  // namespace
}  // namespace vorn
