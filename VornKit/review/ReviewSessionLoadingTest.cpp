#include "VornKit/review/ReviewSession.h"

#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vorn::testing {
namespace {

using ReviewSessionLoadingTest = ReviewSessionFixture;

UserSettings settingsWithLimit(std::int64_t limit) {
  UserSettings settings;
  settings.dailyNewWordLimit = limit;
  return settings;
}

TEST_F(ReviewSessionLoadingTest, TheLimitComesFromTheArgumentTheSettingsOrTheDefault) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> limit;
    std::optional<UserSettings> settings;
    bool settingsFail;
    std::int64_t expected;
    bool readsSettings;
  };
  const std::vector<Case> cases{
      {"argument", 7, settingsWithLimit(12), false, 7, false},
      {"settings", std::nullopt, settingsWithLimit(12), false, 12, true},
      {"no settings", std::nullopt, std::nullopt, false, 20, true},
      {"settings fail", std::nullopt, settingsWithLimit(12), true, 20, true},
      {"negative argument", -3, std::nullopt, false, 0, false},
      {"negative setting", std::nullopt, settingsWithLimit(-1), false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source = std::make_shared<InMemoryReviewDataSource>();
    session = ReviewSession::create(source, {clock, nullptr});
    addDue(addWord("apple"));
    source->settings = c.settings;
    if (c.settingsFail) source->fail(Call::loadSettings);
    load(c.limit);
    EXPECT_EQ(source->lastLimit(), c.expected);
    std::vector<Call> expectedCalls{Call::dueWords};
    if (c.readsSettings) expectedCalls.insert(expectedCalls.begin(), Call::loadSettings);
    if (c.expected > 0) expectedCalls.push_back(Call::listWords);
    EXPECT_EQ(source->calls(), expectedCalls);
  }
}

TEST_F(ReviewSessionLoadingTest, TheCutOffIsTheComingMidnight) {
  const platform::Date midnight = noon + 12 * 3600;  // 2026-05-10 00:00 in Shanghai
  clock->set(midnight - 30 * 60);                    // 23:30
  const Word late = addWord("late");
  const Word tomorrow = addWord("tomorrow");
  addDue(late, midnight - 60);
  addDue(tomorrow, midnight);
  load();
  EXPECT_EQ(source->lastDueAt(), midnight);
  ASSERT_EQ(session->cards->size(), 1u);
  EXPECT_EQ(session->cards.get()[0].word().id, late.id);
}

TEST_F(ReviewSessionLoadingTest, CardsFollowTheDueRowsAndSkipUnknownWords) {
  const Word b = addWord("b");
  const Word a = addWord("a");
  Word duplicate = a;
  duplicate.text = "a second a";
  source->words.push_back(duplicate);
  addDue(a);
  addDue(Word{});  // a row whose word is not in the list
  addDue(b);
  addDue(a);  // rows are not de-duplicated
  load();
  ASSERT_EQ(session->cards->size(), 3u);
  EXPECT_EQ(session->cards.get()[0].word().text, "a");  // the first of two words with one id
  EXPECT_EQ(session->cards.get()[1].word().text, "b");
  EXPECT_EQ(session->cards.get()[2].word().text, "a");
  EXPECT_EQ(session->cards.get()[1].progress(), source->progress[2]);
  EXPECT_EQ(session->phase.get(), Phase::prompting);
  EXPECT_EQ(session->mode.get(), Mode::review);
}

TEST_F(ReviewSessionLoadingTest, NothingDueKeepsTheFiguresButUnknownWordsResetThem) {
  loadReview({"apple", "pear"});
  answerAndRate("apple", ReviewRating::good);
  answerAndRate("x", ReviewRating::good);
  source->progress.clear();
  load();
  EXPECT_TRUE(session->cards->empty());
  EXPECT_EQ(session->currentIndex.get(), 0);
  EXPECT_EQ(session->phase.get(), Phase::finished);
  EXPECT_EQ(session->sessionAnswered.get(), 2);
  EXPECT_EQ(session->sessionAccuracy(), 0.5);

  addDue(Word{});
  load();
  EXPECT_EQ(session->phase.get(), Phase::finished);
  EXPECT_EQ(session->sessionAnswered.get(), 0);
  EXPECT_FALSE(session->sessionAccuracy());
}

