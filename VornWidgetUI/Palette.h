#pragma once

#include <string_view>

#include "platform/ui/Color.h"

namespace vorn {

namespace ui = platform::ui;

// The widget's own colours, in a light and a dark set chosen per render by the colour scheme.
struct Palette {
  ui::Color paper, paper2, ink, ink2, muted, faint, line, line2, accent, accentInk, good, warn;

  // Each set is built once, on first use (safe from any thread), and never changes.
  static const Palette& light();
  static const Palette& dark();
};

// A colour from a text such as "#BC6A43": one leading "#" is dropped and the rest read as a
// hexadecimal number by the platform scanner; the low 24 bits give red, green and blue (each /255),
// opacity 1. Text with no hex digits to read gives black.
ui::Color colorFromHex(std::string_view hex);

}  // namespace vorn
