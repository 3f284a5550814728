#include "VornKit/widget/VornRGBA.h"

#include <gtest/gtest.h>
#include <cmath>

namespace vorn {
namespace {

TEST(VornRGBATest, OklchReproducesTheCheckValuesBitForBit) {
  struct Row {
    double l, c, h, r, g, b;
  };
  const Row rows[] = {
      {0.62, 0.13, 47, 0.7696087740108289, 0.41749841756686346, 0.2301282698823241},
      {0.48, 0.11, 46, 0.559288436320772, 0.27649384168181346, 0.1282315086098169},
      {0.74, 0.12, 50, 0.906844400922862, 0.5776474521906554, 0.3882382626230987},
      {0.62, 0.13, 150, 0.2581088462469366, 0.609900221695066, 0.35467921794869095},
      {0.62, 0.16, 35, 0.8328672116720435, 0.356834973034862, 0.24017746063114187},
      {0.72, 0.12, 75, 0.8166892810472677, 0.599564123116646, 0.2700437268947141},
      {1, 0, 0, 0.9999999999999999, 0.9999999999999999, 0.9999999999999999},
      {0, 0, 0, 0, 0, 0},
      {0.7, 0.4, 30, 1, 0, 0},  // far outside the gamut: clamped
  };
  for (const auto& row : rows) {
    const VornRGBA c = VornRGBA::oklch(row.l, row.c, row.h, 0.25);
    EXPECT_EQ(c.r(), row.r) << row.l << " " << row.c << " " << row.h;
    EXPECT_EQ(c.g(), row.g) << row.l << " " << row.c << " " << row.h;
    EXPECT_EQ(c.b(), row.b) << row.l << " " << row.c << " " << row.h;
    EXPECT_EQ(c.a(), 0.25);
  }
}

TEST(VornRGBATest, OklchKeepsEveryComponentInRangeAndPassesAlphaThrough) {
  for (double h = 0; h < 360; h += 15) {
    const VornRGBA c = VornRGBA::oklch(0.9, 0.5, h, 2);
    for (double v : {c.r(), c.g(), c.b()}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 1);
    }
    EXPECT_EQ(c.a(), 2);
  }
  const VornRGBA nan = VornRGBA::oklch(std::nan(""), 0, 0, 1);
  EXPECT_EQ(nan.r(), 0);
}

TEST(VornRGBATest, HexTakesTheLow24BitsOverTwoFiftyFive) {
  const VornRGBA white(0xFFFFFF, 1);
  EXPECT_EQ(white.r(), 1);
  EXPECT_EQ(white.g(), 1);
  EXPECT_EQ(white.b(), 1);
  EXPECT_EQ(VornRGBA(0x1000000, 0.5), VornRGBA(0x000000, 0.5));
  const VornRGBA c(0x1B1916, 1);
  EXPECT_EQ(c.r(), 27 / 255.0);
  EXPECT_EQ(c.g(), 25 / 255.0);
  EXPECT_EQ(c.b(), 22 / 255.0);
  EXPECT_EQ(c.withAlpha(0.13).a(), 0.13);
  EXPECT_EQ(c.withAlpha(0.13).r(), c.r());
}

}  // namespace
}  // namespace vorn
