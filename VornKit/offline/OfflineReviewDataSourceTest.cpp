#include "VornKit/offline/OfflineReviewDataSource.h"

#include "VornKit/model/VornError.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/offline/OfflineFixture.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/FolderLock.h"
#include "platform/foundation/Json.h"
#include "testing/VirtualSleeper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace vorn {
namespace {

using namespace vorn::testing;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackRequest;
using platform::testing::LoopbackResponse;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

const platform::Uuid kWordC = uuid("C0C1C2C3-D4D5-4E6E-8F7F-A8A9AAABACAD");

bool isTableRequest(const LoopbackRequest& r) { return r.path.starts_with("/rest/v1/"); }
bool isTableWrite(const LoopbackRequest& r) { return r.method != "GET" && isTableRequest(r); }
int countOf(const std::vector<LoopbackRequest>& requests, const std::string& method,
            const std::string& table) {
  int n = 0;
  for (const auto& r : requests) n += r.method == method && r.path == "/rest/v1/" + table;
  return n;
}

// Awaits `call` and then sets `done`, for a call started on the main actor that a test does not
// await.
platform::Task<void> markingDone(platform::Task<void> call, std::atomic<bool>& done) {
  co_await std::move(call);
  done = true;
}

class OfflineReviewDataSourceTest : public ::testing::Test, protected OfflineFixture {
 protected:
  void seedBackend() {
    rest.seed("words", "[" + wordRow(user, kWordA) + "," + wordRow(user, kWordB) + "]");
    rest.seed("word_progress", "[" + progressRow(user, kWordA) + "," +
                                   progressRow(user, kWordB, kAnswered + 3600) + "]");
  }
};

TEST_F(OfflineReviewDataSourceTest, WithoutSnapshotReadsGoToTheBackendAndPassItsFailuresOn) {
  seedBackend();
  auto source = makeSource();
  EXPECT_EQ(run(source->listWords()).size(), 2u);
  EXPECT_EQ(run(source->loadSettings()), std::nullopt);
  EXPECT_EQ(server.requestCount(), 2u);

  server.failNext(LoopbackFault::errorStatus(503), -1, isTableRequest);
  const auto expectDatabaseError = [](auto task) {
    try {
      run(std::move(task));
      ADD_FAILURE() << "no error";
    } catch (const VornError& error) {
      EXPECT_EQ(error.kind(), VornError::Case::databaseError);
    }
  };
  expectDatabaseError(source->dueWords(kAnswered, 10));
  expectDatabaseError(source->listWords());
  expectDatabaseError(source->loadSettings());
  // Saves stay local, and nobody being signed in does not change whose data source it is.
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  signOut(*client);
  EXPECT_EQ(run(source->currentUserId()), user);
  EXPECT_EQ(run(source->pendingSyncCount()), 1);
  EXPECT_FALSE(files.loadSnapshot().has_value());
}

TEST_F(OfflineReviewDataSourceTest, WithSnapshotReadsAnswerLocallyWithoutRequests) {
  ReviewSnapshot snapshot = sampleSnapshot();
  snapshot.words.push_back(sampleWord(kWordC, "pending"));
  snapshot.words.back().status = WordStatus::pendingAI;
  const platform::Uuid missing = uuid("D0D1D2D3-D4D5-4E6E-8F7F-A8A9AAABACAD");
  const platform::Date at = kAnswered;
  // A: due before `at`; B: due exactly at `at`; C: not ready; missing: no word; then a second
  // row of A due as early as the first, which must keep its place after it.
  snapshot.progress = {sampleRow(kWordA, at - 60), sampleRow(kWordB, at),
                       sampleRow(kWordC, at - 600), sampleRow(missing, at - 600),
                       sampleRow(kWordA, at - 60)};
  snapshot.progress[4].easeFactor = 1.3;
  files.saveSnapshot(snapshot);
  auto source = makeSource();

  const auto due = run(source->dueWords(at, 10));
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].easeFactor, 2.5);
  EXPECT_EQ(due[1].easeFactor, 1.3);
  EXPECT_THAT(run(source->dueWords(at, 1)), ElementsAre(due[0]));
  EXPECT_THAT(run(source->dueWords(at, 0)), IsEmpty());
  EXPECT_THAT(run(source->dueWords(at, -1)), IsEmpty());
  EXPECT_EQ(run(source->listWords()).size(), 3u);
  EXPECT_EQ(run(source->loadSettings()), std::nullopt);
  EXPECT_EQ(server.requestCount(), 0u);

  // A save that moves A's due date past `at` takes it out at once, before any flush.
  run(source->saveProgress(kWordA, user, sampleUpdate(at)));
  EXPECT_EQ(run(source->dueWords(at, 10)).size(), 1u);
}

