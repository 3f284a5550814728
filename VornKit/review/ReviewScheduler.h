#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "VornKit/model/ReviewRating.h"
#include "VornKit/model/ReviewSchedulerOutput.h"
#include "VornKit/model/WordProgress.h"
#include "platform/foundation/Date.h"

namespace vorn {

// Turns one rating of one word into the word's next spaced-repetition state, by SM-2 or by
// FSRS-5 (default parameters, desired retention 0.9, decay -0.5, no same-day handling). Whatever
// the engine, the output carries both engines' fields so a progress row stays complete for
// either. Pure arithmetic: reads no stored data and never fails; callable from any thread.
class ReviewScheduler {
 public:
  ReviewScheduler() = delete;

  enum class Engine : std::uint8_t { sm2, fsrs };

  // The process-wide engine choice; only the app changes it, and every later step reads the
  // value current at its start.
  static inline std::atomic<Engine> engine{Engine::fsrs};

  // The FSRS-5 default parameters w0..w18; w17 and w18 are not used here.
  static constexpr std::array<double, 19> fsrsWeights{
      0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046,  1.54575, 0.1192,
      1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};

  // The row's next state after `rating` at `now`, by `engine` (callers pass
  // ReviewScheduler::engine explicitly for the current setting).
  static ReviewSchedulerOutput next(const WordProgress& progress, ReviewRating rating,
                                    platform::Date now, Engine engine);

  // The intervalDays that next() gives for the same arguments.
  static std::int64_t previewIntervalDays(const WordProgress& progress, ReviewRating rating,
                                          platform::Date now, Engine engine);

  // The rest is the kit's own: the FSRS step, which the review session also calls directly,
  // and the pieces it is made of.

  // F = 0.9^(1/-0.5) - 1 as the double arithmetic gives it (0.23456790123456783, one bit off
  // the double nearest 19/81); intervals depend on that last bit.
  static double factor();

  static ReviewSchedulerOutput fsrsNext(const WordProgress& progress, ReviewRating rating,
                                        platform::Date now);

  struct MemoryState {
    double stability;
    double difficulty;
    friend bool operator==(const MemoryState&, const MemoryState&) = default;
  };

  // The row's FSRS memory state, or nothing for a new card. A row reviewed only under SM-2
  // starts from its interval (at least one day) and the initial difficulty of good.
  static std::optional<MemoryState> memoryState(const WordProgress& progress);

  // A raw day count as a whole interval: rounded half away from zero, within 1 to 36500;
  // an infinite or undefined count gives 36500.
  static std::int64_t fsrsInterval(double rawDays);
};

}  // namespace vorn
