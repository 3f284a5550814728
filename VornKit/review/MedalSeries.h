#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/review/MedalSpec.h"
#include "VornKit/review/MilestoneMetric.h"

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vorn {

// The three medals of one metric, lowest target first; built only by MilestoneCatalog.
struct MedalSeries {
  std::string key;   // short English key, lower case; also the series' identity
  std::string name;  // Chinese, two characters
  std::string code;  // English, in capitals
  MilestoneMetric metric = MilestoneMetric::streak;
  std::vector<MedalSpec> tiers;

  const std::string& id() const { return key; }
  // The counting word of the series' metric.
  std::string_view unit() const { return vorn::unit(metric); }

  auto fields() const { return std::tie(key, name, code, metric, tiers); }
  friend bool operator==(const MedalSeries& a, const MedalSeries& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn
