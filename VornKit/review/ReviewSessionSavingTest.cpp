#include "VornKit/review/ReviewSession.h"

#include "VornKit/review/ReviewSessionFixture.h"
#include "platform/foundation/Diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace vorn::testing {
namespace {

using namespace std::chrono_literals;
using ReviewSessionSavingTest = ReviewSessionFixture;

const std::string failedSaveLine =
    "ReviewSession progress save failed after retries: 数据库出错:offline";

TEST_F(ReviewSessionSavingTest, ASaveThatSucceedsOnItsThirdAttemptPausesTwiceAndKeepsNothing) {
  loadReview({"apple"});
  source->fail(Call::saveProgress, 2);
  platform::DiagnosticCapture capture;
  answerAndRate("apple", ReviewRating::good);
  EXPECT_EQ(source->count(Call::saveProgress), 3);
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(sleeper->completedSleeps(), (std::vector<std::chrono::nanoseconds>{400ms, 400ms}));
  settle(1);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(session->unsavedCount.get(), 0);
  platform::testing::runToCompletion(session->retryUnsaved());
  EXPECT_EQ(source->count(Call::saveProgress), 3);
}

TEST_F(ReviewSessionSavingTest, ASaveThatAlwaysFailsIsPrintedOnceAndKept) {
  loadReview({"apple"});
  source->queuedWrites = 0;
  source->fail(Call::saveProgress);
  platform::DiagnosticCapture capture;
  answerAndRate("apple", ReviewRating::good);
  EXPECT_EQ(session->unsavedCount.get(), 1);  // already when the rating returns
  EXPECT_EQ(capture.lines(), std::vector<std::string>{failedSaveLine});
  settle(1);
  EXPECT_EQ(source->mainActorCalls(),
            (std::vector<Call>{Call::dueWords, Call::listWords, Call::saveProgress,
                               Call::saveProgress, Call::saveProgress, Call::pendingSyncCount,
                               Call::flushPending, Call::pendingSyncCount}));
  EXPECT_EQ(session->unsavedCount.get(), 1);
}

TEST_F(ReviewSessionSavingTest, ACancelledRatingStillMakesThreeAttemptsWithoutPauses) {
  loadReview({"apple"});
  source->fail(Call::saveProgress);
  session->submit("apple");
  platform::DiagnosticCapture capture;
  auto rating = spawnRate(ReviewRating::good);
  rating.cancel();
  ASSERT_TRUE(platform::testing::runUntil([&] { return rating.isDone(); }));
  EXPECT_EQ(source->count(Call::saveProgress), 3);
  EXPECT_TRUE(sleeper->completedSleeps().empty());
  EXPECT_EQ(sleeper->now(), 0ns);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{failedSaveLine});
  EXPECT_EQ(session->unsavedCount.get(), 1);
}

TEST_F(ReviewSessionSavingTest, RetryUnsavedWithNothingKeptStillFlushesAndRecounts) {
  source->queuedWrites = 2;
  int notifications = 0;
  auto subscription =
      session->unsavedCount.subscribe([&](const std::int64_t&) { ++notifications; });
  platform::testing::runToCompletion(session->retryUnsaved());
  EXPECT_EQ(source->calls(), (std::vector<Call>{Call::flushPending, Call::pendingSyncCount}));
  EXPECT_EQ(session->unsavedCount.get(), 2);
  platform::testing::runToCompletion(session->retryUnsaved());
  EXPECT_EQ(notifications, 1);  // the same sum again notifies nobody
}

