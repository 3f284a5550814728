#include "platform/ui/Renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/UI.h"

// Cairo keeps pools of freed surfaces and fontconfig its configuration for the life of the process;
// the leak checker would report those caches, which are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook
  return "leak:libcairo.so\nleak:libfontconfig.so\n";
}

namespace platform::ui {
namespace {

using Pixel = Bitmap::Pixel;

constexpr Color paper(251 / 255.0, 250 / 255.0, 246 / 255.0);
constexpr Color ink(37 / 255.0, 34 / 255.0, 28 / 255.0);
constexpr Color red(1, 0, 0);

Pixel pixel(const Color& c) {
  auto v = [](double x) { return static_cast<std::uint8_t>(std::lround(x * 255)); };
  return {v(c.red), v(c.green), v(c.blue), v(c.alpha)};
}

// The word "HH" inked over its bottom 55 per cent, on paper with a glow in the top-leading corner.
View sample() {
  const Text word = Text("HH").font(Font::system(60, Font::Weight::semibold, Font::Design::serif));
  const View inked = word.foregroundColor(ink).mask(
      GeometryReader([](const GeometryProxy& g) {
        return View(Rectangle().fill(Color::black()))
            .frame({.height = 55 * g.size.height / 100})
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::bottom});
      }),
      Alignment::bottom);
  const View glow = RadialGradient({Color(0.84, 0.77, 0.66).opacity(0.22), Color::clear()},
                                   UnitPoint{0.18, -0.1}, 0, 220);
  return VStack(HorizontalAlignment::leading, 0,
                {ZStack(Alignment::topLeading, {word.foregroundColor(red).opacity(0.5), inked})
                     .tag("word"),
                 Rectangle().fill(red).frame(40, 10).tag("bar"),
                 Text("今日待刻 · 3 词")
                     .font(Font::system(10, Font::Weight::medium, Font::Design::monospaced))})
      .padding(16)
      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
      .containerBackground(View(paper).overlay(glow, Alignment::topLeading))
      .widgetURL("vorn://review/today");
}

std::filesystem::path tempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("platform_ui_" + std::to_string(::getpid()) + "_" + name);
}

TEST(RendererTest, PNGAtTwiceTheSizeHasTheExpectedColoursAtChosenPoints) {
  const LayoutResult result = layoutForRendering(sample(), {364, 170}, {});
  const auto file = tempFile("sample.png");
  renderPNG(result, file, 2);
  const Bitmap bitmap = readPNG(file, 2);
  std::filesystem::remove(file);
  EXPECT_EQ(bitmap.width, 728);
  EXPECT_EQ(bitmap.height, 340);

  // Far from the glow the paper shows exactly; near its centre the glow darkens it.
  EXPECT_EQ(bitmap.at(362, 168), pixel(paper));
  EXPECT_NE(bitmap.at(60, 1), pixel(paper));

  const Rect bar = *result.frame("bar");
  EXPECT_EQ(bitmap.at(bar.midX(), bar.midY()), pixel(red));

  // Within the word's box, find a stem: ink low down, half-strength red high up, nothing inked
  // above 45%.
  const Rect word = *result.frame("word");
  bool inkBelow = false, faintAbove = false, inkAbove = false;
  for (double x = word.minX(); x < word.maxX(); x += 0.5) {
    const Pixel low = bitmap.at(x, word.minY() + word.height() * 0.75);
    const Pixel high = bitmap.at(x, word.minY() + word.height() * 0.35);
    inkBelow |= low == pixel(ink);
    inkAbove |= high == pixel(ink);
    faintAbove |= high.r > 240 && high.g < 140 && high.g > 110;
  }
  EXPECT_TRUE(inkBelow);
  EXPECT_TRUE(faintAbove);
  EXPECT_FALSE(inkAbove);
  EXPECT_EQ(result.widgetURL, "vorn://review/today");
}

