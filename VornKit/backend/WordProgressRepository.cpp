#include "VornKit/backend/WordProgressRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "VornKit/backend/IsoTimestampFormatter.h"
#include "VornKit/backend/Paging.h"
#include "platform/backend/TableQuery.h"

#include <functional>

namespace vorn {
namespace {

using platform::Task;
using platform::backend::BackendClient;
using platform::backend::Returning;
using Client = std::shared_ptr<BackendClient>;

constexpr const char* table = "word_progress";

// The upserted row: the two ids, then the update's eleven keys (nine without stability and
// difficulty) in its order.
struct UpsertPayload {
  std::string wordId;
  std::string userId;
  const WordProgressUpdate& update;

  void toJSON(platform::json::Writer& w) const {
    w.field("word_id", wordId);
    w.field("user_id", userId);
    update.toJSON(w);
  }
};

Task<std::vector<WordProgress>> dueWordsOf(Client supabase, platform::Date at, std::int64_t limit) {
  const auto query = supabase->from(table)
                         .select("*, words!inner(status)")
                         .eq("words.status", "ready")
                         .lt("due_at", isoTimestampFormatter().string(at))
                         .order("due_at", {.ascending = true})
                         .limit(limit);
  co_return co_await query.execute<std::vector<WordProgress>>();
}

Task<std::vector<WordProgress>> listAllOf(Client supabase, std::int64_t maxRows) {
  auto page = [supabase](std::int64_t from, std::int64_t to) {
    return supabase->from(table)
        .select("*")
        .order("word_id", {.ascending = true})
        .range(from, to)
        .execute<std::vector<WordProgress>>();
  };
  auto pending = readAllRows<WordProgress>(
      maxRows, std::move(page),
      "[WordProgress] listAll 撞 maxRows=" + std::to_string(maxRows) + " 截断;分组/统计可能不全。");
  co_return co_await std::move(pending);
}

Task<std::optional<WordProgress>> getOf(Client supabase, platform::Uuid wordId) {
  const auto query =
      supabase->from(table).select("*").eq("word_id", wordId.lowercaseString()).limit(1);
  auto rows = co_await query.execute<std::vector<WordProgress>>();
  if (rows.empty()) co_return std::nullopt;
  co_return std::move(rows.front());
}

Task<void> upsertOf(Client supabase, platform::Uuid wordId, platform::Uuid userId,
                    WordProgressUpdate update) {
  const UpsertPayload payload{wordId.lowercaseString(), userId.lowercaseString(), update};
  const auto query =
      supabase->from(table).upsert(payload, "word_id", false, Returning::representation);
  co_await query.executeDiscardingBody();
}

// `condition` narrows the rows written (a filter on "last_reviewed_at"), so that a write arriving
// late cannot land on a row written since it was read.
Task<bool> updateOf(Client supabase, platform::Uuid wordId, WordProgressUpdate update,
                    std::function<void(platform::backend::TableQuery&)> condition) {
  auto query = supabase->from(table)
                   .update(update, Returning::representation)
                   .eq("word_id", wordId.lowercaseString());
  condition(query);
  query.select("*");
  const auto rows = co_await query.execute<std::vector<WordProgress>>();
  co_return !rows.empty();
}

Task<bool> updateIfOlderThanUpdate(Client supabase, platform::Uuid wordId,
                                   WordProgressUpdate update) {
  const std::string reviewedAt = isoTimestampFormatter().string(update.lastReviewedAt);
  auto writing = databaseCall(
      updateOf(supabase, wordId, update, [reviewedAt](platform::backend::TableQuery& query) {
        query.lt("last_reviewed_at", reviewedAt);
      }));
  co_return co_await std::move(writing);
}

// A read, then a write that applies only while the row is as it was read: older than the update,
// or never reviewed. A write of an older update that is still under way (its answer lost, say)
// may land between the two, so the write is conditional rather than trusting the read; when a
// never-reviewed row was reviewed meanwhile, one more write applies while that review is older.
// Each request throws databaseError on its own.
Task<bool> updateIfNewerOf(Client supabase, platform::Uuid wordId, WordProgressUpdate update) {
  auto reading = databaseCall(getOf(supabase, wordId));
  const auto stored = co_await std::move(reading);
  if (stored && stored->lastReviewedAt) {
    if (*stored->lastReviewedAt >= update.lastReviewedAt) co_return false;
    auto writing = updateIfOlderThanUpdate(supabase, wordId, update);
    co_return co_await std::move(writing);
  }
  auto writingFirst =
      databaseCall(updateOf(supabase, wordId, update, [](platform::backend::TableQuery& query) {
        query.is("last_reviewed_at", "null");
      }));
  const bool written = co_await std::move(writingFirst);
  if (written || !stored) co_return written;
  auto writing = updateIfOlderThanUpdate(supabase, wordId, update);
  co_return co_await std::move(writing);
}

}  // namespace

Task<std::vector<WordProgress>> WordProgressRepository::dueWords(platform::Date at,
                                                                 std::int64_t limit) const {
  return databaseCall(dueWordsOf(supabase, at, limit));
}

Task<std::vector<WordProgress>> WordProgressRepository::listAll(std::int64_t maxRows) const {
  return databaseCall(listAllOf(supabase, maxRows));
}

Task<std::optional<WordProgress>> WordProgressRepository::get(platform::Uuid wordId) const {
  return databaseCall(getOf(supabase, wordId));
}

Task<void> WordProgressRepository::upsert(platform::Uuid wordId, platform::Uuid userId,
                                          const WordProgressUpdate& update) const {
  return databaseCall(upsertOf(supabase, wordId, userId, update));
}

Task<bool> WordProgressRepository::updateIfNewer(platform::Uuid wordId, platform::Uuid,
                                                 const WordProgressUpdate& update) const {
  return updateIfNewerOf(supabase, wordId, update);
}

}  // namespace vorn
