#pragma once

// The loopback backend's table service, "/rest/v1/<table>", for the kit's tables (see
// LoopbackTableSchema.h), rows in memory. It reads requests as the real server does and answers
// in its shapes:
// - select lists with `*`, columns and many-to-one embeddings (`words!inner(status)`); filters
//   eq, neq, lt, lte, gt, gte, is (also on an embedding: `words.status=eq.ready`); order with
//   nulls first/last; limit and offset; at most 1000 rows per answer unless set otherwise;
// - inserts of an object or an array, upserts with on_conflict and merge or ignore duplicates,
//   updates and deletes (cascading to rows that reference a deleted one); Prefer return=...;
// - Accept application/vnd.pgrst.object+json: the one row as an object, or 406 PGRST116 (a
//   write is then undone);
// - statuses 200/201/204, Content-Range on reads, dates as the database writes them
//   ("2024-05-01T12:34:56.789+00:00", 0-6 fraction digits), errors as
//   {"code","details","hint","message"} (401 without the key, 400 for a bad value or column,
//   404 for an unknown table, 409 for a duplicate or a missing referenced row).

#include "testing/LoopbackBackend.h"

#include "platform/foundation/Date.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::testing {

class LoopbackRest {
 public:
  // Mounts the service on `backend`, every table empty.
  explicit LoopbackRest(LoopbackBackend& backend);

  // Adds rows (a JSON object or array) as a plain insert would, defaults filled in; throws
  // std::runtime_error with the server's message when the insert would fail.
  void seed(std::string_view table, std::string_view rowsJSON);
  // All rows of `table` as the server would answer `select=*`, in the order stored.
  std::string rowsJSON(std::string_view table) const;
  std::size_t rowCount(std::string_view table) const;

  // The time that `now()` defaults take (the wall clock unless set).
  void setNow(std::function<Date()> now);
  // The most rows one answer holds.
  void setMaxRows(std::size_t rows);
  // Whether an insert of new words also stores a progress row of each, due at once: a word's row
  // is the backend's to make (the kit never creates one), which these tests otherwise seed.
  // Off unless set.
  void setProgressRowsForNewWords(bool on);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The database's text of a moment: "2024-05-01T12:34:56.789+00:00", microseconds at most, the
// fraction's trailing zeros dropped and no fraction when it is zero.
std::string databaseTimestamp(Date date);

}  // namespace platform::testing
