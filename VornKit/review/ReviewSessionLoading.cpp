// Filling a session's queue: the due review cards, the practice cards, and each card's review mode.

#include "VornKit/model/DueWindow.h"
#include "VornKit/model/HeadwordMatch.h"
#include "VornKit/model/UserSettings.h"
#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <random>
#include <utility>

namespace vorn {
namespace {

// The session's random source as a standard generator, for the standard distributions.
struct RandomBits {
  using result_type = std::uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() { return source(); }
  RandomSource& source;
};

bool hasRoot(const Word& word, const std::string& rootKey) {
  return std::any_of(word.morphemes.begin(), word.morphemes.end(), [&](const Morpheme& morpheme) {
    return morpheme.type == MorphemeType::root && morpheme.rootKey &&
           platform::text::textEquals(*morpheme.rootKey, rootKey);
  });
}

}  // namespace

const std::vector<ReviewMode>& ReviewSession::supportedModes() {
  static const std::vector<ReviewMode> modes{ReviewMode::dictation, ReviewMode::listen,
                                             ReviewMode::fillBlank};
  return modes;
}

std::size_t ReviewSession::randomIndex(std::size_t count) {
  RandomBits bits{random_};
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(bits);
}

bool ReviewSession::allowsMode(ReviewMode mode, const Word& word) {
  switch (mode) {
    case ReviewMode::dictation:
    case ReviewMode::listen: return true;
    case ReviewMode::fillBlank: {
      // A blank needs a sentence that holds the headword; the first such sentence settles it.
      const HeadwordMatcher matcher(word.text);
      return std::any_of(
          word.exampleSentences.begin(), word.exampleSentences.end(),
          [&](const Example& example) { return !matcher.ranges(example.en).empty(); });
    }
  }
  return false;
}

ReviewMode ReviewSession::reviewMode(const Word& word,
                                     const std::vector<ReviewMode>& enabledModes) {
  const auto& supported = supportedModes();
  std::vector<ReviewMode> allowed;
  std::optional<bool> fillBlankAllowed;  // looked up once per word, and only when enabled
  for (const ReviewMode candidate : enabledModes) {
    if (std::find(supported.begin(), supported.end(), candidate) == supported.end()) {
      continue;
    }
    if (candidate == ReviewMode::fillBlank) {
      if (!fillBlankAllowed) {
        fillBlankAllowed = allowsMode(candidate, word);
      }
      if (!*fillBlankAllowed) {
        continue;
      }
    } else if (!allowsMode(candidate, word)) {
      continue;
    }
    allowed.push_back(candidate);  // a mode listed twice is drawn twice as often
  }
  if (allowed.empty()) {
    return ReviewMode::dictation;
  }
  return allowed[randomIndex(allowed.size())];
}

std::optional<ReviewSession::Card> ReviewSession::makeCard(
    const WordProgress& progress, const std::unordered_map<platform::Uuid, const Word*>& wordsById,
    const std::vector<ReviewMode>& enabledModes) {
  const auto found = wordsById.find(progress.wordId);
  if (found == wordsById.end()) {
    return std::nullopt;
  }
  const Word& word = *found->second;
  return Card(word, progress, reviewMode(word, enabledModes));
}

ReviewSession::Card ReviewSession::makePracticeCard(const Word& word, platform::Uuid userId,
                                                    platform::Date now,
                                                    const std::vector<ReviewMode>& enabledModes) {
  WordProgress fresh;
  fresh.wordId = word.id;
  fresh.userId = userId;
  fresh.easeFactor = 2.5;
  fresh.intervalDays = 0;
  fresh.repetitions = 0;
  fresh.dueAt = now;
  fresh.totalReviews = 0;
  fresh.correctReviews = 0;
  fresh.fsrsState = FSRSCardState::new_;
  fresh.lapses = 0;
  fresh.createdAt = now;
  fresh.updatedAt = now;
  return Card(word, std::move(fresh), reviewMode(word, enabledModes));
}

std::vector<ReviewSession::Card> ReviewSession::makeCards(
    const std::vector<WordProgress>& due, const std::vector<Word>& words,
    const std::vector<ReviewMode>& enabledModes) {
  std::unordered_map<platform::Uuid, const Word*> wordsById;
  wordsById.reserve(words.size());
  for (const Word& word : words) {
    wordsById.try_emplace(word.id, &word);  // a repeated id keeps its first word
  }
  std::vector<Card> newCards;
  newCards.reserve(due.size());
  for (const WordProgress& row : due) {
    if (auto card = makeCard(row, wordsById, enabledModes)) {
      newCards.push_back(std::move(*card));
    }
  }
  return newCards;
}

platform::Task<std::int64_t> ReviewSession::resolvedLimit(std::optional<std::int64_t> limit) {
  std::int64_t resolved = UserSettings::defaults().dailyNewWordLimit;
  if (limit) {
    resolved = *limit;
  } else {
    try {
      const auto settings = co_await dataSource_->loadSettings();
      if (settings) {
        resolved = settings->dailyNewWordLimit;
      }
    } catch (...) {
      // Settings that cannot be read mean the built-in limit.
    }
  }
  co_return std::max<std::int64_t>(resolved, 0);
}

void ReviewSession::resetForNewQueue(std::vector<Card> newCards, Mode loadedMode) {
  // Set again here: an overlapping load may have switched the mode meanwhile, and the mode must
  // be the one these cards were loaded for.
  mode.value_.set(loadedMode);
  queueMode_ = loadedMode;
  const bool empty = newCards.empty();
  cards.value_.set(std::move(newCards));
  currentIndex.value_.set(0);
  phase.value_.set(empty ? Phase::finished : Phase::prompting);
  lastInput.value_.set({});
  lastMatch.value_.set(std::nullopt);
  sessionAnswered.value_.set(0);
  sessionCorrect.value_.set(0);
  // Kept failed saves survive a new queue: they are rated progress that has not reached storage.
  // The count shows them until the next refresh adds the data source's queue again.
  unsavedCount.value_.set(static_cast<std::int64_t>(pendingProgress_.size()));
  lapseRepeats_.clear();
}

void ReviewSession::restoreModeAfterFailedLoad() {
  // The queue in place is still the one loaded before; its cards must be rated in their own mode.
  mode.value_.set(queueMode_);
}

template <typename T>
platform::Task<T> ReviewSession::restoringModeOnFailure(platform::Task<T> step) {
  std::optional<T> result;
  std::exception_ptr failure;
  try {
    result.emplace(co_await std::move(step));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    restoreModeAfterFailedLoad();
    std::rethrow_exception(failure);
  }
  co_return std::move(*result);
}

platform::Task<std::pair<std::vector<WordProgress>, std::vector<Word>>> ReviewSession::fetchDue(
    std::optional<std::int64_t> limit) {
  const std::int64_t resolved = co_await resolvedLimit(limit);
  const platform::Date cutOff = DueWindow::endOfToday(now(), platform::Calendar::current());
  auto due = co_await dataSource_->dueWords(cutOff, resolved);
  std::vector<Word> words;
  if (!due.empty()) {
    words = co_await dataSource_->listWords();
  }
  co_return std::make_pair(std::move(due), std::move(words));
}

platform::Task<void> ReviewSession::load(std::optional<std::int64_t> limit,
                                         std::vector<ReviewMode> enabledModes) {
  return holding(shared_from_this(), loadBody(limit, std::move(enabledModes)));
}

platform::Task<void> ReviewSession::loadBody(std::optional<std::int64_t> limit,
                                             std::vector<ReviewMode> enabledModes) {
  platform::assertOnMainActor("ReviewSession::load");
  auto self = shared_from_this();
  mode.value_.set(Mode::review);

  auto fetched = co_await restoringModeOnFailure(fetchDue(limit));
  const std::vector<WordProgress>& due = fetched.first;
  const std::vector<Word>& words = fetched.second;

  if (due.empty()) {
    // Nothing due: the previous session's figures stay on show.
    mode.value_.set(Mode::review);
    queueMode_ = Mode::review;
    cards.value_.set({});
    currentIndex.value_.set(0);
    phase.value_.set(Phase::finished);
    co_return;
  }

  resetForNewQueue(makeCards(due, words, enabledModes), Mode::review);
}

platform::Task<void> ReviewSession::loadPractice(std::int64_t limit,
                                                 std::optional<std::string> rootKey,
                                                 std::vector<ReviewMode> enabledModes) {
  return holding(shared_from_this(),
                 loadPracticeBody(limit, std::move(rootKey), std::move(enabledModes)));
}

platform::Task<void> ReviewSession::loadPracticeBody(std::int64_t limit,
                                                     std::optional<std::string> rootKey,
                                                     std::vector<ReviewMode> enabledModes) {
  platform::assertOnMainActor("ReviewSession::loadPractice");
  auto self = shared_from_this();
  mode.value_.set(Mode::practice);

  const std::vector<Word> words = co_await restoringModeOnFailure(dataSource_->listWords());

  std::vector<const Word*> chosen;
  for (const Word& word : words) {
    if (word.status == WordStatus::ready && (!rootKey || hasRoot(word, *rootKey))) {
      chosen.push_back(&word);
    }
  }
  if (!rootKey) {
    // Fisher-Yates, then the first `limit` (every word of a root is taken, whatever the limit).
    for (std::size_t i = chosen.size(); i > 1; --i) {
      std::swap(chosen[i - 1], chosen[randomIndex(i)]);
    }
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    if (chosen.size() > keep) {
      chosen.resize(keep);
    }
  }

  std::optional<platform::Uuid> userId;
  try {
    userId = co_await dataSource_->currentUserId();
  } catch (...) {
    // Reading the user must not fail; one that does counts as nobody signed in.
  }
  if (!userId) {
    restoreModeAfterFailedLoad();
    throw VornError::notAuthenticated();
  }

  const platform::Date startedAt = now();
  std::vector<Card> newCards;
  newCards.reserve(chosen.size());
  for (const Word* word : chosen) {
    newCards.push_back(makePracticeCard(*word, *userId, startedAt, enabledModes));
  }
  resetForNewQueue(std::move(newCards), Mode::practice);
}

}  // namespace vorn
