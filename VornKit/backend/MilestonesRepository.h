#pragma once

#include "VornKit/review/Milestone.h"
#include "VornKit/review/MilestoneCatalog.h"
#include "VornKit/review/MilestoneMetric.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// The table "milestones": a user's custom and preset milestones. It only stores; which ones are
// reached or missing is the review engine's to decide. A small value holding only the shared
// backend client; each call makes at most one request, and every failure is thrown as
// VornError::databaseError carrying the client's error. Operations may run at once from any
// task; the returned tasks do not refer to the repository.
struct MilestonesRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit MilestonesRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Every row the backend shows the signed-in user, oldest first (no creation time last).
  platform::Task<std::vector<Milestone>> listAll() const;
  // Stores a custom milestone, target and name unchanged, and returns the row as stored; an
  // answer that is not exactly one row fails.
  platform::Task<Milestone> insertCustom(MilestoneMetric metric, std::int64_t target,
                                         std::string name, platform::Uuid userId) const;
  // Stores one preset row per preset, in order and duplicates kept, in one request, and returns
  // the rows stored; an empty list sends nothing.
  platform::Task<std::vector<Milestone>> seedPresets(
      const std::vector<MilestoneCatalog::Preset>& presets, platform::Uuid userId) const;
  // Sets the milestone's "achieved_at" to `at` (it cannot be cleared); a missing row is no error.
  platform::Task<void> markAchieved(platform::Uuid id, platform::Date at) const;
  // A missing row is no error.
  platform::Task<void> delete_(platform::Uuid id) const;
};

}  // namespace vorn
