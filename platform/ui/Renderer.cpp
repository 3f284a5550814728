#include "platform/ui/Renderer.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/ui/PNGFile.h"
#include "platform/ui/PangoTextMeasurer.h"

namespace platform::ui {

namespace {

// Image targets take the shortcuts below; vector output keeps the structure it always had.
bool drawsPixels(cairo_t* cr) {
  return cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
}

void setColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// Cairo has no quadratic curves: each is raised to the cubic with the same shape.
void tracePath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  Point current;
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      case Path::Element::Kind::move:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        current = e.points[0];
        break;
      case Path::Element::Kind::line:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        current = e.points[0];
        break;
      case Path::Element::Kind::quadCurve: {
        const Point end = e.points[0], c = e.points[1];
        const Point c1{current.x + 2.0 / 3.0 * (c.x - current.x),
                       current.y + 2.0 / 3.0 * (c.y - current.y)};
        const Point c2{end.x + 2.0 / 3.0 * (c.x - end.x), end.y + 2.0 / 3.0 * (c.y - end.y)};
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
        current = end;
        break;
      }
      case Path::Element::Kind::curve:
        cairo_curve_to(cr, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y,
                       e.points[0].x, e.points[0].y);
        current = e.points[0];
        break;
      case Path::Element::Kind::close: {
        cairo_close_path(cr);
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        current = {x, y};
        break;
      }
    }
  }
}

