#pragma once

// Tests only: a session over an in-memory data source, with a still clock in a fixed time zone,
// a seeded random source and sleeps that take no real time.

#include "VornKit/review/InMemoryReviewDataSource.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "testing/RunToCompletion.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vorn::testing {

class ReviewSessionFixture : public ::testing::Test {
 protected:
  using Call = InMemoryReviewDataSource::Call;
  using Phase = ReviewSession::Phase;
  using Mode = ReviewSession::Mode;

  ReviewSessionFixture() { platform::MainActor::adoptCurrentThread(); }

  // 2026-05-09 12:00 in Shanghai.
  static constexpr platform::Date noon{799992000};

  Word addWord(std::string text, std::vector<std::string> examples = {},
               WordStatus status = WordStatus::ready) {
    Word word;
    word.id = platform::Uuid::random();
    word.userId = user;
    word.text = text;
    word.rawText = std::move(text);
    for (auto& en : examples) {
      word.exampleSentences.push_back(Example{std::move(en), "例句", std::nullopt});
    }
    word.status = status;
    source->words.push_back(word);
    return word;
  }

  WordProgress addDue(const Word& word, platform::Date dueAt = noon - 3600) {
    WordProgress row;
    row.wordId = word.id;
    row.userId = user;
    row.easeFactor = 2.5;
    row.dueAt = dueAt;
    row.createdAt = noon - 86400 * 10;
    row.updatedAt = row.createdAt;
    source->progress.push_back(row);
    return row;
  }

  // A review queue of one card per word, each asked by dictation.
  void loadReview(std::vector<std::string> texts) {
    for (auto& text : texts) {
      addDue(addWord(std::move(text)));
    }
    load();
  }

  void load(std::optional<std::int64_t> limit = 100,
            std::vector<ReviewMode> modes = {ReviewMode::dictation}) {
    platform::testing::runToCompletion(session->load(limit, std::move(modes)));
  }

  void answerAndRate(const std::string& input, ReviewRating rating) {
    session->submit(input);
    platform::testing::runToCompletion(session->rate(rating));
  }

  platform::TaskHandle spawnRate(ReviewRating rating) {
    return platform::spawnOnMain(session->rate(rating), "rate");
  }

  // Lets the follow-up tasks on the main actor and the background review inserts finish.
  void settle(std::size_t inserts) {
    platform::testing::runUntilIdle();
    ASSERT_TRUE(platform::testing::runUntil([&] { return source->inserted().size() >= inserts; }));
  }

  std::shared_ptr<platform::testing::VirtualSleeper> useManualSleeps() {
    auto manual = std::make_shared<platform::testing::VirtualSleeper>(
        platform::testing::VirtualSleeper::Mode::manual);
    manualSleeps_ = std::make_unique<platform::testing::ScopedSleeper>(manual);
    return manual;
  }

  platform::Uuid user = platform::Uuid::random();
  std::shared_ptr<InMemoryReviewDataSource> source = std::make_shared<InMemoryReviewDataSource>();
  std::shared_ptr<platform::SettableClock> clock = std::make_shared<platform::SettableClock>(noon);
  std::shared_ptr<platform::testing::VirtualSleeper> sleeper =
      std::make_shared<platform::testing::VirtualSleeper>();
  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  std::mt19937_64 engine{42};
  std::shared_ptr<ReviewSession> session =
      ReviewSession::create(source, {clock, [this] { return engine(); }});

 private:
  platform::testing::ScopedSleeper instantSleeps_{sleeper};
  std::unique_ptr<platform::testing::ScopedSleeper> manualSleeps_;
};

}  // namespace vorn::testing