TEST_F(OfflineReviewDataSourceTest, SavesKeepTheNewestWritePerWordAndReviewsAreNotCounted) {
  auto source = makeSource();
  run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));
  run(source->saveProgress(kWordB, user, sampleUpdate(kAnswered)));
  run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered + 10)));
  run(source->insertReview(reviewWrite(kWordA).review, user));
  run(source->insertReview(reviewWrite(kWordA).review, user));
  EXPECT_EQ(run(source->pendingSyncCount()), 2);
  const auto queue = files.loadProgressQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].wordId, kWordB);
  EXPECT_EQ(queue[1].update.lastReviewedAt, kAnswered + 10);
  EXPECT_EQ(files.loadReviewQueue().size(), 2u);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(OfflineReviewDataSourceTest, FailedQueueWritesArePrintedAndNeverThrown) {
  auto source =
      makeSource([](const std::filesystem::path&) { throw std::runtime_error("disk full"); });
  platform::DiagnosticCapture capture;
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  run(source->insertReview(reviewWrite(kWordA).review, user));
  EXPECT_THAT(capture.lines(),
              ::testing::Contains("[OfflineReviewDataSource] 离线进度入队失败 wordId=" +
                                  kWordA.uuidString() + " —— 重启后将丢失。"));
  EXPECT_THAT(
      capture.lines(),
      ::testing::Contains(
          "[OfflineReviewDataSource] 离线流水入队失败 —— 该条统计流水可能丢失(不影响进度)。"));
  EXPECT_EQ(run(source->pendingSyncCount()), 0);
}

TEST_F(OfflineReviewDataSourceTest,
       FlushSendsProgressOnlyOverOlderRowsAndReviewsWithTheirAnswerTime) {
  seedBackend();
  auto source = makeSource();
  clock.set(kAnswered);  // the review is answered now and flushed two hours later
  run(source->insertReview(reviewWrite(kWordA).review, user));
  clock.advance(7200);
  run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));  // the row was never reviewed
  run(source->saveProgress(kWordB, user, sampleUpdate(kAnswered)));  // the row is an hour newer
  run(source->saveProgress(kWordC, user, sampleUpdate(kAnswered)));  // no row at all
  server.clearRequests();
  run(source->flushPending());

  const auto requests = server.requests();
  EXPECT_EQ(countOf(requests, "PATCH", "word_progress"), 2);  // A, and C's that changes nothing
  EXPECT_EQ(countOf(requests, "POST", "reviews"), 1);
  EXPECT_EQ(rest.rowCount("word_progress"), 2u);
  EXPECT_THAT(rest.rowsJSON("word_progress"),
              HasSubstr(R"("last_reviewed_at":"2024-10-07T14:20:00.123+00:00")"));
  EXPECT_THAT(rest.rowsJSON("reviews"),
              HasSubstr(R"("reviewed_at":"2024-10-07T13:20:00.123+00:00")"));
  EXPECT_THAT(files.loadProgressQueue(), IsEmpty());
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
}

TEST_F(OfflineReviewDataSourceTest, FlushCyclesUntilOneSendsNothingAndKeepsWhatFailed) {
  seedBackend();
  auto source = makeSource();
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  run(source->insertReview(reviewWrite(kWordA).review, user));

  // Unreachable: one cycle, everything stays.
  server.failNext(LoopbackFault::errorStatus(503), -1, isTableRequest);
  run(source->flushPending());
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(run(source->pendingSyncCount()), 1);
  EXPECT_EQ(files.loadReviewQueue().size(), 1u);

  // The progress read fails twice while the review goes through: the second cycle tries the
  // progress entry once more, sends nothing new and ends the flush.
  server.clearFaults();
  server.clearRequests();
  server.failNext(LoopbackFault::errorStatus(503), 2,
                  [](const LoopbackRequest& r) { return r.path == "/rest/v1/word_progress"; });
  run(source->flushPending());
  const auto requests = server.requests();
  EXPECT_EQ(countOf(requests, "GET", "word_progress"), 2);
  EXPECT_EQ(countOf(requests, "POST", "reviews"), 1);
  EXPECT_EQ(run(source->pendingSyncCount()), 1);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
}

