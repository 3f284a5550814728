#pragma once

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"

namespace vorn {

namespace ui = platform::ui;

// The streak mark: a rhombus touching the middle of each side of its rectangle.
struct Diamond : ui::Shape<Diamond> {
  // Top middle, right middle, bottom middle, left middle, closed.
  ui::Path path(const ui::Rect& in) const;
};

}  // namespace vorn
