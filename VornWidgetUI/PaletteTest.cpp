#include "VornWidgetUI/Palette.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

ui::Color rgb(int r, int g, int b) { return ui::Color(r / 255.0, g / 255.0, b / 255.0, 1); }

TEST(PaletteTest, ColorFromHexReadsLeadingHexDigitsAndKeepsTheLow24Bits) {
  struct Case {
    std::string_view text;
    ui::Color expected;
  };
  const Case cases[] = {
      {"#BC6A43", rgb(188, 106, 67)},
      {"BC6A43", rgb(188, 106, 67)},
      {"#bc6a43", rgb(188, 106, 67)},
      {"FFBC6A43", rgb(188, 106, 67)},   // higher bits are ignored
      {"#BC6A43zz", rgb(188, 106, 67)},  // the first non-hex character ends the number
      {"", rgb(0, 0, 0)},
      {"#", rgb(0, 0, 0)},
      {"zz", rgb(0, 0, 0)},
      {"##BC6A43", rgb(0, 0, 0)},  // only one "#" is dropped
      {"#6A43", rgb(0, 0x6A, 0x43)},
  };
  for (const auto& c : cases) EXPECT_EQ(colorFromHex(c.text), c.expected) << c.text;
}

TEST(PaletteTest, LightAndDarkSetsHoldTheirTwelveColours) {
  const Palette& l = Palette::light();
  const Palette& d = Palette::dark();
  const ui::Color light[] = {l.paper, l.paper2, l.ink,    l.ink2,      l.muted, l.faint,
                             l.line,  l.line2,  l.accent, l.accentInk, l.good,  l.warn};
  const ui::Color dark[] = {d.paper, d.paper2, d.ink,    d.ink2,      d.muted, d.faint,
                            d.line,  d.line2,  d.accent, d.accentInk, d.good,  d.warn};
  const ui::Color expectedLight[] = {
      rgb(0xfb, 0xfa, 0xf6), rgb(0xf6, 0xf4, 0xec), rgb(0x25, 0x22, 0x1c), rgb(0x5c, 0x57, 0x4d),
      rgb(0x93, 0x8d, 0x80), rgb(0xb7, 0xb1, 0xa4), rgb(0xec, 0xe9, 0xe1), rgb(0xf3, 0xf1, 0xea),
      rgb(0xBC, 0x6A, 0x43), rgb(0x8A, 0x4E, 0x30), rgb(0x3B, 0x9A, 0x6D), rgb(0xC8, 0x55, 0x3A)};
  const ui::Color expectedDark[] = {
      rgb(0x1b, 0x19, 0x16), rgb(0x24, 0x21, 0x1c), rgb(0xef, 0xe9, 0xdf), rgb(0xc2, 0xb9, 0xa8),
      rgb(0x8d, 0x84, 0x74), rgb(0x6c, 0x64, 0x57), rgb(0x34, 0x30, 0x2a), rgb(0x2b, 0x28, 0x23),
      rgb(0xBC, 0x6A, 0x43), rgb(0xCE, 0x8C, 0x5F), rgb(0x3B, 0x9A, 0x6D), rgb(0xC8, 0x55, 0x3A)};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(light[i], expectedLight[i]) << "light field " << i;
    EXPECT_EQ(dark[i], expectedDark[i]) << "dark field " << i;
  }
  EXPECT_NE(l.accentInk, d.accentInk);
  EXPECT_EQ(&Palette::light(), &l);  // built once
}

}  // namespace
}  // namespace vorn
