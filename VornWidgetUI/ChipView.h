#pragma once

#include <string>

#include "VornWidgetUI/Palette.h"
#include "platform/ui/View.h"

namespace vorn {

// A small capsule label. `neutral` is ink2 text on the paper2 capsule; `good` and `warn` are text
// in their colour on a 12 per cent tint of it, and `good` leads with a round check-mark badge.
struct ChipView {
  enum class Kind { neutral, good, warn };

  std::string text;
  Kind kind;
  Palette palette;

  ChipView(std::string text, Kind kind, Palette palette)
      : text(std::move(text)), kind(kind), palette(palette) {}

  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: stands in view lists like any view
};

}  // namespace vorn
