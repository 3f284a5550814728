#pragma once

#include "VornKit/model/StarterWord.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordAIUpdate.h"
#include "VornKit/model/WordInsert.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// The table "words": every word a user saved. A small value holding only the shared backend
// client; every failure is thrown as VornError::databaseError carrying the client's error. A
// missing row is no failure. Operations may run at once from any task; the returned tasks do not
// refer to the repository.
struct WordsRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit WordsRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // The words newest first, in pages of 1000 up to `maxRows`; prints the truncation warning when
  // `maxRows` rows or more came back (and for a `maxRows` below 1, then without a request).
  platform::Task<std::vector<Word>> list(std::int64_t maxRows) const;
  platform::Task<std::optional<Word>> get(platform::Uuid id) const;
  // Stores a captured word and returns the row as the backend filled it in.
  platform::Task<Word> insertWithUserId(const WordInsert& insert, platform::Uuid userId) const;
  // Stores a starter pack's words as ready rows in one request, leaving words the user already
  // has untouched; returns the rows written (none on a second import of the same pack). Each
  // row's "ai_generated_at" is `clock`'s time when it is built.
  platform::Task<std::vector<Word>> importStarterWords(
      const std::vector<StarterWord>& words, platform::Uuid userId,
      const platform::Clock& clock = platform::SystemClock::shared()) const;
  platform::Task<void> applyAIResult(platform::Uuid wordId, const WordAIUpdate& update) const;
  // Sets the word's status to "ai_failed".
  platform::Task<void> markFailed(platform::Uuid wordId) const;
  platform::Task<void> delete_(platform::Uuid wordId) const;
};

}  // namespace vorn
