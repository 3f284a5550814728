#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ui/DisplayNode.h"
#include "platform/ui/Layout.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

// Lays `root` out with the shared PangoTextMeasurer, ready for any of the calls below.
LayoutResult layoutForRendering(const View& root, Size size, const Environment& environment);

// Draws a laid-out tree with Cairo; text through the shared PangoTextMeasurer, so lay out with it.
void draw(const LayoutResult& result, cairo_t* cr);

// The pixels a tree takes at `scale`: its size in points times the scale, rounded up.
struct ImageSize {
  int width = 0;
  int height = 0;
};
ImageSize imageSize(const LayoutResult& result, double scale);
// Draws the tree at `scale` onto an image surface of (at least) that size, and flushes it.
void drawImage(const LayoutResult& result, double scale, cairo_surface_t* image);

// Write the tree as a PNG of size * scale pixels (the host uses scale 2), or as an SVG in points.
// The file is replaced whole or left as it was; throw std::runtime_error with a description
// when it cannot be written.
void renderPNG(const LayoutResult& result, const std::filesystem::path& file, double scale = 2);
void renderSVG(const LayoutResult& result, const std::filesystem::path& file);

// Pixels of a render held in memory, straight (not premultiplied) RGBA 0...255.
struct Bitmap {
  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
  };
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;
  // The pixel covering the point (x, y) in points at the bitmap's scale.
  Pixel at(double x, double y) const;
  double scale = 1;
};
Bitmap renderBitmap(const LayoutResult& result, double scale = 2);
// Reads a PNG file back (for tests and tools).
Bitmap readPNG(const std::filesystem::path& file, double scale = 1);

}  // namespace platform::ui
