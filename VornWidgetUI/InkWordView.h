#pragma once

#include <string>

#include "VornWidgetUI/Palette.h"
#include "platform/ui/View.h"

namespace vorn {

// The focus word drawn in ink: a faint copy of the word with an ink copy over it that shows only on
// the bottom `fill` per cent of the word's box. Both copies are one line, shrinking to half of
// `fontSize` before they are cut, identically, so the ink stays over the faint letters. `fading`
// (the at-risk day) dims the faint copy only. A `fill` outside 0...100 is held to that range.
struct InkWordView {
  std::string word;
  double fontSize;
  int fill;
  bool fading;
  Palette palette;

  InkWordView(std::string word, double fontSize, int fill, bool fading, Palette palette)
      : word(std::move(word)), fontSize(fontSize), fill(fill), fading(fading), palette(palette) {}

  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: stands in view lists like any view
};

}  // namespace vorn