TEST(RendererTest, SVGCarriesTheShapesAndTheirColours) {
  const LayoutResult result = layoutForRendering(sample(), {364, 170}, {});
  const auto file = tempFile("sample.svg");
  renderSVG(result, file);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(file);
  const std::string svg = text.str();
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 364 170\""), std::string::npos);
  EXPECT_NE(svg.find("fill:rgb(100%,0%,0%)"), std::string::npos);  // the bar
  EXPECT_NE(svg.find("radialGradient"), std::string::npos);        // the glow
  EXPECT_NE(svg.find("<mask"), std::string::npos);                 // the ink's mask
}

// The PNG holds exactly the pixels drawn: opaque pictures as RGB, translucent ones with straight
// alpha.
TEST(RendererTest, PNGReadsBackAsTheDrawnPixels) {
  const View translucent = ZStack({Circle().fill(red.opacity(0.4)).frame(30, 30),
                                   Text("Hi 刻").foregroundColor(ink.opacity(0.7))});
  for (const auto& [name, view] :
       {std::pair{"opaque", sample()}, std::pair{"translucent", translucent}}) {
    SCOPED_TRACE(name);
    const LayoutResult result = layoutForRendering(view, {120, 60}, {});
    const auto file = tempFile(std::string(name) + ".png");
    renderPNG(result, file, 2);
    const Bitmap read = readPNG(file, 2);
    std::filesystem::remove(file);
    const Bitmap drawn = renderBitmap(result, 2);
    EXPECT_EQ(read.width, drawn.width);
    EXPECT_EQ(read.height, drawn.height);
    EXPECT_TRUE(read.pixels == drawn.pixels);
  }
}

// The glow is painted only within its circle's box; nothing of it may be lost at the box's edges.
TEST(RendererTest, GlowReachesItsCircleOnEverySide) {
  const View glow = RadialGradient({Color(0.84, 0.77, 0.66).opacity(0.22), Color::clear()},
                                   UnitPoint{0.7, 0.4}, 0, 40);
  const Bitmap b = renderBitmap(layoutForRendering(View(paper).overlay(glow), {170.5, 90}, {}), 2);
  const Point c{0.7 * 170.5, 0.4 * 90};
  for (const Point offset :
       {Point{28, 0}, Point{-28, 0}, Point{0, 28}, Point{0, -28}, Point{20, 20}}) {
    EXPECT_NE(b.at(c.x + offset.x, c.y + offset.y), pixel(paper)) << offset.x << "," << offset.y;
  }
  EXPECT_EQ(b.at(c.x + 41, c.y), pixel(paper));
  EXPECT_EQ(b.at(5, 85), pixel(paper));
  EXPECT_EQ(b.at(169, 89), pixel(paper));
}

// The pixels of `result` drawn through Cairo's general path: recorded, then played onto an image.
std::vector<Pixel> drawnThroughRecording(const LayoutResult& result, double scale) {
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  cairo_scale(cr, scale, scale);
  draw(result, cr);
  cairo_destroy(cr);
  const ImageSize size = imageSize(result, scale);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
  cr = cairo_create(image);
  cairo_set_source_surface(cr, recording, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const auto file = tempFile("recorded.png");
  cairo_surface_write_to_png(image, file.c_str());
  cairo_surface_destroy(image);
  cairo_surface_destroy(recording);
  const Bitmap bitmap = readPNG(file, scale);
  std::filesystem::remove(file);
  return bitmap.pixels;
}

void fadeMaskedGroups(DisplayNode& node, double opacity) {
  if (node.mask) node.opacity = opacity;
  for (auto& child : node.children) fadeMaskedGroups(child, opacity);
}

// On an image target masks take shortcuts (an alpha-only mask, no group for an opaque masked
// view) and the glow is clipped to its circle; the pixels must be those of Cairo's general path.
TEST(RendererTest, ImageShortcutsDrawTheGeneralPathsPixels) {
  const View fade = RadialGradient({Color::black(), Color::black().opacity(0.3), Color::clear()},
                                   UnitPoint{0.3, 0.6}, 4, 70);
  const View word = Text("Vorn 刻").font(Font::system(44, Font::Weight::bold, Font::Design::serif));
  std::vector<LayoutResult> results;
  for (const auto& view :
       {sample(), View(paper).overlay(word.foregroundColor(ink).mask(fade)),
        View(paper).overlay(word.foregroundColor(red.opacity(0.8)).mask(fade).opacity(0.6)),
        word.foregroundColor(ink).mask(
            Rectangle().fill(Color::black().opacity(0.4)).frame({.height = 20}),
            Alignment::bottom)}) {
    results.push_back(layoutForRendering(view, {364, 170}, {}));
  }
  // A group both masked and translucent, which views build as two groups.
  results.push_back(results[1]);
  fadeMaskedGroups(results.back().root, 0.6);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(renderBitmap(results[i], 2).pixels == drawnThroughRecording(results[i], 2))
        << "picture " << i;
  }
}

