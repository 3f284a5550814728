#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/review/MilestoneKind.h"
#include "VornKit/review/MilestoneMetric.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace vorn {

// A user's goal on one learning figure: one row of the backend table "milestones", identified
// by `id`. Preset rows are seeded from the medal catalogue, custom rows made by the user.
// Only `achievedAt` changes once a row exists; the caller sets it when the goal is reached.
// Equality and hashing cover all eight fields in order.
struct Milestone {
  platform::Uuid id;
  platform::Uuid userId;
  MilestoneKind kind = MilestoneKind::custom;
  MilestoneMetric metric = MilestoneMetric::streak;
  std::int64_t target = 0;  // in the metric's unit
  std::string name;
  std::optional<platform::Date> achievedAt;
  platform::Date createdAt{};

  bool isAchieved() const { return achievedAt.has_value(); }

  // Required: id, user_id, kind, metric, target, name, created_at; a missing or null
  // "achieved_at" is absent. A "kind" or "metric" outside its enumeration fails.
  static Milestone fromJSON(const platform::json::Object& object);
  // Keys in field order; an absent "achieved_at" is left out.
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(id, userId, kind, metric, target, name, achievedAt, createdAt);
  }
  friend bool operator==(const Milestone& a, const Milestone& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Milestone> {
  std::size_t operator()(const vorn::Milestone& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
