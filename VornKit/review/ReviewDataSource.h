#pragma once

#include "VornKit/model/ReviewInsert.h"
#include "VornKit/model/UserSettings.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/model/WordProgressUpdate.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace vorn {

// The one way a review session reads and writes stored data, so that the same session runs
// online (the backend facade) and offline (the offline data source). A session calls every
// operation from the main actor except insertReview, which it calls from a background task at
// the same time; calls of different ratings overlap. A conformer must therefore accept
// concurrent calls from several tasks. Parameters are taken by value: they must outlive the
// caller's suspension.
class ReviewDataSource {
 public:
  virtual ~ReviewDataSource() = default;

  // The user's progress rows due strictly before `at`, at most `limit`, in review order (the
  // session keeps that order). Throws on failure.
  virtual platform::Task<std::vector<WordProgress>> dueWords(platform::Date at,
                                                             std::int64_t limit) = 0;

  // The user's words, ids unique within one result, rows of any status. Throws on failure.
  virtual platform::Task<std::vector<Word>> listWords() = 0;

  // The user's settings, or nothing when there are none. Throws on failure.
  virtual platform::Task<std::optional<UserSettings>> loadSettings() = 0;

  // The signed-in user's id, or nothing when nobody is signed in. Must not throw.
  virtual platform::Task<std::optional<platform::Uuid>> currentUserId() = 0;

  // Stores the written part of the word's progress row (insert or replace). Returning means
  // stored, or safely queued; throwing means not stored. Repeating a call with the same values
  // leaves the same result. A session sends the saves of one row one at a time, the newest
  // last: a save is sent only once the previous call for that row has returned.
  virtual platform::Task<void> saveProgress(platform::Uuid wordId, platform::Uuid userId,
                                            WordProgressUpdate update) = 0;

  // Whether `failure`, thrown by saveProgress, means that the save can never be stored however
  // often it is repeated, because the word it belongs to no longer exists (deleted on another
  // device): the session then drops the save instead of keeping it for a retry. Called on the
  // main actor; must not throw. The default, for a conformer whose failed saves may all land
  // later, is false.
  virtual bool refusedForGood(const std::exception_ptr& failure) const noexcept;

  // Records one answered card for the user. Throws on failure.
  virtual platform::Task<void> insertReview(ReviewInsert review, platform::Uuid userId) = 0;

  // Writes accepted but not yet delivered to the backend. Must not throw. The default, for a
  // conformer without a queue, is 0.
  virtual platform::Task<std::int64_t> pendingSyncCount();

  // Tries to deliver the queued writes; what cannot be delivered stays queued. Must not throw.
  // The default does nothing and returns at once.
  virtual platform::Task<void> flushPending();
};

}  // namespace vorn
