#pragma once

// Test support: a subview laid out alone with the fake measurer (a 10-point glyph 6 wide, lines
// 1.2 em high), and lookups in the laid-out tree.

#include <functional>
#include <vector>

#include "platform/ui/DisplayNode.h"
#include "platform/ui/FakeTextMeasurer.h"
#include "platform/ui/Layout.h"

namespace vorn::testing {

namespace ui = platform::ui;

inline ui::LayoutResult layAlone(const ui::View& view, ui::Size size = {300, 100}) {
  ui::FakeTextMeasurer measurer;
  return ui::layout(view.tag("subject"), size, ui::Environment{}, measurer);
}

inline std::vector<const ui::DisplayNode*> nodesWhere(
    const ui::DisplayNode& root, const std::function<bool(const ui::DisplayNode&)>& keep) {
  std::vector<const ui::DisplayNode*> out;
  root.forEach([&](const ui::DisplayNode& node) {
    if (keep(node)) out.push_back(&node);
  });
  return out;
}

inline std::vector<const ui::DisplayNode*> shapes(const ui::DisplayNode& root) {
  return nodesWhere(
      root, [](const ui::DisplayNode& n) { return n.kind == ui::DisplayNode::Kind::shape; });
}

inline std::vector<std::string> plainTexts(const std::vector<const ui::DisplayNode*>& texts) {
  std::vector<std::string> out;
  for (const auto* text : texts) out.push_back(text->text.plainText());
  return out;
}

}  // namespace vorn::testing