TEST_F(OfflineReviewDataSourceTest, ConfirmedEntriesAreNeverSentAgainWhenTheirRemovalFails) {
  seedBackend();
  std::atomic<bool> failQueueWrites{false};
  auto source = makeSource([&](const std::filesystem::path& file) {
    if (failQueueWrites && file.filename() == "reviews_queue.json")
      throw std::runtime_error("injected");
  });
  run(source->insertReview(reviewWrite(kWordA).review, user));
  platform::DiagnosticCapture quiet;
  failQueueWrites = true;
  run(source->flushPending());
  run(source->flushPending());
  EXPECT_EQ(rest.rowCount("reviews"), 1u);
  EXPECT_EQ(files.loadReviewQueue().size(), 1u);  // confirmed, but the file could not drop it yet

  failQueueWrites = false;
  run(source->flushPending());
  EXPECT_EQ(rest.rowCount("reviews"), 1u);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
}

TEST_F(OfflineReviewDataSourceTest, NothingIsSentOrRefreshedWhileAnotherUserIsSignedIn) {
  seedBackend();
  auto source = makeSource();
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  run(source->insertReview(reviewWrite(kWordA).review, user));
  // Another user, then nobody.
  for (const bool another : {true, false}) {
    signOut(*client);
    if (another) {
      EXPECT_NE(signIn(*client, auth, "other@example.com"), user);
    }
    server.clearRequests();
    run(source->sync());
    EXPECT_FALSE(std::ranges::any_of(server.requests(), isTableWrite));
    EXPECT_FALSE(files.loadSnapshot().has_value());
    EXPECT_EQ(run(source->pendingSyncCount()), 1);
  }
  EXPECT_EQ(signIn(*client, auth, kEmail), user);
  run(source->sync());
  EXPECT_EQ(rest.rowCount("reviews"), 1u);
  ASSERT_TRUE(files.loadSnapshot().has_value());
  EXPECT_EQ(files.loadSnapshot()->words.size(), 2u);
  EXPECT_EQ(files.loadSnapshot()->capturedAt, clock.now());
}

TEST_F(OfflineReviewDataSourceTest, AFailedRefreshReadKeepsTheOldSnapshot) {
  seedBackend();
  files.saveSnapshot(sampleSnapshot());
  auto source = makeSource();
  server.failNext(LoopbackFault::errorStatus(500), 1,
                  [](const LoopbackRequest& r) { return r.path == "/rest/v1/user_settings"; });
  run(source->sync());
  ASSERT_TRUE(files.loadSnapshot().has_value());
  EXPECT_EQ(files.loadSnapshot()->capturedAt, sampleSnapshot().capturedAt);
}

TEST_F(OfflineReviewDataSourceTest, AFailedRefreshReadCancelsTheOthersInsteadOfWaitingForThem) {
  seedBackend();
  auto source = makeSource();
  server.failNext(LoopbackFault::errorStatus(503), 1,
                  [](const LoopbackRequest& r) { return r.path == "/rest/v1/words"; });
  // Far apart, so that a loaded machine cannot blur them: waiting for the slow read takes 20 s.
  server.failNext(LoopbackFault::delayed(20s), 1,
                  [](const LoopbackRequest& r) { return r.path == "/rest/v1/word_progress"; });
  platform::DiagnosticCapture capture;
  const auto started = std::chrono::steady_clock::now();
  run(source->sync());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_FALSE(files.loadSnapshot().has_value());
  EXPECT_THAT(capture.lines(), IsEmpty());
}

