#include "platform/ui/RadialGradient.h"

#include "platform/ui/Node.h"

namespace platform::ui {

namespace {

std::vector<GradientStop> evenlySpread(const std::vector<Color>& colors) {
  std::vector<GradientStop> stops;
  const auto n = colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    stops.push_back({colors[i], n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0});
  }
  return stops;
}

}  // namespace

RadialGradient::RadialGradient(std::vector<Color> colors, UnitPoint center, double startRadius,
                               double endRadius)
    : RadialGradient(evenlySpread(colors), center, startRadius, endRadius) {}

RadialGradient::RadialGradient(std::vector<GradientStop> stops, UnitPoint center,
                               double startRadius, double endRadius) {
  Node node;
  node.kind = Node::Kind::gradient;
  node.payload.emplace<RadialGradientSpec>(
      RadialGradientSpec{std::move(stops), center, startRadius, endRadius});
  node_ = std::make_shared<const Node>(std::move(node));
}

}  // namespace platform::ui
