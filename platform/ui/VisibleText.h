#pragma once

#include <optional>

#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Text.h"

namespace platform::ui {

// The lower bounds the cap below assumes of a glyph at its size: no grapheme that shows anything
// advances less than a tenth of an em (the families' narrowest, the stress marks, take 0.14), and
// no line is less than an em tall (theirs are 1.16 to 1.45).
inline constexpr double narrowestGraphemeEm = 0.1;
inline constexpr double shortestLineEm = 1.0;
// Unicode's stream-safe form allows 30 combining marks after a base; a cluster of more marks than
// that comes from no real text, and shaping one costs the square of its length.
inline constexpr int mostScalarsPerGrapheme = 32;

struct VisiblePart {
  TextContent content;
  // Set when text was left out of a wrapped text without a line limit: the most lines it can
  // show, to lay it out with as its limit, so that the lines past those are not laid out either.
  std::optional<int> lineLimit{};
};

// The part of `content` that can ever be seen when it is laid out in `width` (none: on one line
// per paragraph) and `height` (none: as tall as it needs) within a picture of `canvas` points,
// with the environment's line limit, at any scale down to its minimum scale factor: at most the
// lines that fit, each at most as many graphemes as fit the width at the narrowest, and at most
// `mostScalarsPerGrapheme` scalars of any grapheme. A grapheme that draws nothing (see
// InvisibleText.h) takes no room on a line; a line keeps as many of them as graphemes it can show,
// and of a longer run only its first and last. What lies past that is left out, so that the work
// of laying a text out stays bounded by what shows; a text that fits is returned unchanged.
VisiblePart visiblePart(const TextContent& content, const Environment& environment,
                        std::optional<double> width, std::optional<double> height, Size canvas);

}  // namespace platform::ui
