#include "VornKit/review/MilestoneEvaluator.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace vorn {

std::vector<Milestone> MilestoneEvaluator::newlyAchieved(const std::vector<Milestone>& milestones,
                                                         const MilestoneMetrics& metrics) {
  std::vector<Milestone> reached;
  for (const Milestone& milestone : milestones) {
    if (!milestone.achievedAt && metrics.value(milestone.metric) >= milestone.target) {
      reached.push_back(milestone);
    }
  }
  return reached;
}

double MilestoneEvaluator::progress(const Milestone& milestone, const MilestoneMetrics& metrics) {
  if (milestone.target <= 0) return 1.0;
  const double fraction =
      static_cast<double>(metrics.value(milestone.metric)) / static_cast<double>(milestone.target);
  return std::clamp(fraction, 0.0, 1.0);
}

std::vector<MilestoneCatalog::Preset> MilestoneEvaluator::missingPresets(
    const std::vector<Milestone>& existing, const std::vector<MilestoneCatalog::Preset>& catalog) {
  std::unordered_set<std::string> present;
  for (const Milestone& row : existing) {
    if (row.kind == MilestoneKind::preset) present.insert(medalKey(row.metric, row.target));
  }
  std::vector<MilestoneCatalog::Preset> missing;
  for (const MilestoneCatalog::Preset& preset : catalog) {
    if (!present.contains(medalKey(preset.metric, preset.target))) missing.push_back(preset);
  }
  return missing;
}

}  // namespace vorn