cairo_line_cap_t cap(LineCap c) {
  switch (c) {
    case LineCap::butt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::round: return CAIRO_LINE_CAP_ROUND;
    case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join(LineJoin j) {
  switch (j) {
    case LineJoin::miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

void drawShape(cairo_t* cr, const DisplayNode& node) {
  tracePath(cr, node.path);
  setColor(cr, node.paint.color.value_or(Color::black()));
  if (const auto& s = node.paint.stroke) {
    cairo_set_line_width(cr, s->lineWidth);
    cairo_set_line_cap(cr, cap(s->lineCap));
    cairo_set_line_join(cr, join(s->lineJoin));
    cairo_set_miter_limit(cr, s->miterLimit);
    cairo_set_dash(cr, s->dash.data(), static_cast<int>(s->dash.size()), s->dashPhase);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  } else {
    cairo_set_fill_rule(cr, node.paint.fillRule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                     : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
}

// Past its outer circle a radial gradient pads with its outermost stop. When that stop is clear
// nothing is painted there, so the fill can be clipped to the circle's box: pixman computes every
// pixel it fills (the costliest part of drawing a widget), and the glow's circle covers a fraction
// of the larger widgets. The box is in whole device pixels, so each pixel inside it is covered as
// without the clip. Returns whether there is anything left to paint.
bool clipToGradientCircle(cairo_t* cr, const Rect& frame, const RadialGradientSpec& g,
                          Point center) {
  // Cairo orders stops by location, keeping the given order among equal ones: the last is
  // outermost.
  const GradientStop* outer = &g.stops.front();
  for (const auto& stop : g.stops) {
    if (stop.location >= outer->location) outer = &stop;
  }
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Pixman places the pattern in fixed point relative to the area it composites. Only under a
  // power-of-two scale with whole-pixel offsets is that placement exact, so that a smaller area
  // leaves every pixel's value as it was; under other transforms the whole frame is filled.
  int exponent = 0;
  const bool exact = m.xy == 0 && m.yx == 0 && m.xx == m.yy && std::frexp(m.xx, &exponent) == 0.5 &&
                     m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
  // Vector output gains nothing from the clip, only a longer file.
  if (!drawsPixels(cr) || !exact || outer->color.alpha != 0 || !(g.endRadius > g.startRadius) ||
      g.startRadius < 0)
    return true;
  double x0 = center.x - g.endRadius, y0 = center.y - g.endRadius, x1 = center.x + g.endRadius,
         y1 = center.y + g.endRadius;
  double fx0 = frame.minX(), fy0 = frame.minY(), fx1 = frame.maxX(), fy1 = frame.maxY();
  for (double* p : {&x0, &fx0}) cairo_user_to_device(cr, p, p == &x0 ? &y0 : &fy0);
  for (double* p : {&x1, &fx1}) cairo_user_to_device(cr, p, p == &x1 ? &y1 : &fy1);
  const auto [lowX, highX] = std::minmax(x0, x1);
  const auto [lowY, highY] = std::minmax(y0, y1);
  const double left = std::floor(lowX), top = std::floor(lowY), right = std::ceil(highX),
               bottom = std::ceil(highY);
  if (right <= std::min(fx0, fx1) || left >= std::max(fx0, fx1) || bottom <= std::min(fy0, fy1) ||
      top >= std::max(fy0, fy1)) {
    return false;
  }
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
  return true;
}

void drawGradient(cairo_t* cr, const DisplayNode& node) {
  const auto& g = node.gradient;
  if (g.stops.empty()) return;
  const Point c = g.center.in(node.frame);
  cairo_pattern_t* pattern =
      cairo_pattern_create_radial(c.x, c.y, g.startRadius, c.x, c.y, g.endRadius);
  for (std::size_t i = 0; i < g.stops.size(); ++i) {
    Color color = g.stops[i].color;
    // A fully clear stop takes its neighbour's hue, so the fade never passes through black.
    if (color.alpha == 0) {
      const auto& other = g.stops[i > 0 ? i - 1 : std::min(i + 1, g.stops.size() - 1)].color;
      color = Color(other.red, other.green, other.blue, 0);
    }
    cairo_pattern_add_color_stop_rgba(pattern, g.stops[i].location, color.red, color.green,
                                      color.blue, color.alpha);
  }
  cairo_save(cr);
  if (clipToGradientCircle(cr, node.frame, g, c)) {
    cairo_rectangle(cr, node.frame.minX(), node.frame.minY(), node.frame.width(),
                    node.frame.height());
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

void drawText(cairo_t* cr, const DisplayNode& node) {
  PangoLayout* layout = PangoTextMeasurer::shared().createLayout(node.text, cr);
  cairo_move_to(cr, node.frame.minX(), node.frame.minY());
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void drawNode(cairo_t* cr, const DisplayNode& node);

void drawGroup(cairo_t* cr, const DisplayNode& node) {
  const bool isolated = node.opacity < 1 || node.mask;
  if (!isolated) {
    for (const auto& child : node.children) drawNode(cr, child);
    return;
  }
  // Groups get an offscreen surface as large as the clip; bounding it by the group's frame (with
  // room for strokes and glyphs that reach outside it) keeps them cheap.
  const double margin = 8 + node.frame.height() / 2;
  cairo_save(cr);
  cairo_rectangle(cr, node.frame.minX() - margin, node.frame.minY() - margin,
                  node.frame.width() + 2 * margin, node.frame.height() + 2 * margin);
  cairo_clip(cr);
  cairo_push_group(cr);
  for (const auto& child : node.children) drawNode(cr, child);
  if (node.mask) {
    // A mask only gives its alpha, so on an image target an alpha-only surface holds it in a
    // quarter of the memory: the alpha of each pixel is computed alike.
    const bool pixels = drawsPixels(cr);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group_with_content(cr, pixels ? CAIRO_CONTENT_ALPHA : CAIRO_CONTENT_COLOR_ALPHA);
    drawNode(cr, *node.mask);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    if (pixels && node.opacity >= 1) {
      // Masking straight onto the target computes each pixel as masking into a clear group and
      // painting that over the target does, without a third surface as large as the clip.
      cairo_set_source(cr, content);
      cairo_mask(cr, mask);
      cairo_pattern_destroy(mask);
      cairo_pattern_destroy(content);
      cairo_restore(cr);
      return;
    }
    cairo_push_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
  }
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, node.opacity);
  cairo_restore(cr);
}

void drawNode(cairo_t* cr, const DisplayNode& node) {
  switch (node.kind) {
    case DisplayNode::Kind::group: drawGroup(cr, node); break;
    case DisplayNode::Kind::shape: drawShape(cr, node); break;
    case DisplayNode::Kind::text: drawText(cr, node); break;
    case DisplayNode::Kind::gradient: drawGradient(cr, node); break;
  }
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface drawToImage(const LayoutResult& result, double scale) {
  const ImageSize size = imageSize(result, scale);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height),
                  &cairo_surface_destroy);
  drawImage(result, scale, surface.get());
  return surface;
}

Bitmap toBitmap(cairo_surface_t* surface, double scale) {
  Bitmap bitmap;
  bitmap.width = cairo_image_surface_get_width(surface);
  bitmap.height = cairo_image_surface_get_height(surface);
  bitmap.scale = scale;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
  bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) *
                       static_cast<std::size_t>(bitmap.height));
  for (int y = 0; y < bitmap.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint32_t argb = row[x];
      const unsigned a = opaque ? 255u : argb >> 24;
      auto unpremultiply = [a](unsigned v) {
        return static_cast<std::uint8_t>(a == 0 ? 0 : (v * 255 + a / 2) / a);
      };
      bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                    static_cast<std::size_t>(x)] = {
          unpremultiply((argb >> 16) & 0xFF), unpremultiply((argb >> 8) & 0xFF),
          unpremultiply(argb & 0xFF), static_cast<std::uint8_t>(a)};
    }
  }
  return bitmap;
}

void check(cairo_status_t status, const std::filesystem::path& file) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + file.string() + ": " +
                             cairo_status_to_string(status));
  }
}

