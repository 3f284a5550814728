#pragma once

#include <vector>

namespace vorn {

// When a newly saved word is shown again: seconds after it was saved.
struct GlanceNotificationSteps {
  static const std::vector<double>& standard() {
    static const std::vector<double> steps{300, 1800};
    return steps;
  }
};

}  // namespace vorn
