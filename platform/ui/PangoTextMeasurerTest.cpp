#include "platform/ui/PangoTextMeasurer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <unicode/uchar.h>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/ui/InvisibleText.h"

namespace platform::ui {
namespace {

// The pixels of `request` drawn by `measurer` at twice its size.
std::vector<unsigned char> drawn(PangoTextMeasurer& measurer, const TextRequest& request) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 240);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 2, 2);
  PangoLayout* layout = measurer.createLayout(request, cr);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(
      data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 240);
  cairo_surface_destroy(surface);
  return pixels;
}

// Taking a text from our families' fonts alone must never change it: every text, those the
// families hold and those they don't, measures and draws as with all the system's fonts.
TEST(PangoTextMeasurerTest, FamiliesFirstMeasuresAndDrawsAsAllSystemFonts) {
  PangoTextMeasurer familiesFirst(PangoTextMeasurer::FontSelection::familiesFirst);
  PangoTextMeasurer allFonts(PangoTextMeasurer::FontSelection::allSystemFonts);
  const Color ink(0.15, 0.13, 0.11);
  auto run = [&](std::string text, Font font, double tracking = 0) {
    return ResolvedRun{std::move(text), font, ink, tracking};
  };
  const Font serif = Font::system(34, Font::Weight::semibold, Font::Design::serif);
  const Font mono = Font::system(10, Font::Weight::medium, Font::Design::monospaced);
  const TextRequest requests[] = {
      {{run("ephemeral", serif)}},
      {{run("/ɪˈfem(ə)rəl/", Font::system(12).italic())}},
      {{run("短暂的；转瞬即逝的", Font::system(15, Font::Weight::bold))}},
      {{run("刻入中 · 还剩 ", mono, 1.2), run("7", mono.monospacedDigit()), run(" 词", mono)}},
      {{run("Fame in the world of rock and pop is largely ephemeral. "
            "摇滚和流行音乐界的名气大多转瞬即逝。",
            Font::system(13, Font::Weight::regular, Font::Design::serif))},
       120.0,
       2},
      {{run("Straße ẞ مرحبا", Font::system(14))}},
      {{run("Straße ẞ", mono)}},              // outside the monospaced families
      {{run("नमस्ते ☔ 😀", Font::system(14))}},  // outside every family
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.plainText());
    const TextMetrics a = familiesFirst.measure(request), b = allFonts.measure(request);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.firstBaseline, b.firstBaseline);
    EXPECT_EQ(a.lineCount, b.lineCount);
    EXPECT_EQ(a.truncated, b.truncated);
    EXPECT_TRUE(drawn(familiesFirst, request) == drawn(allFonts, request));
  }
}

// The characters called invisible are exactly the default-ignorable ones that Pango gives neither
// ink nor room with our fonts: after a text each of them leaves it as it is without it, in every
// family, and each of the others draws or takes room in some family.
TEST(PangoTextMeasurerTest, WhatDrawsNothingIsTheDefaultIgnorablesPangoHides) {
  PangoTextMeasurer measurer;
  std::vector<char32_t> ignorables;
  for (char32_t c = 0; c < 0x20000; ++c) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
      ignorables.push_back(c);
  }
  // Of the tags and the supplementary variation selectors, alike in every property, the ends.
  ignorables.insert(ignorables.end(), {0xE0001, 0xE0020, 0xE007F, 0xE0100, 0xE01EF, 0xE0FFF});
  const Font::Design designs[] = {Font::Design::default_, Font::Design::serif,
                                  Font::Design::monospaced};
  const auto request = [](const std::string& text, Font::Design design) {
    return TextRequest{
        {{"Ab Vo" + text, Font::system(20, Font::Weight::semibold, design), Color::black(), 0}}};
  };
  std::vector<std::pair<std::vector<unsigned char>, Size>> without;
  for (const auto design : designs)
    without.emplace_back(drawn(measurer, request("", design)),
                         measurer.measure(request("", design)).size);
  for (const char32_t c : ignorables) {
    std::string character;
    platform::text::appendScalar(character, c);
    std::size_t unchanged = 0;
    for (std::size_t d = 0; d < std::size(designs); ++d) {
      const TextRequest with = request(character, designs[d]);
      unchanged += drawn(measurer, with) == without[d].first &&
                   measurer.measure(with).size == without[d].second;
    }
    EXPECT_EQ(unchanged == std::size(designs), drawsNothing(c))
        << std::hex << "U+" << static_cast<std::uint32_t>(c);
  }
}

