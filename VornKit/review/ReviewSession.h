#pragma once

#include "VornKit/model/ReviewMode.h"
#include "VornKit/model/ReviewRating.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/model/WordProgressUpdate.h"
#include "VornKit/review/ReviewDataSource.h"
#include "VornKit/review/WordMatch.h"
#include "platform/concurrency/OwnedProperty.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

class VornSupabaseClient;

// The source of the session's random choices (each card's review mode, the practice order):
// every call gives 64 uniformly random bits. Called on the main actor only.
using RandomSource = std::function<std::uint64_t()>;

// What a session takes from its surroundings besides its data source. An empty member means
// the default: the system clock, and a generator seeded from the system's entropy source.
struct ReviewSessionEnvironment {
  std::shared_ptr<const platform::Clock> clock;
  RandomSource random;
};

// One review or practice session for the review screen: the queue of cards, the current card
// and the phase the screen shows, grading of the typed answer, the next schedule of a rated
// word, forgotten words put back at the end of the queue, and in review mode the saving of
// progress and review records through the data source.
//
// Main actor only: every member runs there (debug builds check it), and operations interleave
// only at their co_await points. The screen observes the properties below; each notifies its
// subscribers when its value really changes (in-place changes such as an increment or an
// append always notify). Created by `create`, which hands out the shared pointer the session's
// tasks rely on; releasing the session cancels nothing already started.
class ReviewSession : public std::enable_shared_from_this<ReviewSession> {
 public:
  // One card of the queue: a word, the progress row it is reviewed with, and the way it is asked.
  class Card {
   public:
    const Word& word() const { return word_; }
    const WordProgress& progress() const { return progress_; }
    ReviewMode reviewMode() const { return reviewMode_; }

    friend bool operator==(const Card&, const Card&) = default;

   private:
    friend class ReviewSession;
    Card(Word word, WordProgress progress, ReviewMode reviewMode)
        : word_(std::move(word)), progress_(std::move(progress)), reviewMode_(reviewMode) {}

    Word word_;
    WordProgress progress_;
    ReviewMode reviewMode_;
  };

  enum class Phase { prompting, revealed, finished };
  // Review sessions save what is rated; practice sessions save nothing.
  enum class Mode { review, practice };

  // An observable property that only the session writes.
  template <typename T>
  using Property = platform::OwnedProperty<T, ReviewSession>;

  // Throws std::invalid_argument for a null data source.
  static std::shared_ptr<ReviewSession> create(std::shared_ptr<ReviewDataSource> dataSource);
  static std::shared_ptr<ReviewSession> create(std::shared_ptr<ReviewDataSource> dataSource,
                                               ReviewSessionEnvironment environment);
  // A session on the backend facade, which is then its data source (defined with the facade,
  // in VornKit/backend).
  static std::shared_ptr<ReviewSession> create(std::shared_ptr<VornSupabaseClient> client);

  ReviewSession(const ReviewSession&) = delete;
  ReviewSession& operator=(const ReviewSession&) = delete;

  // The modes a card may be given, in order: dictation, listen, fill-in-the-blank.
  static const std::vector<ReviewMode>& supportedModes();

  // The queue; re-queued cards are appended at its end.
  Property<std::vector<Card>> cards{{}};
  // Position of the current card in `cards`; runs past the end once the session is finished.
  Property<std::int64_t> currentIndex{0};
  Property<Phase> phase{Phase::prompting};
  Property<Mode> mode{Mode::review};
  // The answer last submitted for the current card, exactly as typed.
  Property<std::string> lastInput{{}};
  Property<std::optional<WordMatch>> lastMatch{std::nullopt};
  // Answers submitted, and answers graded correct (near misses excluded), since the last load.
  Property<std::int64_t> sessionAnswered{0};
  Property<std::int64_t> sessionCorrect{0};
  // Progress updates not stored yet: kept failed saves plus the data source's queued writes, as
  // of the last refresh.
  Property<std::int64_t> unsavedCount{0};

