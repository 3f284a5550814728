#include "VornKit/review/ReviewSession.h"

#include "VornKit/model/RecordFields.h"
#include "VornKit/model/VornError.h"
#include "VornKit/review/AnswerGrading.h"
#include "VornKit/review/ReviewScheduler.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>
#include <tuple>

namespace vorn {
namespace {

RandomSource systemRandomSource() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return (*engine)(); };
}

}  // namespace

std::shared_ptr<ReviewSession> ReviewSession::create(std::shared_ptr<ReviewDataSource> dataSource) {
  return create(std::move(dataSource), {});
}

std::shared_ptr<ReviewSession> ReviewSession::create(std::shared_ptr<ReviewDataSource> dataSource,
                                                     ReviewSessionEnvironment environment) {
  if (!dataSource) {
    throw std::invalid_argument("ReviewSession needs a data source");
  }
  // The constructor is private so that every session is owned by a shared pointer: its tasks
  // keep it alive or hold it weakly through that pointer.
  return std::shared_ptr<ReviewSession>(
      new ReviewSession(std::move(dataSource), std::move(environment)));
}

ReviewSession::ReviewSession(std::shared_ptr<ReviewDataSource> dataSource,
                             ReviewSessionEnvironment environment)
    : dataSource_(std::move(dataSource)),
      clock_(environment.clock ? std::move(environment.clock)
                               : platform::SystemClock::sharedPointer()),
      random_(environment.random ? std::move(environment.random) : systemRandomSource()) {}

platform::Date ReviewSession::now() const { return clock_->now(); }

std::optional<ReviewSession::Card> ReviewSession::currentCard() const {
  const auto& queue = cards.get();
  const std::int64_t index = currentIndex.get();
  if (index < 0 || index >= static_cast<std::int64_t>(queue.size())) {
    return std::nullopt;
  }
  return queue[static_cast<std::size_t>(index)];
}

std::string ReviewSession::progressText() const {
  const auto total = static_cast<std::int64_t>(cards->size());
  const std::int64_t index = currentIndex.get();
  const std::int64_t shown = index >= total ? total : std::min(index + 1, total);
  return std::to_string(shown) + " / " + std::to_string(total);
}

std::optional<double> ReviewSession::sessionAccuracy() const {
  if (sessionAnswered.get() == 0) {
    return std::nullopt;
  }
  return static_cast<double>(sessionCorrect.get()) / static_cast<double>(sessionAnswered.get());
}

ReviewRating ReviewSession::autoRating() const {
  const auto& match = lastMatch.get();
  if (!match) {
    return ReviewRating::again;
  }
  switch (match->kind()) {
    case WordMatch::Kind::correct: return ReviewRating::good;
    case WordMatch::Kind::nearMiss: return ReviewRating::hard;
    case WordMatch::Kind::wrong: return ReviewRating::again;
  }
  return ReviewRating::again;
}

std::optional<std::int64_t> ReviewSession::nextIntervalDays(ReviewRating rating) const {
  const auto card = currentCard();
  if (!card) {
    return std::nullopt;
  }
  return ReviewScheduler::previewIntervalDays(card->progress(), rating, now(),
                                              ReviewScheduler::engine.load());
}

std::optional<std::int64_t> ReviewSession::autoNextIntervalDays() const {
  return nextIntervalDays(autoRating());
}

void ReviewSession::submit(std::string input) {
  platform::assertOnMainActor("ReviewSession::submit");
  const auto card = currentCard();
  if (!card || phase.get() != Phase::prompting) {
    return;
  }
  auto match = evaluateDictation(input, card->word().text, 1);
  lastInput.value_.set(std::move(input));
  lastMatch.value_.set(match);
  sessionAnswered.value_.modify([](std::int64_t& count) { ++count; });
  if (match == WordMatch::correct()) {
    sessionCorrect.value_.modify([](std::int64_t& count) { ++count; });
  }
  phase.value_.set(Phase::revealed);
}

void ReviewSession::advance() {
  currentIndex.value_.modify([](std::int64_t& index) {
    // Skipping in the finished phase may go on for ever; the index stops at its maximum.
    if (index < std::numeric_limits<std::int64_t>::max()) {
      ++index;
    }
  });
  lastInput.value_.set({});
  lastMatch.value_.set(std::nullopt);
  const bool pastEnd = currentIndex.get() >= static_cast<std::int64_t>(cards->size());
  phase.value_.set(pastEnd ? Phase::finished : Phase::prompting);
}

void ReviewSession::skip() {
  platform::assertOnMainActor("ReviewSession::skip");
  advance();
}

namespace {

// The review record of one rating, sent from a task of its own off the main actor. It holds
// the data source and the values, not the session, so it finishes even when the session is
// released meanwhile; it is never awaited, and a failure costs only the printed line.
platform::Task<void> insertReviewInBackground(std::shared_ptr<ReviewDataSource> dataSource,
                                              ReviewInsert review, platform::Uuid userId) {
  std::exception_ptr failure;
  try {
    co_await dataSource->insertReview(std::move(review), userId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    platform::diagnostic("ReviewSession review insert failed (non-critical): " +
                         describeError(failure));
  }
}

}  // namespace

platform::Task<void> ReviewSession::rate(ReviewRating rating) {
  return holding(shared_from_this(), rateBody(rating));
}

// g++ 12 takes the release of this coroutine's frame (Asio's own operator delete) for a mismatch
// with its allocation; both are Asio's own and match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
platform::Task<void> ReviewSession::rateBody(ReviewRating rating) {
  platform::assertOnMainActor("ReviewSession::rate");
  auto self = shared_from_this();  // a suspended rating keeps its session alive
  const auto card = currentCard();
  if (!card || phase.get() != Phase::revealed) {
    co_return;
  }
  // Everything up to the first co_await happens at once, so the screen shows the next card while
  // the save is still running.
  const Mode ratedMode = queueMode_;
  const bool wasCorrect = lastMatch.get() == WordMatch::correct();
  const std::string typed = lastInput.get();
  const platform::Date ratedAt = now();

  const auto output =
      ReviewScheduler::next(card->progress(), rating, ratedAt, ReviewScheduler::engine.load());
  WordProgress updated = card->progress().applying(output, ratedAt, wasCorrect);

  if (rating == ReviewRating::again) {
    auto& repeats = lapseRepeats_[card->word().id];
    if (repeats < 2) {
      ++repeats;
      cards.value_.modify([&](std::vector<Card>& queue) {
        queue.push_back(Card(card->word(), updated, card->reviewMode()));
      });
    }
  }
  advance();

  if (ratedMode == Mode::practice) {
    co_return;
  }
  const platform::Uuid userId = card->progress().userId;
  PendingProgress item{card->word().id, userId, updated.asUpdate(), ++ratingCount_};
  newestRating_[keyOf(item)] = item.rating;
  ReviewInsert review{card->word().id, card->reviewMode(), typed, wasCorrect, rating, std::nullopt};
  platform::spawnDetached(insertReviewInBackground(dataSource_, std::move(review), userId),
                          "ReviewSession review insert");

  co_await saveProgressWithRetries(std::move(item));

  platform::spawnOnMain(postRateFlush(weak_from_this()), "ReviewSession flush");
}
#pragma GCC diagnostic pop

}  // namespace vorn

std::size_t std::hash<vorn::ReviewSession::Card>::operator()(
    const vorn::ReviewSession::Card& card) const noexcept {
  const vorn::ReviewMode mode = card.reviewMode();
  return vorn::record::hashFields(std::tie(card.word(), card.progress(), mode));
}