TEST_F(ReviewSessionLoadingTest, ModesComeOnlyFromEnabledSupportedAllowedOnes) {
  const auto unsupported = static_cast<ReviewMode>(7);
  struct Case {
    const char* name;
    std::vector<std::string> examples;
    std::vector<ReviewMode> enabled;
    ReviewMode expected;
  };
  const std::vector<Case> cases{
      {"none enabled", {"She ran home."}, {}, ReviewMode::dictation},
      {"headword in an example",
       {"No match here.", "She ran home."},
       {ReviewMode::fillBlank},
       ReviewMode::fillBlank},
      {"headword in no example",
       {"She walked home.", "Rerun it."},
       {ReviewMode::fillBlank},
       ReviewMode::dictation},
      {"no examples", {}, {ReviewMode::fillBlank}, ReviewMode::dictation},
      {"unsupported skipped",
       {},
       {unsupported, ReviewMode::listen, unsupported},
       ReviewMode::listen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source->words.clear();
    source->progress.clear();
    addDue(addWord("run", c.examples));
    load(100, c.enabled);
    ASSERT_EQ(session->cards->size(), 1u);
    EXPECT_EQ(session->cards.get()[0].reviewMode(), c.expected);
  }
}

TEST_F(ReviewSessionLoadingTest, ARepeatedModeIsDrawnMoreOften) {
  for (int i = 0; i < 600; ++i) {
    addDue(addWord("w" + std::to_string(i)));
  }
  load(1000, {ReviewMode::dictation, ReviewMode::dictation, ReviewMode::listen});
  const auto& queue = session->cards.get();
  const auto dictations = std::count_if(queue.begin(), queue.end(), [](const auto& card) {
    return card.reviewMode() == ReviewMode::dictation;
  });
  EXPECT_NEAR(static_cast<double>(dictations) / 600.0, 2.0 / 3.0, 0.06);
}

TEST_F(ReviewSessionLoadingTest, AFailedLoadKeepsTheQueueAndItsMode) {
  source->userId = user;
  addWord("apple");
  platform::testing::runToCompletion(
      session->loadPractice(5, std::nullopt, {ReviewMode::dictation}));
  const auto practiceCards = session->cards.get();
  session->submit("apple");

  addDue(source->words[0]);
  for (const Call failing : {Call::dueWords, Call::listWords}) {
    source->fail(failing, 1, "gone");
    try {
      load();
      ADD_FAILURE() << "the load should have failed";
    } catch (const VornError& error) {
      EXPECT_EQ(error.errorDescription(), "数据库出错:gone");
    }
    EXPECT_EQ(session->cards.get(), practiceCards);
    EXPECT_EQ(session->phase.get(), Phase::revealed);
    // The practice cards stay practice: rating them must not store their fresh rows.
    EXPECT_EQ(session->mode.get(), Mode::practice);
  }
  platform::testing::runToCompletion(session->rate(ReviewRating::good));
  EXPECT_EQ(source->count(Call::saveProgress), 0);
}

TEST_F(ReviewSessionLoadingTest, TheLoadThatFinishesLastSetsBothQueueAndMode) {
  source->userId = user;
  addDue(addWord("apple"));
  source->hold(Call::dueWords);
  auto review = platform::spawnOnMain(session->load(100, {ReviewMode::dictation}), "load");
  ASSERT_TRUE(
      platform::testing::runUntil([&] { return source->waitingCount(Call::dueWords) == 1; }));
  platform::testing::runToCompletion(
      session->loadPractice(5, std::nullopt, {ReviewMode::dictation}));
  EXPECT_EQ(session->mode.get(), Mode::practice);
  source->release(Call::dueWords);
  ASSERT_TRUE(platform::testing::runUntil([&] { return review.isDone(); }));
  EXPECT_EQ(session->mode.get(), Mode::review);
  EXPECT_EQ(session->cards.get()[0].progress(), source->progress[0]);
}

TEST_F(ReviewSessionLoadingTest, PracticeTakesReadyWordsByRootOrAtRandom) {
  source->userId = user;
  Word spect = addWord("inspect");
  spect.morphemes = {Morpheme{"spect", MorphemeType::root, "看", "spect"}};
  source->words.back() = spect;
  Word prefixOnly = addWord("spectre");
  prefixOnly.morphemes = {Morpheme{"spect", MorphemeType::prefix, "看", "spect"}};
  source->words.back() = prefixOnly;
  Word pending = addWord("respect", {}, WordStatus::pendingAI);
  pending.morphemes = spect.morphemes;
  source->words.back() = pending;
  addWord("apple");

  platform::testing::runToCompletion(
      session->loadPractice(0, std::string("spect"), {ReviewMode::dictation}));
  ASSERT_EQ(session->cards->size(), 1u);  // the limit does not apply to a root
  EXPECT_EQ(session->cards.get()[0].word().id, spect.id);
  EXPECT_EQ(session->mode.get(), Mode::practice);

  platform::testing::runToCompletion(
      session->loadPractice(10, std::nullopt, {ReviewMode::dictation}));
  std::set<std::string> texts;
  for (const auto& card : session->cards.get()) texts.insert(card.word().text);
  EXPECT_EQ(texts, (std::set<std::string>{"inspect", "spectre", "apple"}));

  for (const std::int64_t limit : {0, -2}) {
    platform::testing::runToCompletion(
        session->loadPractice(limit, std::nullopt, {ReviewMode::dictation}));
    EXPECT_TRUE(session->cards->empty());
    EXPECT_EQ(session->phase.get(), Phase::finished);
  }
  EXPECT_EQ(source->calls().size(), 8u);  // each load reads the words, then the user
}

TEST_F(ReviewSessionLoadingTest, PracticeCardsCarryFreshRowsOfTheSignedInUser) {
  source->userId = user;
  addWord("apple");
  clock->set(noon + 5);
  platform::testing::runToCompletion(session->loadPractice(1, std::nullopt, {ReviewMode::listen}));
  ASSERT_EQ(session->cards->size(), 1u);
  const auto& card = session->cards.get()[0];
  const WordProgress& row = card.progress();
  EXPECT_EQ(card.reviewMode(), ReviewMode::listen);
  EXPECT_EQ(row.wordId, card.word().id);
  EXPECT_EQ(row.userId, user);
  EXPECT_EQ(row.easeFactor, 2.5);
  EXPECT_EQ(row.intervalDays, 0);
  EXPECT_EQ(row.repetitions, 0);
  EXPECT_EQ(row.dueAt, noon + 5);
  EXPECT_EQ(row.createdAt, noon + 5);
  EXPECT_EQ(row.updatedAt, noon + 5);
  EXPECT_FALSE(row.lastReviewedAt || row.stability || row.difficulty);
  EXPECT_EQ(row.fsrsState, FSRSCardState::new_);
  EXPECT_EQ(row.totalReviews + row.correctReviews + row.lapses, 0);
}

TEST_F(ReviewSessionLoadingTest, PracticeWithoutAUserFailsAfterReadingTheWords) {
  loadReview({"apple"});
  try {
    platform::testing::runToCompletion(
        session->loadPractice(5, std::nullopt, {ReviewMode::dictation}));
    ADD_FAILURE() << "practice without a user should fail";
  } catch (const VornError& error) {
    EXPECT_EQ(error.kind(), VornError::Case::notAuthenticated);
  }
  const auto calls = source->calls();
  EXPECT_EQ(std::vector<Call>(calls.end() - 2, calls.end()),
            (std::vector<Call>{Call::listWords, Call::currentUserId}));
  EXPECT_EQ(session->mode.get(), Mode::review);
  EXPECT_EQ(session->cards->size(), 1u);
}

TEST_F(ReviewSessionLoadingTest, TheShuffleDrawsFromTheGivenSource) {
  source->userId = user;
  for (int i = 0; i < 8; ++i) addWord("w" + std::to_string(i));
  auto orderWithSeed = [&](std::uint64_t seed) {
    auto generator = std::make_shared<std::mt19937_64>(seed);
    auto seeded = ReviewSession::create(source, {clock, [generator] { return (*generator)(); }});
    platform::testing::runToCompletion(
        seeded->loadPractice(8, std::nullopt, {ReviewMode::dictation}));
    std::vector<std::string> order;
    for (const auto& card : seeded->cards.get()) order.push_back(card.word().text);
    return order;
  };
  EXPECT_EQ(orderWithSeed(7), orderWithSeed(7));
  EXPECT_NE(orderWithSeed(7), orderWithSeed(8));
}

}  // namespace
}  // namespace vorn::testing