TEST_F(ReviewSessionSavingTest, RetryUnsavedSavesKeptUpdatesInOrderAndKeepsThoseThatFailAgain) {
  const Word a = addWord("a");
  const Word b = addWord("b");
  const Word c = addWord("c");
  for (const Word& word : {a, b, c}) addDue(word);
  load();
  source->fail(Call::saveProgress);
  for (const char* text : {"a", "b", "c"}) answerAndRate(text, ReviewRating::good);
  platform::testing::runUntilIdle();
  EXPECT_EQ(session->unsavedCount.get(), 3);

  source->fail(Call::saveProgress, 0);
  source->failingWords = {b.id, c.id};
  const auto attemptsBefore = source->saveAttempts().size();
  platform::DiagnosticCapture capture;
  platform::testing::runToCompletion(session->retryUnsaved());
  const auto attempts = source->saveAttempts();
  EXPECT_EQ(std::vector<platform::Uuid>(attempts.begin() + static_cast<long>(attemptsBefore),
                                        attempts.end()),
            (std::vector<platform::Uuid>{a.id, b.id, b.id, b.id, c.id, c.id, c.id}));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{failedSaveLine, failedSaveLine}));
  EXPECT_EQ(session->unsavedCount.get(), 2);

  source->failingWords.clear();
  platform::testing::runToCompletion(session->retryUnsaved());
  const auto saved = source->saved();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[1].wordId, b.id);  // still in the order they were kept
  EXPECT_EQ(saved[2].wordId, c.id);
  EXPECT_EQ(session->unsavedCount.get(), 0);
}

TEST_F(ReviewSessionSavingTest, OverlappingRetriesNeverRetryTheSameSaveTwice) {
  auto manual = useManualSleeps();
  loadReview({"apple"});
  source->fail(Call::saveProgress, 3);
  session->submit("apple");
  auto rating = spawnRate(ReviewRating::good);
  for (int pause = 0; pause < 2; ++pause) {
    ASSERT_TRUE(platform::testing::runUntil([&] { return manual->pendingCount() == 1; }));
    manual->advance(400ms);
  }
  ASSERT_TRUE(platform::testing::runUntil([&] { return rating.isDone(); }));
  ASSERT_EQ(session->unsavedCount.get(), 1);

  source->fail(Call::saveProgress, 1);
  auto first = platform::spawnOnMain(session->retryUnsaved(), "retry");
  ASSERT_TRUE(platform::testing::runUntil(
      [&] { return manual->pendingCount() == 1; }));            // its first attempt failed
  platform::testing::runToCompletion(session->retryUnsaved());  // finds the list already emptied
  EXPECT_EQ(source->count(Call::saveProgress), 4);
  manual->advance(400ms);
  ASSERT_TRUE(platform::testing::runUntil([&] { return first.isDone(); }));
  EXPECT_EQ(source->count(Call::saveProgress), 5);
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(session->unsavedCount.get(), 0);
}

TEST_F(ReviewSessionSavingTest, AKeptUpdateSurvivesANewLoad) {
  loadReview({"apple"});
  source->fail(Call::saveProgress);
  answerAndRate("apple", ReviewRating::good);
  platform::testing::runUntilIdle();
  load();
  EXPECT_EQ(session->unsavedCount.get(), 1);
  source->fail(Call::saveProgress, 0);
  platform::testing::runToCompletion(session->retryUnsaved());
  ASSERT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->saved()[0].update.totalReviews, 1);
  EXPECT_EQ(session->unsavedCount.get(), 0);
}

TEST_F(ReviewSessionSavingTest, AKeptUpdateIsDroppedOnceALaterRatingOfItsWordIsStored) {
  loadReview({"apple"});
  source->fail(Call::saveProgress, 3);
  answerAndRate("x", ReviewRating::again);  // kept: the state after one lapse
  EXPECT_EQ(session->unsavedCount.get(), 1);
  clock->advance(60);
  answerAndRate("apple", ReviewRating::good);  // the re-queued copy, stored
  platform::testing::runUntilIdle();
  EXPECT_EQ(session->unsavedCount.get(), 0);
  platform::testing::runToCompletion(session->retryUnsaved());
  ASSERT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->saved()[0].update.lastReviewedAt, noon + 60);
  EXPECT_EQ(source->count(Call::saveProgress), 4);
}

