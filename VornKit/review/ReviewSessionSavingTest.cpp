#include "VornKit/review/ReviewSession.h"

#include "VornKit/review/ReviewSessionFixture.h"
#include "platform/foundation/Diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>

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
