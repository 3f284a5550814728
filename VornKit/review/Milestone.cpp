#include "VornKit/review/Milestone.h"

namespace vorn {

Milestone Milestone::fromJSON(const platform::json::Object& o) {
  // Designated initialisers run in order, so keys are read (and the first failure reported) in
  // field order.
  return Milestone{
      .id = o.required<platform::Uuid>("id"),
      .userId = o.required<platform::Uuid>("user_id"),
      .kind = o.required<MilestoneKind>("kind"),
      .metric = o.required<MilestoneMetric>("metric"),
      .target = o.required<std::int64_t>("target"),
      .name = o.required<std::string>("name"),
      .achievedAt = o.optional<platform::Date>("achieved_at"),
      .createdAt = o.required<platform::Date>("created_at"),
  };
}

void Milestone::toJSON(platform::json::Writer& w) const {
  w.field("id", id);
  w.field("user_id", userId);
  w.field("kind", kind);
  w.field("metric", metric);
  w.field("target", target);
  w.field("name", name);
  w.field("achieved_at", achievedAt);
  w.field("created_at", createdAt);
}

}  // namespace vorn
