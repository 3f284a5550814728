#include "VornKit/backend/MilestonesRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "platform/backend/TableQuery.h"

namespace vorn {
namespace {

using platform::Task;
using platform::backend::Returning;
using Client = std::shared_ptr<platform::backend::BackendClient>;

constexpr const char* table = "milestones";

struct InsertPayload {
  std::string userId;
  MilestoneKind kind;
  MilestoneMetric metric;
  std::int64_t target;
  std::string name;

  void toJSON(platform::json::Writer& w) const {
    w.field("user_id", userId);
    w.field("kind", kind);
    w.field("metric", metric);
    w.field("target", target);
    w.field("name", name);
  }
};

struct AchievedPayload {
  platform::Date achievedAt;
  void toJSON(platform::json::Writer& w) const { w.field("achieved_at", achievedAt); }
};

Task<std::vector<Milestone>> listAllOf(Client supabase) {
  const auto query = supabase->from(table).select("*").order("created_at", {.ascending = true});
  co_return co_await query.execute<std::vector<Milestone>>();
}

Task<Milestone> insertCustomOf(Client supabase, InsertPayload payload) {
  const auto query =
      supabase->from(table).insert(payload, Returning::representation).select("*").single();
  co_return co_await query.execute<Milestone>();
}

Task<std::vector<Milestone>> seedPresetsOf(Client supabase,
                                           std::vector<MilestoneCatalog::Preset> presets,
                                           platform::Uuid userId) {
  if (presets.empty()) co_return std::vector<Milestone>{};
  std::vector<InsertPayload> payloads;
  payloads.reserve(presets.size());
  for (auto& preset : presets) {
    payloads.push_back({userId.lowercaseString(), MilestoneKind::preset, preset.metric,
                        preset.target, std::move(preset.name)});
  }
  const auto query = supabase->from(table).insert(payloads, Returning::representation).select("*");
  co_return co_await query.execute<std::vector<Milestone>>();
}

Task<void> markAchievedOf(Client supabase, platform::Uuid id, platform::Date at) {
  const auto query =
      supabase->from(table).update(AchievedPayload{at}).eq("id", id.lowercaseString());
  co_await query.executeDiscardingBody();
}

Task<void> deleteOf(Client supabase, platform::Uuid id) {
  const auto query = supabase->from(table).delete_().eq("id", id.lowercaseString());
  co_await query.executeDiscardingBody();
}

}  // namespace

Task<std::vector<Milestone>> MilestonesRepository::listAll() const {
  return databaseCall(listAllOf(supabase));
}

Task<Milestone> MilestonesRepository::insertCustom(MilestoneMetric metric, std::int64_t target,
                                                   std::string name, platform::Uuid userId) const {
  return databaseCall(insertCustomOf(supabase, {userId.lowercaseString(), MilestoneKind::custom,
                                                metric, target, std::move(name)}));
}

Task<std::vector<Milestone>> MilestonesRepository::seedPresets(
    const std::vector<MilestoneCatalog::Preset>& presets, platform::Uuid userId) const {
  return databaseCall(seedPresetsOf(supabase, presets, userId));
}

Task<void> MilestonesRepository::markAchieved(platform::Uuid id, platform::Date at) const {
  return databaseCall(markAchievedOf(supabase, id, at));
}

Task<void> MilestonesRepository::delete_(platform::Uuid id) const {
  return databaseCall(deleteOf(supabase, id));
}

}  // namespace vorn
