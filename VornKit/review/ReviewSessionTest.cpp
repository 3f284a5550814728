#include "VornKit/review/ReviewSession.h"

#include "VornKit/review/ReviewScheduler.h"
#include "VornKit/review/ReviewSessionFixture.h"
#include "platform/foundation/Diagnostics.h"

#include <gtest/gtest.h>

namespace vorn::testing {
namespace {

using ReviewSessionTest = ReviewSessionFixture;

TEST_F(ReviewSessionTest, ANewSessionAsksNothingUntilLoaded) {
  EXPECT_FALSE(session->currentCard());
  EXPECT_EQ(session->progressText(), "0 / 0");
  EXPECT_FALSE(session->sessionAccuracy());
  EXPECT_EQ(session->autoRating(), ReviewRating::again);
  EXPECT_FALSE(session->nextIntervalDays(ReviewRating::good));
  session->submit("apple");
  platform::testing::runToCompletion(session->rate(ReviewRating::good));
  EXPECT_EQ(session->phase.get(), Phase::prompting);
  EXPECT_EQ(session->sessionAnswered.get(), 0);
  EXPECT_TRUE(source->calls().empty());
}

TEST_F(ReviewSessionTest, SubmitKeepsTheTypedTextAndGradesIt) {
  loadReview({"apple", "banana"});
  session->submit(" Apple ");
  EXPECT_EQ(session->lastInput.get(), " Apple ");
  EXPECT_EQ(session->lastMatch.get(), WordMatch::correct());
  EXPECT_EQ(session->phase.get(), Phase::revealed);
  EXPECT_EQ(session->autoRating(), ReviewRating::good);
  EXPECT_EQ(session->sessionAccuracy(), 1.0);

  // Submitting again while revealed changes nothing.
  session->submit("pear");
  EXPECT_EQ(session->lastInput.get(), " Apple ");
  EXPECT_EQ(session->sessionAnswered.get(), 1);

  platform::testing::runToCompletion(session->rate(ReviewRating::good));
  session->submit("banane");  // one letter off a six-letter word
  EXPECT_EQ(session->lastMatch.get(), WordMatch::nearMiss(1));
  EXPECT_EQ(session->autoRating(), ReviewRating::hard);
  EXPECT_EQ(session->sessionAnswered.get(), 2);
  EXPECT_EQ(session->sessionCorrect.get(), 1);
  EXPECT_EQ(session->sessionAccuracy(), 0.5);
}

TEST_F(ReviewSessionTest, RateActsOnlyOnARevealedCardAndOnlyOnce) {
  loadReview({"apple", "banana"});
  platform::testing::runToCompletion(session->rate(ReviewRating::good));  // still prompting
  EXPECT_EQ(session->currentIndex.get(), 0);

  session->submit("apple");
  auto first = spawnRate(ReviewRating::good);
  auto second = spawnRate(ReviewRating::good);  // arrives after the first has advanced
  platform::testing::runUntilIdle();
  EXPECT_TRUE(first.isDone() && second.isDone());
  EXPECT_EQ(session->currentIndex.get(), 1);
  EXPECT_EQ(source->count(Call::saveProgress), 1);
}

TEST_F(ReviewSessionTest, AgainPutsAWordBackAtMostTwice) {
  loadReview({"apple"});
  answerAndRate("x", ReviewRating::again);
  EXPECT_EQ(session->phase.get(), Phase::prompting);  // the last card continues with its copy
  EXPECT_EQ(session->progressText(), "2 / 2");
  answerAndRate("x", ReviewRating::again);
  EXPECT_EQ(session->progressText(), "3 / 3");
  answerAndRate("x", ReviewRating::again);
  EXPECT_EQ(session->cards->size(), 3u);
  EXPECT_EQ(session->phase.get(), Phase::finished);
  EXPECT_EQ(session->progressText(), "3 / 3");

  // The rated card keeps its row; each copy carries the row after the rating before it.
  const auto& queue = session->cards.get();
  EXPECT_EQ(queue[0].progress().totalReviews, 0);
  EXPECT_EQ(queue[1].progress().totalReviews, 1);
  EXPECT_EQ(queue[2].progress().totalReviews, 2);
  EXPECT_EQ(queue[2].progress().lastReviewedAt, noon);
}

TEST_F(ReviewSessionTest, TheNextCardShowsBeforeTheSaveHasFinished) {
  loadReview({"apple", "banana"});
  source->hold(Call::saveProgress);
  session->submit("apple");
  auto rating = spawnRate(ReviewRating::good);
  ASSERT_TRUE(
      platform::testing::runUntil([&] { return source->waitingCount(Call::saveProgress) == 1; }));
  EXPECT_EQ(session->currentIndex.get(), 1);
  EXPECT_EQ(session->phase.get(), Phase::prompting);
  EXPECT_EQ(session->currentCard()->word().text, "banana");
  EXPECT_FALSE(rating.isDone());
  source->release(Call::saveProgress);
  ASSERT_TRUE(platform::testing::runUntil([&] { return rating.isDone(); }));
}

TEST_F(ReviewSessionTest, AReviewRatingSavesTheNewRowAndRecordsTheAnswer) {
  const Word apple = addWord("apple");
  addDue(apple);
  load();
  answerAndRate("", ReviewRating::again);
  settle(1);

  ASSERT_EQ(source->saved().size(), 1u);
  const auto saved = source->saved()[0];
  EXPECT_EQ(saved.wordId, apple.id);
  EXPECT_EQ(saved.userId, user);
  EXPECT_EQ(saved.update.lastReviewedAt, noon);
  EXPECT_EQ(saved.update.totalReviews, 1);

  ASSERT_EQ(source->inserted().size(), 1u);
  const auto inserted = source->inserted()[0];
  EXPECT_EQ(inserted.userId, user);
  EXPECT_EQ(inserted.review.wordId, apple.id);
  EXPECT_EQ(inserted.review.mode, ReviewMode::dictation);
  EXPECT_EQ(inserted.review.input, std::optional<std::string>(""));  // present even when empty
  EXPECT_FALSE(inserted.review.correct);
  EXPECT_EQ(inserted.review.rating, ReviewRating::again);
  EXPECT_FALSE(inserted.review.responseTimeMs);

  EXPECT_EQ(source->mainActorCalls(),
            (std::vector<Call>{Call::dueWords, Call::listWords, Call::saveProgress,
                               Call::flushPending, Call::pendingSyncCount}));
}

TEST_F(ReviewSessionTest, AFailedReviewInsertIsPrintedAndChangesNothingElse) {
  loadReview({"apple"});
  source->fail(Call::insertReview, InMemoryReviewDataSource::always, "timeout");
  platform::DiagnosticCapture capture;
  answerAndRate("apple", ReviewRating::good);
  platform::testing::runUntilIdle();
  ASSERT_TRUE(platform::testing::runUntil([&] { return !capture.lines().empty(); }));
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{
                "ReviewSession review insert failed (non-critical): 数据库出错:timeout"});
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(session->unsavedCount.get(), 0);
  EXPECT_EQ(session->phase.get(), Phase::finished);
}

TEST_F(ReviewSessionTest, PracticeRatingsTouchNoDataButStillRequeue) {
  source->userId = user;
  addWord("apple");
  platform::testing::runToCompletion(
      session->loadPractice(5, std::nullopt, {ReviewMode::dictation}));
  const auto callsAfterLoad = source->calls().size();
  answerAndRate("x", ReviewRating::again);
  platform::testing::runUntilIdle();
  EXPECT_EQ(source->calls().size(), callsAfterLoad);
  EXPECT_EQ(session->cards->size(), 2u);
  EXPECT_EQ(session->currentIndex.get(), 1);
}

TEST_F(ReviewSessionTest, SkipMovesOnFromAnyPhaseWithoutSaving) {
  loadReview({"a1", "a2", "a3", "a4", "a5"});
  session->submit("wrong");
  session->skip();
  EXPECT_EQ(session->sessionAnswered.get(), 1);
  EXPECT_FALSE(session->lastMatch.get());
  EXPECT_EQ(session->lastInput.get(), "");
  EXPECT_EQ(session->phase.get(), Phase::prompting);
  for (int i = 0; i < 4; ++i) session->skip();
  EXPECT_EQ(session->phase.get(), Phase::finished);
  for (int i = 0; i < 3; ++i) session->skip();
  EXPECT_EQ(session->currentIndex.get(), 8);
  EXPECT_EQ(session->progressText(), "5 / 5");
  EXPECT_FALSE(session->currentCard());
  platform::testing::runUntilIdle();
  EXPECT_EQ(source->count(Call::saveProgress), 0);
  EXPECT_TRUE(source->inserted().empty());
}

TEST_F(ReviewSessionTest, NextIntervalFollowsTheEngineSwitch) {
  loadReview({"apple"});
  const auto previous = ReviewScheduler::engine.load();
  ReviewScheduler::engine = ReviewScheduler::Engine::sm2;
  EXPECT_EQ(session->nextIntervalDays(ReviewRating::good), 1);  // SM-2's first good interval
  ReviewScheduler::engine = ReviewScheduler::Engine::fsrs;
  EXPECT_EQ(session->nextIntervalDays(ReviewRating::good), 3);  // FSRS's initial stability of good
  EXPECT_EQ(session->autoNextIntervalDays(), session->nextIntervalDays(ReviewRating::again));
  ReviewScheduler::engine = previous;
}

TEST_F(ReviewSessionTest, AStartedOperationKeepsItsSessionAliveUntilItEnds) {
  source->userId = user;
  loadReview({"apple", "pear"});
  session->submit("apple");
  std::weak_ptr<ReviewSession> weak = session;
  // Each operation is created while the screen holds the session, which lets go before it runs.
  auto rating = session->rate(ReviewRating::good);
  auto retry = session->retryUnsaved();
  auto reload = session->load(100, {ReviewMode::dictation});
  auto practice = session->loadPractice(1, std::nullopt, {ReviewMode::dictation});
  session.reset();
  EXPECT_FALSE(weak.expired());
  platform::testing::runToCompletion(std::move(rating));
  platform::testing::runToCompletion(std::move(retry));
  platform::testing::runToCompletion(std::move(reload));
  platform::testing::runToCompletion(std::move(practice));
  settle(1);
  EXPECT_EQ(source->saved().size(), 1u);
  EXPECT_EQ(source->count(Call::currentUserId), 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ReviewSessionTest, PropertiesNotifyOnRealChangesOnly) {
  loadReview({"apple", "banana"});
  int phaseChanges = 0;
  int indexChanges = 0;
  auto phaseSubscription = session->phase.subscribe([&](const Phase&) { ++phaseChanges; });
  auto indexSubscription =
      session->currentIndex.subscribe([&](const std::int64_t&) { ++indexChanges; });
  session->submit("apple");
  session->skip();  // revealed -> prompting
  session->skip();  // prompting -> finished
  session->skip();  // stays finished; the index still moves
  EXPECT_EQ(phaseChanges, 3);
  EXPECT_EQ(indexChanges, 3);
}

}  // namespace
}  // namespace vorn::testing
