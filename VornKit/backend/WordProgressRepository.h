#pragma once

#include "VornKit/model/WordProgress.h"
#include "VornKit/model/WordProgressUpdate.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// The table "word_progress": one spaced-repetition row per word. A small value holding only the
// shared backend client; every operation makes its requests one after another, retries nothing
// and throws every failure as VornError::databaseError carrying the client's error. Operations
// may run at once from any task; the returned tasks do not refer to the repository.
struct WordProgressRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit WordProgressRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Rows due strictly before `at` whose word exists and is "ready", earliest due first, at most
  // `limit` of them.
  platform::Task<std::vector<WordProgress>> dueWords(platform::Date at, std::int64_t limit) const;
  // Every row, by word id, in pages of 1000 up to `maxRows`; prints the truncation warning when
  // `maxRows` rows or more came back, and for a `maxRows` below 1 (then without a request).
  platform::Task<std::vector<WordProgress>> listAll(std::int64_t maxRows) const;
  // The word's row, or nothing.
  platform::Task<std::optional<WordProgress>> get(platform::Uuid wordId) const;
  // Writes the row of the word, created or overwritten in every column sent.
  platform::Task<void> upsert(platform::Uuid wordId, platform::Uuid userId,
                              const WordProgressUpdate& update) const;
  // Writes `update` over the stored row unless that row was reviewed at or after the update's
  // time; never creates a row. True when a row was written. A read, then a write that applies
  // only while the row is still older than the update (or never reviewed), so a newer review
  // that lands between the two is never overwritten; a never-reviewed row reviewed meanwhile
  // costs one more write. Errors of each request pass as they are.
  platform::Task<bool> updateIfNewer(platform::Uuid wordId, platform::Uuid userId,
                                     const WordProgressUpdate& update) const;
};

}  // namespace vorn