TEST_F(OfflineReviewDataSourceTest, AnUnreadableSnapshotSendsReadsToTheBackendUntilASyncStoresOne) {
  seedBackend();
  std::ofstream(base / "offline_review" / user.lowercaseString() / "snapshot.json") << "{broken";
  auto source = makeSource();
  platform::DiagnosticCapture capture;
  EXPECT_EQ(run(source->listWords()).size(), 2u);
  EXPECT_EQ(run(source->listWords()).size(), 2u);
  EXPECT_EQ(run(source->loadSettings()), std::nullopt);
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(capture.lines().size(), 1u);  // the file was reported once and moved aside

  run(source->sync());
  ASSERT_TRUE(files.loadSnapshot().has_value());
  rest.seed("words", "[" + wordRow(user, kWordC) + "]");
  server.clearRequests();
  EXPECT_EQ(run(source->listWords()).size(), 2u);
  EXPECT_EQ(run(source->loadSettings()), std::nullopt);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(OfflineReviewDataSourceTest, SyncCallsDuringASyncCoalesceIntoOneMorePass) {
  seedBackend();
  auto source = makeSource();
  const auto isWordsRead = [](const LoopbackRequest& r) { return r.path == "/rest/v1/words"; };
  // Long enough for the three calls below to land in the first pass on a loaded machine under
  // ThreadSanitizer too.
  server.failNext(LoopbackFault::delayed(1000ms), 1, isWordsRead);
  std::atomic<bool> done{false};
  platform::spawnOnMain(markingDone(source->sync(), done));
  ASSERT_TRUE(platform::testing::runUntil([&] { return server.requestCount() >= 1; }));
  for (int i = 0; i < 3; ++i) run(source->sync());  // each returns while the first still works
  EXPECT_FALSE(done);
  ASSERT_TRUE(platform::testing::runUntil([&] { return done.load(); }));
  EXPECT_EQ(countOf(server.requests(), "GET", "words"), 2);
}

TEST_F(OfflineReviewDataSourceTest, AClearDuringASyncIsNotUndoneByIt) {
  seedBackend();
  auto source = makeSource();
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  // Long enough for the sync and the clear below to land in the first pass (see above).
  server.failNext(LoopbackFault::delayed(1000ms), 1,
                  [](const LoopbackRequest& r) { return r.path == "/rest/v1/words"; });
  std::atomic<bool> done{false};
  platform::spawnOnMain(markingDone(source->sync(), done));
  ASSERT_TRUE(
      platform::testing::runUntil([&] { return countOf(server.requests(), "GET", "words") == 1; }));
  run(source->sync());  // asks for one more pass, which the clear must drop too
  run(source->clearLocal());
  ASSERT_TRUE(platform::testing::runUntil([&] { return done.load(); }));
  EXPECT_FALSE(files.loadSnapshot().has_value());
  EXPECT_EQ(countOf(server.requests(), "GET", "words"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(base / "offline_review" / user.lowercaseString()));
}

TEST_F(OfflineReviewDataSourceTest, ConcurrentFlushesEachRunOneOfTheirOwnInTurn) {
  seedBackend();
  auto source = makeSource();
  run(source->insertReview(reviewWrite(kWordA).review, user));
  server.failNext(LoopbackFault::delayed(100ms), 1, isTableRequest);
  std::atomic<int> finished{0};
  const auto flushAndQueue = [](auto source, std::atomic<int>& finished) -> platform::Task<void> {
    co_await source->flushPending();
    ++finished;
  };
  platform::spawnOnMain(flushAndQueue(source, finished));
  ASSERT_TRUE(platform::testing::runUntil([&] { return server.requestCount() >= 1; }));
  // Queued while the first flush waits on its request: the second flush must send it.
  run(source->insertReview(reviewWrite(kWordB).review, user));
  platform::spawnOnMain(flushAndQueue(source, finished));
  ASSERT_TRUE(platform::testing::runUntil([&] { return finished == 2; }));
  EXPECT_EQ(rest.rowCount("reviews"), 2u);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
}

TEST_F(OfflineReviewDataSourceTest, AFlushAskedForDuringAFlushRunsOneOfItsOwnAfterIt) {
  seedBackend();
  auto source = makeSource();
  run(source->saveProgress(kWordA, user, sampleUpdate()));
  // The running flush reads both queues, then its progress read is held and the write after it
  // fails: its one cycle sends nothing, so it never reads the queues again.
  server.failNext(LoopbackFault::delayed(500ms), 1, [](const LoopbackRequest& r) {
    return r.method == "GET" && r.path == "/rest/v1/word_progress";
  });
  server.failNext(LoopbackFault::errorStatus(503), 1, [](const LoopbackRequest& r) {
    return r.method == "PATCH" && r.path == "/rest/v1/word_progress";
  });
  std::atomic<int> finished{0};
  const auto flush = [](auto source, std::atomic<int>& finished) -> platform::Task<void> {
    co_await source->flushPending();
    ++finished;
  };
  platform::spawnOnMain(flush(source, finished));
  ASSERT_TRUE(platform::testing::runUntil(
      [&] { return countOf(server.requests(), "GET", "word_progress") == 1; }));
  // Queued after the running flush's last read: only a flush of the second call's own sends it.
  run(source->insertReview(reviewWrite(kWordB).review, user));
  platform::spawnOnMain(flush(source, finished));
  ASSERT_TRUE(platform::testing::runUntil([&] { return finished == 2; }));
  EXPECT_EQ(rest.rowCount("reviews"), 1u);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
  EXPECT_EQ(run(source->pendingSyncCount()), 0);
}

// The folder's lock held here stands for another process's flush of the same user, sending
// over a slow network: this flush waits for it, and meanwhile every other call returns.
TEST_F(OfflineReviewDataSourceTest, AFlushWaitsForAnotherProcesssFlushWithoutHoldingTheActor) {
  seedBackend();
  auto source = makeSource();
  run(source->insertReview(reviewWrite(kWordA).review, user));
  auto otherFlush = std::make_optional(platform::FolderLock::lock(files.directory()));
  ASSERT_TRUE(otherFlush->held());
  bool finished = false;
  const auto flush = [](auto source, bool& finished) -> platform::Task<void> {
    co_await source->flushPending();
    finished = true;
  };
  platform::spawnOnMain(flush(source, finished));
  platform::testing::runFor(300ms);
  run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered + 7200)));
  run(source->insertReview(reviewWrite(kWordB).review, user));
  EXPECT_EQ(run(source->pendingSyncCount()), 1);
  EXPECT_EQ(run(source->listWords()).size(), 2u);  // no snapshot: from the backend
  EXPECT_FALSE(finished);
  EXPECT_EQ(rest.rowCount("reviews"), 0u);

  otherFlush.reset();
  ASSERT_TRUE(platform::testing::runUntil([&] { return finished; }));
  EXPECT_EQ(rest.rowCount("reviews"), 2u);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
  EXPECT_EQ(run(source->pendingSyncCount()), 0);
}

