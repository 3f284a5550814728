#include "VornKit/widget/VornPalette.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(VornPaletteTest, PairsHoldTheirLightAndDarkValues) {
  struct Row {
    const VornColorPair& pair;
    std::uint32_t light, dark;
  };
  const Row rows[] = {
      {VornPalette::ink(), 0x25221C, 0xEFE9DF},       {VornPalette::ink2(), 0x5C574D, 0xC2B9A8},
      {VornPalette::muted(), 0x938D80, 0x8D8474},     {VornPalette::faint(), 0xB7B1A4, 0x6C6457},
      {VornPalette::line(), 0xECE9E1, 0x34302A},      {VornPalette::line2(), 0xF3F1EA, 0x2B2823},
      {VornPalette::paper(), 0xFBFAF6, 0x1B1916},     {VornPalette::paper2(), 0xF6F4EC, 0x24211C},
      {VornPalette::sidebar(), 0xF7F5EF, 0x201D19},   {VornPalette::card(), 0xFFFFFF, 0x2C2922},
      {VornPalette::futureBar(), 0xE3DDD0, 0x423D34},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.pair.light, VornRGBA(row.light, 1)) << std::hex << row.light;
    EXPECT_EQ(row.pair.dark, VornRGBA(row.dark, 1)) << std::hex << row.dark;
  }
  EXPECT_EQ(VornPalette::card().light.r(), 1);
  EXPECT_EQ(VornPalette::paper().dark.g(), 25 / 255.0);
}

TEST(VornPaletteTest, OklchPairsAndTheSoftAccent) {
  EXPECT_EQ(VornPalette::accent().light, VornRGBA::oklch(0.62, 0.13, 47, 1));
  EXPECT_EQ(VornPalette::accent().light, VornPalette::accent().dark);
  EXPECT_EQ(VornPalette::accent().light.r(), 0.7696087740108289);
  EXPECT_EQ(VornPalette::accentText().light, VornRGBA::oklch(0.48, 0.11, 46, 1));
  EXPECT_EQ(VornPalette::accentText().dark, VornRGBA::oklch(0.74, 0.12, 50, 1));
  EXPECT_EQ(VornPalette::good().dark, VornRGBA::oklch(0.62, 0.13, 150, 1));
  EXPECT_EQ(VornPalette::warn().light, VornRGBA::oklch(0.62, 0.16, 35, 1));
  EXPECT_EQ(VornPalette::amber().dark, VornRGBA::oklch(0.72, 0.12, 75, 1));
  for (bool dark : {false, true}) {
    const VornRGBA soft = VornPalette::accentSoft().resolve(dark);
    EXPECT_EQ(soft, VornPalette::accent().resolve(dark).withAlpha(0.13));
    EXPECT_EQ(soft.a(), 0.13);
  }
  const VornColorPair pair(VornRGBA(0x111111, 1), VornRGBA(0x222222, 1));
  EXPECT_EQ(pair.resolve(true), pair.dark);
  EXPECT_EQ(pair.resolve(false), pair.light);
}

TEST(VornPaletteTest, ConcurrentFirstUsesSeeOnePair) {
  std::vector<const VornColorPair*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &VornPalette::amber(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace vorn