// Tracking spaces the characters that draw: a tracked text with runs of ones that draw nothing in
// it is drawn, kerned, as without them; a run of direction marks takes no tracking either.
TEST(PangoTextMeasurerTest, ATrackedTextIsDrawnAsWithoutWhatDrawsNothingInIt) {
  PangoTextMeasurer measurer;
  const auto request = [](const std::string& run) {
    return TextRequest{
        {{run + "AVAT" + run + "o To" + run,
          Font::system(44, Font::Weight::semibold, Font::Design::serif), Color::black(), -0.6}}};
  };
  const auto repeated = [](const char* piece) {
    std::string run;
    for (int i = 0; i < 20; ++i) run += piece;
    return run;
  };
  const TextRequest plain = request("");
  for (const char* piece : {"\u200B", "\u2060", "\uFEFF", "\u00AD", "\u200B\u200C\u200D"}) {
    const TextRequest with = request(repeated(piece));
    SCOPED_TRACE(with.plainText().substr(0, 6));
    EXPECT_EQ(measurer.measure(with).size, measurer.measure(plain).size);
    EXPECT_TRUE(drawn(measurer, with) == drawn(measurer, plain));
  }
  EXPECT_NEAR(measurer.measure(request(repeated("\u200E"))).size.width,
              measurer.measure(plain).size.width, 0.6 * 2);
}

// A line limit counts the lines of every paragraph together, and the last line kept ends in "…"
// whether it ends its paragraph or is full.
TEST(PangoTextMeasurerTest, LineLimitCountsTheLinesOfAllParagraphs) {
  PangoTextMeasurer measurer;
  const auto request = [](std::string text, std::optional<int> lineLimit) {
    return TextRequest{{{std::move(text), Font::system(20), Color::black(), 0}}, 200.0, lineLimit};
  };
  const double line = measurer.measure(request("一", 2)).size.height;
  for (const char* text : {"一\n二\n三\n四", "一\n二二二二二二二二二二二二二二二二二二二二\n三"}) {
    SCOPED_TRACE(text);
    const TextMetrics cut = measurer.measure(request(text, 2));
    EXPECT_EQ(cut.lineCount, 2);
    EXPECT_TRUE(cut.truncated);
    EXPECT_NEAR(cut.size.height, 2 * line, 0.5);  // an ellipsis from another font may be taller
    EXPECT_FALSE(measurer.measure(request(text, std::nullopt)).truncated);
  }
  EXPECT_EQ(measurer.measure(request("一\n二", 2)).lineCount, 2);
  EXPECT_FALSE(measurer.measure(request("一\n二", 2)).truncated);
}

// Past about 2.1 million points Pango's 32-bit units wrap round: a text that long is measured and
// drawn only as far as they hold, and says it was cut.
TEST(PangoTextMeasurerTest, ATextPastPangosRangeIsCutToWhatItHolds) {
  PangoTextMeasurer measurer;
  const TextRequest request{
      {{std::string(1000000, 'a'), Font::system(44), Color::black(), 0}}, std::nullopt, 1};
  const TextMetrics metrics = measurer.measure(request);
  EXPECT_TRUE(metrics.truncated);
  EXPECT_GT(metrics.size.width, 50000);
  EXPECT_LT(metrics.size.width, 2097152);
  TextRequest inLine = request;
  inLine.width = 300;
  const TextMetrics cut = measurer.measure(inLine);
  EXPECT_TRUE(cut.truncated);
  EXPECT_GT(cut.size.width, 250);
  EXPECT_LE(cut.size.width, 300);
}

}  // namespace
}  // namespace platform::ui
