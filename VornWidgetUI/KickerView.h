#pragma once

#include <string>

#include "VornWidgetUI/Palette.h"
#include "platform/ui/View.h"

namespace vorn {

// The small status caption: a short rule, then the text upper-cased in a small monospaced face,
// in the accent ink colour, or the warning colour when `warn`. One line, shrinking to 60 per cent
// before it is cut.
struct KickerView {
  std::string text;
  bool warn;
  Palette palette;

  KickerView(std::string text, bool warn, Palette palette)
      : text(std::move(text)), warn(warn), palette(palette) {}

  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: stands in view lists like any view
};

}  // namespace vorn
