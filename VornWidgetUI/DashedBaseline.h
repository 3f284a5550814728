#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vorn {

namespace ui = platform::ui;

// The dashed rule under the ink word: 1.5 points high, as wide as it is offered, dashes of 3 on and
// 3 off starting with a full dash at its leading end.
struct DashedBaseline {
  ui::Color color;

  explicit DashedBaseline(ui::Color color) : color(color) {}

  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: stands in view lists like any view
};

}  // namespace vorn
