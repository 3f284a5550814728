#pragma once

#include <filesystem>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

// Writes an ARGB32 (or RGB24) image surface as an 8-bit PNG: RGB when every pixel is opaque, RGBA
// (not premultiplied) otherwise, with a white background chunk, as Cairo's own writer does. It
// compresses for speed rather than size: a widget picture is written once and read once.
// Throws std::runtime_error naming the file when it cannot be written.
void writePNGFile(cairo_surface_t* surface, const std::filesystem::path& file);

}  // namespace platform::ui
