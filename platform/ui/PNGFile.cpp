#include "platform/ui/PNGFile.h"

#include <cairo.h>
#include <png.h>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"

namespace platform::ui {

namespace {

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

bool isOpaque(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      if ((row[x] >> 24) != 0xFF) return false;
    }
  }
  return true;
}

// Cairo's rounding, so a picture reads back exactly as Cairo would have written it.
std::uint8_t unpremultiply(unsigned v, unsigned a) {
  return static_cast<std::uint8_t>(a == 0 ? 0 : (v * 255 + a / 2) / a);
}

void convertRow(const std::uint32_t* in, int width, bool opaque, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t argb = in[x];
    if (opaque) {
      *out++ = static_cast<unsigned char>(argb >> 16);
      *out++ = static_cast<unsigned char>(argb >> 8);
      *out++ = static_cast<unsigned char>(argb);
    } else {
      const unsigned a = argb >> 24;
      *out++ = unpremultiply((argb >> 16) & 0xFF, a);
      *out++ = unpremultiply((argb >> 8) & 0xFF, a);
      *out++ = unpremultiply(argb & 0xFF, a);
      *out++ = static_cast<unsigned char>(a);
    }
  }
}

// libpng's sink: the bytes collect in memory, so the file is written whole or not at all.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// Everything that libpng may longjmp out of lives in this function, which owns no C++ objects.
bool encode(png_structp png, png_infop info, std::string* out, const unsigned char* data, int width,
            int height, int stride, bool opaque, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendBytes, flushNothing);
  // Measured on a medium widget at 2x: unfiltered rows at zlib level 3 take a fifth of the time of
  // adaptive filtering at the default level, and the file comes out a little smaller than Cairo's.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 0xFF;
  png_set_bKGD(png, info, &white);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    convertRow(
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride),
        width, opaque, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

void writePNGFile(cairo_surface_t* surface, const std::filesystem::path& file) {
  auto fail = [&](const std::string& why) {
    return std::runtime_error("cannot write " + file.string() + ": " + why);
  };
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) throw fail("not an RGB image");
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface),
            height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (width <= 0 || height <= 0 || !data) throw fail("empty image");
  const bool opaque = format == CAIRO_FORMAT_RGB24 || isOpaque(data, width, height, stride);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * (opaque ? 3 : 4));

  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw fail("out of memory");
  }
  std::string bytes;
  const bool encoded = encode(png, info, &bytes, data, width, height, stride, opaque, row.data());
  png_destroy_write_struct(&png, &info);
  if (!encoded) throw fail(error.empty() ? "PNG encoding failed" : error);
  writeImageFile(file, bytes);
}

void writeImageFile(const std::filesystem::path& file, std::string_view bytes) {
  try {
    writeFileAtomically(file, bytes);
  } catch (const FileError& error) {
    throw std::runtime_error("cannot write " + file.string() + ": " + error.code().message());
  }
}

}  // namespace platform::ui