TEST(RendererTest, UnwritableFileIsAnError) {
  const LayoutResult result = layoutForRendering(View(red), {10, 10}, {});
  EXPECT_THROW(renderPNG(result, "/nonexistent-dir/x.png", 1), std::runtime_error);
}

TEST(RendererTest, DashedStrokeStartsWithAFullDash) {
  struct Line : Shape<Line> {
    Path path(const Rect& r) const {
      Path p;
      p.move({0, r.midY()});
      p.addLine({r.maxX(), r.midY()});
      return p;
    }
  };
  const auto result = layoutForRendering(
      Line().stroke(red, StrokeStyle{.lineWidth = 2, .dash = {3, 3}}).frame({.height = 2}), {30, 2},
      {});
  const Bitmap b = renderBitmap(result, 2);
  EXPECT_EQ(b.at(1, 1), pixel(red));
  EXPECT_EQ(b.at(2.9, 1), pixel(red));
  EXPECT_EQ(b.at(4, 1).a, 0);
  EXPECT_EQ(b.at(7, 1), pixel(red));
}

TEST(RendererTest, PangoMeasuresTextWithCJKFallbackAndShrinksToFit) {
  auto& measurer = PangoTextMeasurer::shared();
  const ResolvedRun latin{"Vorn", Font::system(20, Font::Weight::semibold, Font::Design::serif),
                          ink, 0};
  const TextMetrics one = measurer.measure({{latin}});
  EXPECT_GT(one.size.width, 30);
  EXPECT_GT(one.firstBaseline, 10);
  EXPECT_EQ(one.lineCount, 1);
  const ResolvedRun cjk{"今日已刻入", Font::system(20), ink, 0};
  const TextMetrics chinese = measurer.measure({{cjk}});
  EXPECT_NEAR(chinese.size.width, 100, 5);  // one em per ideograph: a real CJK face, not boxes
  const TextMetrics cut = measurer.measure({{cjk}, 50.0, 1});
  EXPECT_TRUE(cut.truncated);
  EXPECT_LE(cut.size.width, 50);

  const auto fitted = layoutForRendering(Text("engraving")
                                             .font(Font::system(40))
                                             .lineLimit(1)
                                             .minimumScaleFactor(0.5)
                                             .frame({.width = 120})
                                             .tag("t"),
                                         {200, 100}, {});
  const auto* t = fitted.texts("t")[0];
  EXPECT_FALSE(t->textMetrics.truncated);
  EXPECT_LT(t->text.runs[0].font.size, 40);
  EXPECT_GE(t->text.runs[0].font.size, 20);
}

TEST(RendererTest, OneWidgetLaysOutAndDrawsWellUnderAHundredMilliseconds) {
#if defined(VORN_SANITIZED) || !defined(__OPTIMIZE__)
  GTEST_SKIP() << "timing means nothing in an unoptimised or sanitised build";
#endif
  (void)renderBitmap(layoutForRendering(sample(), {364, 170}, {}),
                     2);  // warm fontconfig and glyph caches
  // The best of a few runs: other tests share the machine, and a slow run says more about them.
  auto best = std::chrono::steady_clock::duration::max();
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto bitmap = renderBitmap(layoutForRendering(sample(), {364, 170}, {}), 2);
    best = std::min(best, std::chrono::steady_clock::now() - start);
    EXPECT_EQ(bitmap.width, 728);
  }
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best).count(), 100);
}

}  // namespace
}  // namespace platform::ui