// Another process's flush that never ends holds the lock: this flush waits in its pauses until
// its limit, is cut off there, and the call returns; the entry stays queued for a later flush.
TEST_F(OfflineReviewDataSourceTest, AFlushThatCannotEndIsCutOffAtItsLimitAndTheRestStaysQueued) {
  seedBackend();
  auto source = makeSource();
  run(source->insertReview(reviewWrite(kWordA).review, user));
  auto otherFlush = std::make_optional(platform::FolderLock::lock(files.directory()));
  auto sleeper = std::make_shared<platform::testing::VirtualSleeper>(
      platform::testing::VirtualSleeper::Mode::manual);
  {
    const platform::testing::ScopedSleeper virtualTime(sleeper);
    const platform::DiagnosticCapture captured;
    bool finished = false;
    const auto flush = [](auto source, bool& finished) -> platform::Task<void> {
      co_await source->flushPending();
      finished = true;
    };
    platform::spawnOnMain(flush(source, finished));
    // The limit and a pause between tries of the lock.
    ASSERT_TRUE(platform::testing::runUntil([&] { return sleeper->pendingCount() == 2; }));
    sleeper->advance(OfflineReviewDataSource::flushLimit + 1s);
    ASSERT_TRUE(platform::testing::runUntil([&] { return finished; }));
    EXPECT_EQ(rest.rowCount("reviews"), 0u);
    EXPECT_THAT(captured.lines(), ElementsAre(HasSubstr("flush cut off after 90 s")));
  }
  otherFlush.reset();
  run(source->flushPending());
  EXPECT_EQ(rest.rowCount("reviews"), 1u);
  EXPECT_THAT(files.loadReviewQueue(), IsEmpty());
}

