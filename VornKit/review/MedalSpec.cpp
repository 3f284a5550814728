#include "VornKit/review/MedalSpec.h"

namespace vorn {

std::string medalKey(MilestoneMetric metric, std::int64_t target) {
  std::string key(rawValue(metric));
  key += ':';
  key += std::to_string(target);
  return key;
}

std::string MedalSpec::id() const { return medalKey(metric, target); }

}  // namespace vorn