  // The card at `currentIndex`, or nothing past the end of the queue.
  std::optional<Card> currentCard() const;
  // "N / M": M cards, N = min(currentIndex + 1, M); "0 / 0" without cards.
  std::string progressText() const;
  // sessionCorrect / sessionAnswered; nothing before the first answer.
  std::optional<double> sessionAccuracy() const;
  // The rating the grade suggests: good for correct, hard for a near miss, else again.
  ReviewRating autoRating() const;
  // The interval the current card would get for `rating` now, with the current engine; nothing
  // without a current card. Looks at no phase and changes nothing.
  std::optional<std::int64_t> nextIntervalDays(ReviewRating rating) const;
  std::optional<std::int64_t> autoNextIntervalDays() const;

  // Fills the queue with the progress rows due before the coming midnight (current calendar),
  // at most `limit` (else the settings' daily limit, else the default; a negative one counts as
  // 0), each card with a review mode drawn from `enabledModes` (repeats weigh the draw). With
  // nothing due only the queue, index and phase change. Throws the data source's error; the
  // queue and figures then stay as they were.
  platform::Task<void> load(std::optional<std::int64_t> limit,
                            std::vector<ReviewMode> enabledModes);

  // Fills the queue with ready words to practise: every word of the morpheme root `rootKey`, or
  // without one `limit` words in random order (a negative limit counts as 0), each with a fresh
  // progress row that is never stored. Throws the data source's error, or
  // VornError::notAuthenticated when nobody is signed in.
  platform::Task<void> loadPractice(std::int64_t limit, std::optional<std::string> rootKey,
                                    std::vector<ReviewMode> enabledModes);

  // Grades `input` against the current card's word while the card is asked; otherwise nothing.
  void submit(std::string input);

  // Rates the revealed current card (otherwise returns at once): schedules it, puts it back at
  // the end when rated again (at most twice per word and session) and moves to the next card
  // before its first suspension. In review mode it then records the review in the background
  // (a failure is printed and ignored) and returns once the progress save has finished: stored,
  // or after 3 attempts 400 ms apart kept for retryUnsaved(), or dropped as below.
  //
  // Of one word's saves the newest rating is the one that stays stored, whatever order the data
  // source answers in: each attempt waits until the call of the session's earlier save of the
  // word (one from before a load, or a kept one being retried, too) has returned, and is made
  // only while no later rating of the word exists. An older save is then dropped, and a kept
  // one as soon as a later one is stored or kept. The wait lasts at most one data-source call,
  // which the conformer bounds itself. A save that the data source refuses for good (its word
  // is gone) is dropped at once with one printed line, and the word's kept updates with it, so
  // that unsavedCount counts only what can still land. Never throws.
  platform::Task<void> rate(ReviewRating rating);

  // Moves to the next card from any phase, without grading or saving anything.
  void skip();

  // Saves the kept updates again, one after another, by the same rules as a rating's save (those
  // that fail again are kept anew), then flushes the data source's queue and refreshes
  // unsavedCount. Never throws.
  platform::Task<void> retryUnsaved();

 private:
  // One progress save; kept when all its attempts failed. `rating` orders the saves of one
  // session, so that an older update of a word never overwrites a newer one.
  struct PendingProgress {
    platform::Uuid wordId;
    platform::Uuid userId;
    WordProgressUpdate update;
    std::uint64_t rating = 0;
  };
  using RowKey = std::pair<platform::Uuid, platform::Uuid>;  // word id, user id
  static RowKey keyOf(const PendingProgress& item) { return {item.wordId, item.userId}; }
  // How one attempt of a save ended; `failure` is set for the two failures.
  struct Attempt {
    enum class Outcome { stored, superseded, failed, refused } outcome;
    std::exception_ptr failure;
  };
  // The turns of one row's save calls, and how many attempts are taking or holding one.
  struct RowTurns;

  ReviewSession(std::shared_ptr<ReviewDataSource> dataSource, ReviewSessionEnvironment environment);