// Cairo's sink for a vector picture: the bytes collect in memory, so the file is written whole
// or not at all.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void draw(const LayoutResult& result, cairo_t* cr) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, result.size.width, result.size.height);
  cairo_clip(cr);
  drawNode(cr, result.root);
  cairo_restore(cr);
}

ImageSize imageSize(const LayoutResult& result, double scale) {
  return {static_cast<int>(std::ceil(result.size.width * scale)),
          static_cast<int>(std::ceil(result.size.height * scale))};
}

void drawImage(const LayoutResult& result, double scale, cairo_surface_t* image) {
  cairo_t* cr = cairo_create(image);
  cairo_scale(cr, scale, scale);
  draw(result, cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
}

void renderPNG(const LayoutResult& result, const std::filesystem::path& file, double scale) {
  const Surface surface = drawToImage(result, scale);
  writePNGFile(surface.get(), file);
}

void renderSVG(const LayoutResult& result, const std::filesystem::path& file) {
  std::string bytes;
  Surface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, result.size.width,
                                                      result.size.height),
                  &cairo_surface_destroy);
  check(cairo_surface_status(surface.get()), file);
  cairo_t* cr = cairo_create(surface.get());
  draw(result, cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()), file);
  writeImageFile(file, bytes);
}

Bitmap::Pixel Bitmap::at(double x, double y) const {
  const int px = static_cast<int>(std::floor(x * scale)),
            py = static_cast<int>(std::floor(y * scale));
  if (px < 0 || py < 0 || px >= width || py >= height) return {};
  return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(px)];
}

Bitmap renderBitmap(const LayoutResult& result, double scale) {
  const Surface surface = drawToImage(result, scale);
  return toBitmap(surface.get(), scale);
}

Bitmap readPNG(const std::filesystem::path& file, double scale) {
  Surface surface(cairo_image_surface_create_from_png(file.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot read " + file.string() + ": " +
                             cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return toBitmap(surface.get(), scale);
}

LayoutResult layoutForRendering(const View& root, Size size, const Environment& environment) {
  return layout(root, size, environment, PangoTextMeasurer::shared());
}

}  // namespace platform::ui
