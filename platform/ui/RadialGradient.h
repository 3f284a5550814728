#pragma once

#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

struct GradientStop {
  Color color;
  double location = 0;
  bool operator==(const GradientStop&) const = default;
};

struct RadialGradientSpec {
  std::vector<GradientStop> stops{};
  UnitPoint center;
  double startRadius = 0;
  double endRadius = 0;
  bool operator==(const RadialGradientSpec&) const = default;
};

// Fills what it is offered with colours spreading from `center` (a unit point of its own rect)
// between two radii in points. Colours given without locations are spread evenly.
class RadialGradient : public View {
 public:
  RadialGradient(std::vector<Color> colors, UnitPoint center, double startRadius, double endRadius);
  RadialGradient(std::vector<GradientStop> stops, UnitPoint center, double startRadius,
                 double endRadius);
};

}  // namespace platform::ui
