#pragma once

#include "VornKit/review/Milestone.h"
#include "VornKit/review/MilestoneCatalog.h"
#include "VornKit/review/MilestoneMetrics.h"

#include <vector>

namespace vorn {

// The milestone rules. Pure; any thread.
struct MilestoneEvaluator {
  MilestoneEvaluator() = delete;

  // The rows not yet achieved whose figure has reached their target, unchanged and in input
  // order; recording the achievement is the caller's.
  static std::vector<Milestone> newlyAchieved(const std::vector<Milestone>& milestones,
                                              const MilestoneMetrics& metrics);

  // How far the milestone's figure is towards its target, 0 to 1; 1 for a target of 0 or less.
  // Reads the current figure only, whether or not the row is achieved.
  static double progress(const Milestone& milestone, const MilestoneMetrics& metrics);

  // The presets of `catalog`, in its order, that no preset row of `existing` matches by metric
  // and target (names play no part; custom rows are ignored). A preset listed twice and missing
  // is returned twice.
  static std::vector<MilestoneCatalog::Preset> missingPresets(
      const std::vector<Milestone>& existing, const std::vector<MilestoneCatalog::Preset>& catalog);
};

}  // namespace vorn