// A sync whose caller is cancelled while it waits for its flush ends there, and a later sync
// runs a pass of its own instead of taking the cancelled one for a sync under way.
TEST_F(OfflineReviewDataSourceTest, ASyncCancelledWhileItWaitsLeavesLaterSyncsToRun) {
  seedBackend();
  auto source = makeSource();
  auto otherFlush = std::make_optional(platform::FolderLock::lock(files.directory()));
  const auto cancelled = platform::spawnOnMain(source->sync());
  platform::testing::runFor(100ms);
  cancelled.cancel();
  ASSERT_TRUE(platform::testing::runUntil([&] { return cancelled.isDone(); }));
  otherFlush.reset();
  run(source->sync());
  EXPECT_EQ(countOf(server.requests(), "GET", "words"), 1);
}

platform::Task<void> recordReturn(platform::Task<void> call, bool& returned,
                                  std::exception_ptr& failure) {
  try {
    co_await std::move(call);
    returned = true;
  } catch (...) {
    failure = std::current_exception();
  }
}

// The calls that never throw return to a caller cancelled while they wait for their flush, and
// the flush they started goes on to send the queue.
TEST_F(OfflineReviewDataSourceTest, AFlushOrSyncCancelledWhileItWaitsReturnsAndItsFlushGoesOn) {
  seedBackend();
  struct Case {
    std::string name;
    std::function<platform::Task<void>(OfflineReviewDataSource&)> call;
  };
  const std::vector<Case> cases = {
      {"flushPending", [](OfflineReviewDataSource& source) { return source.flushPending(); }},
      {"sync", [](OfflineReviewDataSource& source) { return source.sync(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = makeSource();
    run(source->saveProgress(kWordA, user, sampleUpdate()));
    auto otherFlush = std::make_optional(platform::FolderLock::lock(files.directory()));
    bool returned = false;
    std::exception_ptr failure;
    const auto caller = platform::spawnOnMain(recordReturn(c.call(*source), returned, failure));
    platform::testing::runFor(100ms);
    caller.cancel();
    ASSERT_TRUE(platform::testing::runUntil([&] { return caller.isDone(); }));
    EXPECT_TRUE(returned) << platform::describeFailure(failure);
    otherFlush.reset();
    EXPECT_TRUE(platform::testing::runUntil([&] { return files.loadProgressQueue().empty(); }))
        << "the flush ended with its caller";
  }
}

// Holds the first table request at the server until released (at the latest when it goes), as a
// slow link would, so that a test can act while a flush waits on it. It takes the place of the
// auth service's check of tokens, which the tests that use it look at themselves.
class HeldTableRequest {
 public:
  explicit HeldTableRequest(platform::testing::LoopbackBackend& server) {
    server.setTokenCheck(
        [state = state_](const LoopbackRequest& r) -> std::optional<LoopbackResponse> {
          if (isTableRequest(r) && !state->arrived.exchange(true)) state->released.wait();
          return std::nullopt;
        });
  }
  ~HeldTableRequest() { release(); }
  HeldTableRequest(const HeldTableRequest&) = delete;
  HeldTableRequest& operator=(const HeldTableRequest&) = delete;

  bool arrived() const { return state_->arrived; }
  void release() {
    std::call_once(state_->once, [&] { state_->release.set_value(); });
  }

 private:
  struct State {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> arrived{false};
    std::once_flag once;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What happens between the steps of a flush or a sync: a sign-in that changes while a request
// is under way, saves made in an order the clock does not show, a clear, a word deleted
// elsewhere, a flush that fails where the refresh after it succeeds.
class OfflineBetweenStepsTest;
struct BetweenStepsCase {
  const char* name;
  void (OfflineBetweenStepsTest::*body)();
};
void PrintTo(const BetweenStepsCase& c, std::ostream* out) { *out << c.name; }

class OfflineBetweenStepsTest : public OfflineReviewDataSourceTest,
                                public ::testing::WithParamInterface<BetweenStepsCase> {
 protected:
  const WordProgress& snapshotRow(platform::Uuid wordId) {
    snapshot_ = files.loadSnapshot();
    EXPECT_TRUE(snapshot_);
    if (!snapshot_) snapshot_.emplace();
    const auto row = std::ranges::find(snapshot_->progress, wordId, &WordProgress::wordId);
    if (row == snapshot_->progress.end()) {
      ADD_FAILURE() << "no row of " << wordId.uuidString();
      return snapshot_->progress.emplace_back();
    }
    return *row;
  }

  // The backend keeps times to the millisecond.
  void expectOnBackend(platform::Uuid wordId, platform::Date reviewedAt) const {
    for (const WordProgress& row : platform::json::decode<std::vector<WordProgress>>(
             rest.rowsJSON("word_progress"), platform::json::DateForm::iso8601)) {
      if (row.wordId != wordId) continue;
      ASSERT_TRUE(row.lastReviewedAt) << wordId.uuidString() << " was never written";
      EXPECT_NEAR(row.lastReviewedAt->secondsSinceReferenceDate,
                  reviewedAt.secondsSinceReferenceDate, 0.001);
      return;
    }
    ADD_FAILURE() << "no row of " << wordId.uuidString();
  }

 public:
  // The user signs out, and another user signs in when `another`, while the flush waits on its
  // first request; then the user signs back in.
  void switchWhileTheFlushWaits(bool another) {
    seedBackend();
    auto source = makeSource();
    run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));
    run(source->saveProgress(kWordB, user, sampleUpdate(kAnswered + 7200)));
    run(source->insertReview(reviewWrite(kWordA).review, user));
    const std::string ownToken = "Bearer " + run(client->auth.currentSession())->accessToken;
    if (another) run(client->auth.signInWithMagicLink("other@example.com", std::nullopt));
    HeldTableRequest held(server);
    server.clearRequests();
    std::atomic<bool> done{false};
    platform::spawnOnMain(markingDone(source->flushPending(), done));
    ASSERT_TRUE(platform::testing::runUntil([&] { return held.arrived(); }));
    signOut(*client);
    if (another) {
      EXPECT_NE(run(client->auth.verifyEmailOTP("other@example.com",
                                                auth.codeSentTo("other@example.com").value_or(""))),
                user);
    }
    held.release();
    ASSERT_TRUE(platform::testing::runUntil([&] { return done.load(); }));
    for (const LoopbackRequest& r : server.requests()) {
      if (isTableRequest(r)) {
        EXPECT_EQ(r.header("Authorization"), ownToken) << r.path;
      }
    }
    EXPECT_EQ(run(source->pendingSyncCount()), 2);
    EXPECT_EQ(files.loadReviewQueue().size(), 1u);

    if (another) signOut(*client);
    EXPECT_EQ(signIn(*client, auth, kEmail), user);
    run(source->flushPending());
    expectOnBackend(kWordA, kAnswered);
    expectOnBackend(kWordB, kAnswered + 7200);
    EXPECT_EQ(rest.rowCount("reviews"), 1u);
    EXPECT_EQ(run(source->pendingSyncCount()), 0);
  }
  void signedOutWhileTheFlushWaits() { switchWhileTheFlushWaits(false); }
  void anotherUserSignedInWhileTheFlushWaits() { switchWhileTheFlushWaits(true); }

  // A wrong clock corrected between two saves of one word: the later save is the one queued,
  // shown and sent.
  void aLaterSaveAfterTheClockWentBack() {
    seedBackend();
    files.saveSnapshot(sampleSnapshot());
    auto source = makeSource();
    run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));
    run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered - 86400)));
    const auto queue = files.loadProgressQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].update.lastReviewedAt, kAnswered - 86400);
    EXPECT_EQ(snapshotRow(kWordA).lastReviewedAt, kAnswered - 86400);
    run(source->flushPending());
    expectOnBackend(kWordA, kAnswered - 86400);
  }

  // Another process's save of the word, reviewed later but queued first, stays in the queue,
  // and the snapshot goes on showing it.
  void anOlderSaveOfAnotherProcessAfterANewerOne() {
    files.saveSnapshot(sampleSnapshot());
    auto other = makeSource();
    auto source = makeSource();
    run(other->saveProgress(kWordA, user, sampleUpdate(kAnswered + 60)));
    run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));
    const auto queue = files.loadProgressQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].update.lastReviewedAt, kAnswered + 60);
    EXPECT_EQ(snapshotRow(kWordA).lastReviewedAt, kAnswered + 60);
  }

  // A learner who resets while a sync works and then syncs gets a snapshot.
  void aSyncAskedAfterAClear() {
    seedBackend();
    auto source = makeSource();
    // Long enough for the clear and the sync below to land in the first pass (see above).
    server.failNext(LoopbackFault::delayed(1000ms), 1,
                    [](const LoopbackRequest& r) { return r.path == "/rest/v1/words"; });
    std::atomic<bool> done{false};
    platform::spawnOnMain(markingDone(source->sync(), done));
    ASSERT_TRUE(platform::testing::runUntil(
        [&] { return countOf(server.requests(), "GET", "words") == 1; }));
    run(source->clearLocal());
    run(source->sync());
    ASSERT_TRUE(platform::testing::runUntil([&] { return done.load(); }));
    EXPECT_EQ(countOf(server.requests(), "GET", "words"), 2);
    ASSERT_TRUE(files.loadSnapshot());
    EXPECT_EQ(files.loadSnapshot()->words.size(), 2u);
  }

  // A review of a word deleted on the server can never land: it leaves its queue with a line,
  // while a review that failed otherwise stays.
  void aReviewOfAWordDeletedOnTheServer() {
    seedBackend();
    auto source = makeSource();
    run(source->insertReview(reviewWrite(kWordC).review, user));
    run(source->insertReview(reviewWrite(kWordA).review, user));
    server.failNext(LoopbackFault::errorStatus(503), -1, [](const LoopbackRequest& r) {
      return r.path == "/rest/v1/reviews" && r.body.find(kWordA.lowercaseString()) != r.body.npos;
    });
    platform::DiagnosticCapture capture;
    run(source->flushPending());
    EXPECT_THAT(capture.lines(), ElementsAre(HasSubstr("review of word " + kWordC.uuidString())));
    const auto queue = files.loadReviewQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].review.wordId, kWordA);
  }

  // The flush fails and the refresh after it succeeds: the snapshot shows the save still
  // queued, except over a row the backend holds newer.
  void aSyncWhoseFlushFailsButWhoseReadsSucceed() {
    seedBackend();
    auto source = makeSource();
    run(source->saveProgress(kWordA, user, sampleUpdate(kAnswered)));
    run(source->saveProgress(kWordB, user, sampleUpdate(kAnswered)));  // the row is newer
    server.failNext(LoopbackFault::errorStatus(503), -1, [](const LoopbackRequest& r) {
      return r.path == "/rest/v1/word_progress" && r.queryValue("word_id");
    });
    run(source->sync());
    EXPECT_EQ(run(source->pendingSyncCount()), 2);
    EXPECT_EQ(snapshotRow(kWordA).lastReviewedAt, kAnswered);
    const auto kept = snapshotRow(kWordB).lastReviewedAt;
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->secondsSinceReferenceDate, (kAnswered + 3600).secondsSinceReferenceDate,
                0.001);
  }

 private:
  std::optional<ReviewSnapshot> snapshot_;
};