TEST_F(ReviewSessionSavingTest, AWordKeepsOnlyItsNewestFailedSave) {
  loadReview({"apple"});
  source->fail(Call::saveProgress);
  answerAndRate("x", ReviewRating::again);
  clock->advance(60);
  answerAndRate("apple", ReviewRating::good);  // the re-queued copy, kept as well
  platform::testing::runUntilIdle();
  EXPECT_EQ(session->unsavedCount.get(), 1);
  source->fail(Call::saveProgress, 0);
  platform::testing::runToCompletion(session->retryUnsaved());
  ASSERT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->saved()[0].update.lastReviewedAt, noon + 60);
}

// Two saves of one word under way at once, the older one's call answered last: the newer rating
// (made a minute later) is what stays stored, and nothing is left to retry.
TEST_F(ReviewSessionSavingTest, TheNewestRatingOfAWordStaysStoredWhateverOrderItsSavesReturnIn) {
  struct Case {
    const char* name;
    // Rates apple, then a minute later rates it again while the first save is under way. The
    // save calls held are answered afterwards, in the order they came: an older save sent after
    // the newer one would land last.
    std::function<void()> race;
  };
  std::shared_ptr<platform::testing::VirtualSleeper> manual;
  platform::TaskHandle first, second, retry;
  // Rates the current card, its save's call held.
  auto rateHeld = [&](const char* typed, ReviewRating rating) {
    source->hold(Call::saveProgress, 1);
    session->submit(typed);
    first = spawnRate(rating);
    ASSERT_TRUE(
        platform::testing::runUntil([&] { return source->waitingCount(Call::saveProgress) == 1; }));
  };
  // A minute on, rates the current card with the next `held` save calls held.
  auto rateLater = [&](const char* typed, ReviewRating rating, int held) {
    clock->advance(60);
    source->hold(Call::saveProgress, held);
    session->submit(typed);
    second = spawnRate(rating);
    platform::testing::runFor(20ms);  // as far as it goes meanwhile
  };
  const Case cases[] = {
      {"the re-queued copy answered while the first save is held",
       [&] {
         rateHeld("x", ReviewRating::again);
         rateLater("apple", ReviewRating::good, 0);
       }},
      {"a reload, then the reloaded card, while the first save is held",
       [&] {
         rateHeld("apple", ReviewRating::good);
         load();
         rateLater("apple", ReviewRating::hard, 0);
       }},
      {"a retry of the kept first save while the copy's save is held",
       [&] {
         source->fail(Call::saveProgress, 3);
         answerAndRate("x", ReviewRating::again);
         rateLater("apple", ReviewRating::good, 2);
         retry = platform::spawnOnMain(session->retryUnsaved(), "retry");
         platform::testing::runFor(20ms);  // as far as it goes meanwhile
       }},
      // Last: its pauses are manual from here on.
      {"the first save's next attempt while the copy's save is held",
       [&] {
         manual = useManualSleeps();
         source->fail(Call::saveProgress, 1);
         session->submit("x");
         first = spawnRate(ReviewRating::again);
         ASSERT_TRUE(platform::testing::runUntil([&] { return manual->pendingCount() == 1; }));
         rateLater("apple", ReviewRating::good, 2);
         manual->advance(400ms);
         platform::testing::runFor(20ms);  // as far as it goes meanwhile
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source = std::make_shared<InMemoryReviewDataSource>();
    session = ReviewSession::create(source, {clock, [this] { return engine(); }});
    clock->set(noon);
    first = second = retry = {};
    loadReview({"apple"});
    const Word apple = source->words.front();

    c.race();
    source->release(Call::saveProgress);
    ASSERT_TRUE(platform::testing::runUntil([&] {
      return (!first || first.isDone()) && second.isDone() && (!retry || retry.isDone());
    }));
    platform::testing::runUntilIdle();
    ASSERT_TRUE(source->storedUpdate(apple.id));
    EXPECT_EQ(source->storedUpdate(apple.id)->lastReviewedAt, noon + 60);
    EXPECT_EQ(session->unsavedCount.get(), 0);
    const auto calls = source->count(Call::saveProgress);
    platform::testing::runToCompletion(session->retryUnsaved());
    EXPECT_EQ(source->count(Call::saveProgress), calls);
  }
}

TEST_F(ReviewSessionSavingTest, TheFollowUpFlushIsSkippedOnceTheSessionIsGone) {
  loadReview({"apple"});
  source->hold(Call::saveProgress);
  session->submit("apple");
  auto rating = spawnRate(ReviewRating::good);
  ASSERT_TRUE(
      platform::testing::runUntil([&] { return source->waitingCount(Call::saveProgress) == 1; }));
  std::weak_ptr<ReviewSession> weak = session;
  session.reset();  // the screen lets go; the running rating still holds the session
  EXPECT_FALSE(weak.expired());
  source->release(Call::saveProgress);
  ASSERT_TRUE(platform::testing::runUntil([&] { return rating.isDone(); }));
  settle(1);  // the review insert still completes
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->count(Call::flushPending), 0);
  EXPECT_EQ(source->count(Call::pendingSyncCount), 0);
}

TEST_F(ReviewSessionSavingTest, ASecondRatingRunsWhileTheFirstSaveIsStillRetrying) {
  auto manual = useManualSleeps();
  const Word a = addWord("a");
  const Word b = addWord("b");
  addDue(a);
  addDue(b);
  load();
  source->failingWords = {a.id};

  session->submit("a");
  auto first = spawnRate(ReviewRating::good);
  ASSERT_TRUE(platform::testing::runUntil([&] { return manual->pendingCount() == 1; }));
  session->submit("b");
  auto second = spawnRate(ReviewRating::good);
  ASSERT_TRUE(platform::testing::runUntil([&] { return second.isDone(); }));
  EXPECT_FALSE(first.isDone());
  EXPECT_EQ(session->phase.get(), Phase::finished);

  for (int pause = 0; pause < 2; ++pause) {
    manual->advance(400ms);
    platform::testing::runUntil([&] { return first.isDone() || manual->pendingCount() == 1; });
  }
  ASSERT_TRUE(platform::testing::runUntil([&] { return first.isDone(); }));
  EXPECT_EQ(source->saveAttempts(), (std::vector<platform::Uuid>{a.id, b.id, a.id, a.id}));
  settle(2);
  EXPECT_EQ(session->unsavedCount.get(), 1);
  ASSERT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->saved()[0].wordId, b.id);
}

TEST_F(ReviewSessionSavingTest, ASaveThatFailsAfterALoadIsStillKept) {
  auto manual = useManualSleeps();
  loadReview({"apple"});
  source->fail(Call::saveProgress, 3);
  session->submit("apple");
  auto rating = spawnRate(ReviewRating::good);
  ASSERT_TRUE(platform::testing::runUntil([&] { return manual->pendingCount() == 1; }));

  addDue(addWord("pear"));
  load();  // runs while the save pauses
  EXPECT_EQ(session->cards->size(), 2u);
  EXPECT_EQ(session->sessionAnswered.get(), 0);
  EXPECT_EQ(session->unsavedCount.get(), 0);

  manual->advance(400ms);
  ASSERT_TRUE(platform::testing::runUntil([&] { return manual->pendingCount() == 1; }));
  manual->advance(400ms);
  ASSERT_TRUE(platform::testing::runUntil([&] { return rating.isDone(); }));
  EXPECT_EQ(session->unsavedCount.get(), 1);
  platform::testing::runToCompletion(session->retryUnsaved());
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(session->unsavedCount.get(), 0);
}

}  // namespace
}  // namespace vorn::testing
