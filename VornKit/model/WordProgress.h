#pragma once

#include "VornKit/model/FSRSCardState.h"
#include "VornKit/model/ReviewSchedulerOutput.h"
#include "VornKit/model/WordProgressUpdate.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

namespace vorn {

// The spaced-repetition state of one word for one user: one row of "word_progress". It carries
// both engines' state side by side (SM-2: easeFactor, intervalDays, repetitions; FSRS:
// stability, difficulty, fsrsState, lapses). wordId, userId and createdAt are fixed once the row
// exists. A row has never been reviewed exactly when lastReviewedAt is absent.
struct WordProgress {
  platform::Uuid wordId;
  platform::Uuid userId;
  double easeFactor = 0;
  std::int64_t intervalDays = 0;
  std::int64_t repetitions = 0;
  platform::Date dueAt{};
  std::optional<platform::Date> lastReviewedAt;
  std::int64_t totalReviews = 0;
  std::int64_t correctReviews = 0;
  std::optional<double> stability;
  std::optional<double> difficulty;
  FSRSCardState fsrsState = FSRSCardState::new_;
  std::int64_t lapses = 0;
  platform::Date createdAt{};
  platform::Date updatedAt{};

  // The row after one review: the output's schedule, lastReviewedAt and updatedAt set to
  // `reviewedAt`, totalReviews + 1 and, when `wasCorrect`, correctReviews + 1 (both keep their
  // maximum instead of wrapping). Reads no clock; leaves this row unchanged.
  WordProgress applying(const ReviewSchedulerOutput& output, platform::Date reviewedAt,
                        bool wasCorrect) const;

  // The written part of the row; lastReviewedAt falls back to updatedAt for a row never reviewed.
  WordProgressUpdate asUpdate() const;

  // Keys "word_id" ... "updated_at"; a missing or null "fsrs_state" is new, "lapses" 0. Unknown
  // keys (such as an embedded "words" object) are ignored.
  static WordProgress fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(wordId, userId, easeFactor, intervalDays, repetitions, dueAt, lastReviewedAt,
                    totalReviews, correctReviews, stability, difficulty, fsrsState, lapses,
                    createdAt, updatedAt);
  }

  friend bool operator==(const WordProgress& a, const WordProgress& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::WordProgress> {
  std::size_t operator()(const vorn::WordProgress& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