  // The public operations hand out `body` wrapped so that it holds the session from the moment
  // it is created: the screen may start an operation and let the session go before it first runs.
  template <typename T>
  static platform::Task<T> holding([[maybe_unused]] std::shared_ptr<ReviewSession> self,
                                   platform::Task<T> body) {
    // The coroutine frame keeps its own copy of `self` until the body has ended.
    co_return co_await std::move(body);
  }
  platform::Task<void> loadBody(std::optional<std::int64_t> limit,
                                std::vector<ReviewMode> enabledModes);
  platform::Task<void> loadPracticeBody(std::int64_t limit, std::optional<std::string> rootKey,
                                        std::vector<ReviewMode> enabledModes);
  platform::Task<void> rateBody(ReviewRating rating);
  platform::Task<void> retryUnsavedBody();

  platform::Date now() const;
  void advance();
  std::optional<Card> makeCard(const WordProgress& progress,
                               const std::unordered_map<platform::Uuid, const Word*>& wordsById,
                               const std::vector<ReviewMode>& enabledModes);
  // The cards of the due rows, in their order; rows of unknown words give none.
  std::vector<Card> makeCards(const std::vector<WordProgress>& due, const std::vector<Word>& words,
                              const std::vector<ReviewMode>& enabledModes);
  Card makePracticeCard(const Word& word, platform::Uuid userId, platform::Date now,
                        const std::vector<ReviewMode>& enabledModes);
  ReviewMode reviewMode(const Word& word, const std::vector<ReviewMode>& enabledModes);
  static bool allowsMode(ReviewMode mode, const Word& word);
  platform::Task<std::int64_t> resolvedLimit(std::optional<std::int64_t> limit);
  // The due rows (cut off at the coming midnight) and, when there are any, the word list.
  platform::Task<std::pair<std::vector<WordProgress>, std::vector<Word>>> fetchDue(
      std::optional<std::int64_t> limit);
  // Awaits a loading step; when it fails, the mode goes back to that of the queue in place.
  template <typename T>
  platform::Task<T> restoringModeOnFailure(platform::Task<T> step);
  void resetForNewQueue(std::vector<Card> newCards, Mode loadedMode);
  void restoreModeAfterFailedLoad();
  std::size_t randomIndex(std::size_t count);

  platform::Task<void> saveProgressWithRetries(PendingProgress item);
  // One call of the save in its row's turn, unless a later rating of the row exists by then.
  platform::Task<Attempt> attemptInTurn(const PendingProgress& item);
  platform::Task<void> keepFailed(PendingProgress item, const std::exception_ptr& failure);
  platform::Task<void> dropRefused(const PendingProgress& item, const std::exception_ptr& failure);
  platform::Task<void> refreshUnsavedCount();
  static platform::Task<void> postRateFlush(std::weak_ptr<ReviewSession> session);
  bool isSuperseded(const PendingProgress& item) const;
  // Drops the kept updates of the item's row that are older than it.
  void dropKeptBefore(const PendingProgress& item);

  std::vector<PendingProgress> pendingProgress_;
  std::unordered_map<platform::Uuid, std::int64_t> lapseRepeats_;
  const std::shared_ptr<ReviewDataSource> dataSource_;
  const std::shared_ptr<const platform::Clock> clock_;
  RandomSource random_;
  // The mode the cards in `cards` were loaded for. `mode` runs ahead of it while a load is under
  // way; rating decides by this one, so cards are never saved under another load's mode.
  Mode queueMode_ = Mode::review;
  std::uint64_t ratingCount_ = 0;
  // Per progress row, the number of its latest rating in review mode.
  std::map<RowKey, std::uint64_t> newestRating_;
  // Per progress row with an attempt under way or waiting.
  std::map<RowKey, std::shared_ptr<RowTurns>> rowTurns_;
};

}  // namespace vorn

template <>
struct std::hash<vorn::ReviewSession::Card> {
  std::size_t operator()(const vorn::ReviewSession::Card& card) const noexcept;
};
