#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/review/EmblemKind.h"
#include "VornKit/review/MilestoneMetric.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace vorn {

// One medal of the built-in catalogue (MilestoneCatalog builds every one): the figure and
// target that earn it and the texts the app shows for it.
struct MedalSpec {
  MilestoneMetric metric = MilestoneMetric::streak;
  std::int64_t target = 0;
  std::string name;    // Chinese, two characters
  std::string enCode;  // English, in capitals
  std::string tier;    // "Ⅰ", "Ⅱ" or "Ⅲ" (U+2160 to U+2162)
  std::string blurb;   // a short Chinese phrase
  EmblemKind emblem = EmblemKind::spark;
  std::string unlockLine;  // a Chinese sentence stating the target

  // The metric's raw value, ':' and the target in plain decimal digits: "streak:7".
  std::string id() const;

  auto fields() const {
    return std::tie(metric, target, name, enCode, tier, blurb, emblem, unlockLine);
  }
  friend bool operator==(const MedalSpec& a, const MedalSpec& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

// The key that identifies a medal, and that ties a preset milestone row to its medal.
std::string medalKey(MilestoneMetric metric, std::int64_t target);

}  // namespace vorn
