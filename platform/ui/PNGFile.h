#pragma once

#include <filesystem>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

// Writes an ARGB32 (or RGB24) image surface as an 8-bit PNG: RGB when every pixel is opaque, RGBA
// (not premultiplied) otherwise, with a white background chunk, as Cairo's own writer does. It
// compresses for speed rather than size: a widget picture is written once and read once.
// The file is written as writeImageFile does. Throws std::runtime_error naming the file when it
// cannot be written.
void writePNGFile(cairo_surface_t* surface, const std::filesystem::path& file);

// Replaces `file` with the picture's `bytes` whole, or leaves it as it was: a reader never sees a
// cut picture, and a failed write leaves no temporary behind. Throws std::runtime_error
// ("cannot write <file>: <reason>") when the file cannot be written.
void writeImageFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform::ui
