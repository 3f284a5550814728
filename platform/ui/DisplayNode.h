#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Path.h"
#include "platform/ui/RadialGradient.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// One item of a laid-out tree, in widget coordinates (points, origin top-left). Groups carry
// opacity and masks; leaves are shapes (paths with a fill or stroke), texts and gradients.
struct DisplayNode {
  enum class Kind { group, shape, text, gradient };

  Kind kind = Kind::group;
  Rect frame;
  std::string tag;

  // group
  double opacity = 1;
  std::shared_ptr<const DisplayNode> mask;
  std::vector<DisplayNode> children;

  // shape: path in widget coordinates; paint.color is resolved
  Path path;
  ShapePaint paint;

  // text: what was measured, drawn at frame.origin
  TextRequest text;
  TextMetrics textMetrics;

  // gradient: filled over frame
  RadialGradientSpec gradient;

  // Depth-first, this node first; masks are not visited.
  void forEach(const std::function<void(const DisplayNode&)>& visit) const;
  const DisplayNode* find(std::string_view tag) const;
};

struct LayoutResult {
  Size size;
  DisplayNode root;
  std::optional<std::string> widgetURL;

  const DisplayNode* find(std::string_view tag) const { return root.find(tag); }
  // The frame of the view tagged `tag`; nullopt when no view has that tag.
  std::optional<Rect> frame(std::string_view tag) const;
  // Every text leaf in drawing order (inside `tag`'s subtree when given).
  std::vector<const DisplayNode*> texts(std::string_view tag = {}) const;
};

}  // namespace platform::ui
