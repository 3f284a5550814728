#include "VornKit/backend/ReviewsRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "VornKit/backend/Paging.h"
#include "platform/backend/TableQuery.h"

namespace vorn {
namespace {

using platform::Task;
using platform::backend::BackendClient;
using platform::backend::Returning;
using Client = std::shared_ptr<BackendClient>;

constexpr const char* table = "reviews";
constexpr platform::backend::OrderOptions newestFirst{.ascending = false};

struct PayloadWithUser {
  const ReviewInsert& review;
  std::string userId;
  std::optional<platform::Date> reviewedAt;

  void toJSON(platform::json::Writer& w) const {
    w.field("word_id", review.wordId.lowercaseString());
    w.field("user_id", userId);
    w.field("mode", review.mode);
    w.fieldOrNull("input", review.input);
    w.field("correct", review.correct);
    w.field("rating", review.rating);
    w.fieldOrNull("response_time_ms", review.responseTimeMs);
    w.field("reviewed_at", reviewedAt);
  }
};

struct Row {
  platform::Date reviewed_at;
  static Row fromJSON(const platform::json::Object& o) {
    return {o.required<platform::Date>("reviewed_at")};
  }
};

Task<Review> insertOf(Client supabase, ReviewInsert review, platform::Uuid userId,
                      std::optional<platform::Date> reviewedAt) {
  const PayloadWithUser payload{review, userId.lowercaseString(), reviewedAt};
  const auto query =
      supabase->from(table).insert(payload, Returning::representation).select("*").single();
  co_return co_await query.execute<Review>();
}

Task<std::vector<platform::Date>> recentReviewDatesOf(Client supabase, platform::Uuid userId,
                                                      std::int64_t limit) {
  const auto query = supabase->from(table)
                         .select("reviewed_at")
                         .eq("user_id", userId.lowercaseString())
                         .order("reviewed_at", newestFirst)
                         .limit(limit);
  const auto rows = co_await query.execute<std::vector<Row>>();
  std::vector<platform::Date> dates;
  dates.reserve(rows.size());
  for (const auto& row : rows) dates.push_back(row.reviewed_at);
  co_return dates;
}

Task<std::vector<Review>> listAllOf(Client supabase, platform::Uuid userId, std::int64_t maxRows) {
  auto page = [supabase, user = userId.lowercaseString()](std::int64_t from, std::int64_t to) {
    return supabase->from(table)
        .select("*")
        .eq("user_id", user)
        .order("reviewed_at", newestFirst)
        .range(from, to)
        .execute<std::vector<Review>>();
  };
  auto pending =
      readAllRows<Review>(maxRows, std::move(page),
                          "[StatsCalculator] reviews 撞到 maxRows=" + std::to_string(maxRows) +
                              " 截断；掌握曲线早期段可能不准。");
  co_return co_await std::move(pending);
}

Task<std::vector<Review>> historyForWordOf(Client supabase, platform::Uuid wordId,
                                           std::int64_t limit) {
  const auto query = supabase->from(table)
                         .select("*")
                         .eq("word_id", wordId.lowercaseString())
                         .order("reviewed_at", newestFirst)
                         .limit(limit);
  co_return co_await query.execute<std::vector<Review>>();
}

}  // namespace

Task<Review> ReviewsRepository::insert(const ReviewInsert& review, platform::Uuid userId,
                                       std::optional<platform::Date> reviewedAt) const {
  return databaseCall(insertOf(supabase, review, userId, reviewedAt));
}

Task<std::vector<platform::Date>> ReviewsRepository::recentReviewDates(platform::Uuid userId,
                                                                       std::int64_t limit) const {
  return databaseCall(recentReviewDatesOf(supabase, userId, limit));
}

Task<std::vector<Review>> ReviewsRepository::listAll(platform::Uuid userId,
                                                     std::int64_t maxRows) const {
  return databaseCall(listAllOf(supabase, userId, maxRows));
}

Task<std::vector<Review>> ReviewsRepository::historyForWord(platform::Uuid wordId,
                                                            std::int64_t limit) const {
  return databaseCall(historyForWordOf(supabase, wordId, limit));
}

}  // namespace vorn