TEST_P(OfflineBetweenStepsTest, NoAnswerIsLostOrShownWrongly) { (this->*GetParam().body)(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineBetweenStepsTest,
    ::testing::Values(
        BetweenStepsCase{"SignedOutWhileTheFlushWaits",
                         &OfflineBetweenStepsTest::signedOutWhileTheFlushWaits},
        BetweenStepsCase{"AnotherUserSignedInWhileTheFlushWaits",
                         &OfflineBetweenStepsTest::anotherUserSignedInWhileTheFlushWaits},
        BetweenStepsCase{"ALaterSaveAfterTheClockWentBack",
                         &OfflineBetweenStepsTest::aLaterSaveAfterTheClockWentBack},
        BetweenStepsCase{"AnOlderSaveOfAnotherProcessAfterANewerOne",
                         &OfflineBetweenStepsTest::anOlderSaveOfAnotherProcessAfterANewerOne},
        BetweenStepsCase{"ASyncAskedAfterAClear", &OfflineBetweenStepsTest::aSyncAskedAfterAClear},
        BetweenStepsCase{"AReviewOfAWordDeletedOnTheServer",
                         &OfflineBetweenStepsTest::aReviewOfAWordDeletedOnTheServer},
        BetweenStepsCase{"ASyncWhoseFlushFailsButWhoseReadsSucceed",
                         &OfflineBetweenStepsTest::aSyncWhoseFlushFailsButWhoseReadsSucceed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
