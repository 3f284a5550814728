#pragma once

#include "VornKit/review/MedalSeries.h"
#include "VornKit/review/MedalSpec.h"
#include "VornKit/review/MedalStatus.h"
#include "VornKit/review/MilestoneMetric.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The built-in medal catalogue: four series, one per metric, of three medals each, and the
// presets each user's preset milestone rows are seeded from. The lists are built once per
// process on first use (from any thread) and never change; every call here is pure.
struct MilestoneCatalog {
  MilestoneCatalog() = delete;

  // The seed of one preset milestone row.
  struct Preset {
    MilestoneMetric metric = MilestoneMetric::streak;
    std::int64_t target = 0;
    std::string name;

    Preset(MilestoneMetric metric, std::int64_t target, std::string name)
        : metric(metric), target(target), name(std::move(name)) {}

    friend bool operator==(const Preset& a, const Preset& b);
  };

  // The four series: fire (streak), stone (mastered), sea (reviews), herb (total).
  static const std::vector<MedalSeries>& series();
  // The twelve medals, series by series, each series lowest target first.
  static const std::vector<MedalSpec>& allSpecs();
  // One preset per medal of allSpecs(), in the same order.
  static const std::vector<Preset>& presets();

  // The medal with exactly this metric and target, or nothing.
  static std::optional<MedalSpec> spec(MilestoneMetric metric, std::int64_t target);
  // The series of `metric` (every metric has one).
  static std::optional<MedalSeries> series(MilestoneMetric metric);
  // earned when achieved; else active while the figure is above 0; else locked.
  static MedalStatus status(bool achieved, std::int64_t current);
};

}  // namespace vorn
