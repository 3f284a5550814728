#pragma once

#include "VornKit/model/Review.h"
#include "VornKit/model/ReviewInsert.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// The table "reviews": one row per answered card. A small value holding only the shared backend
// client; every failure is thrown as VornError::databaseError carrying the client's error.
// Operations may run at once from any task; the returned tasks do not refer to the repository.
struct ReviewsRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit ReviewsRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Stores one row ("input" and "response_time_ms" null when absent, "reviewed_at" left to the
  // backend when absent) and returns it as stored. A row stored whose answer does not decode
  // still throws.
  platform::Task<Review> insert(const ReviewInsert& review, platform::Uuid userId,
                                std::optional<platform::Date> reviewedAt = std::nullopt) const;
  // The "reviewed_at" of the user's newest rows, newest first, at most `limit`.
  platform::Task<std::vector<platform::Date>> recentReviewDates(platform::Uuid userId,
                                                                std::int64_t limit) const;
  // The user's rows newest first, in pages of 1000 up to `maxRows`; prints the truncation
  // warning when `maxRows` rows or more came back (and for a `maxRows` below 1).
  platform::Task<std::vector<Review>> listAll(platform::Uuid userId, std::int64_t maxRows) const;
  // The word's rows newest first, at most `limit` (no user filter: the backend's rules decide).
  platform::Task<std::vector<Review>> historyForWord(platform::Uuid wordId,
                                                     std::int64_t limit) const;
};

}  // namespace vorn
