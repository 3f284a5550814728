#include "VornKit/widget/VornPalette.h"

namespace vorn {

namespace {

VornColorPair hexPair(std::uint32_t light, std::uint32_t dark) {
  return {VornRGBA(light, 1), VornRGBA(dark, 1)};
}

VornColorPair same(VornRGBA colour) { return {colour, colour}; }

}  // namespace

// Function-local statics: built on first use, and the language makes concurrent first uses safe.
#define VORN_PAIR(name, value)                 \
  const VornColorPair& VornPalette::name() {   \
    static const VornColorPair pair = (value); \
    return pair;                               \
  }

VORN_PAIR(ink, hexPair(0x25221C, 0xEFE9DF))
VORN_PAIR(ink2, hexPair(0x5C574D, 0xC2B9A8))
VORN_PAIR(muted, hexPair(0x938D80, 0x8D8474))
VORN_PAIR(faint, hexPair(0xB7B1A4, 0x6C6457))
VORN_PAIR(line, hexPair(0xECE9E1, 0x34302A))
VORN_PAIR(line2, hexPair(0xF3F1EA, 0x2B2823))
VORN_PAIR(paper, hexPair(0xFBFAF6, 0x1B1916))
VORN_PAIR(paper2, hexPair(0xF6F4EC, 0x24211C))
VORN_PAIR(sidebar, hexPair(0xF7F5EF, 0x201D19))
VORN_PAIR(card, hexPair(0xFFFFFF, 0x2C2922))
VORN_PAIR(accent, same(VornRGBA::oklch(0.62, 0.13, 47, 1)))
VORN_PAIR(accentSoft, same(accent().light.withAlpha(0.13)))
VORN_PAIR(accentText,
          VornColorPair(VornRGBA::oklch(0.48, 0.11, 46, 1), VornRGBA::oklch(0.74, 0.12, 50, 1)))
VORN_PAIR(futureBar, hexPair(0xE3DDD0, 0x423D34))
VORN_PAIR(good, same(VornRGBA::oklch(0.62, 0.13, 150, 1)))
VORN_PAIR(warn, same(VornRGBA::oklch(0.62, 0.16, 35, 1)))
VORN_PAIR(amber, same(VornRGBA::oklch(0.72, 0.12, 75, 1)))

#undef VORN_PAIR

}  // namespace vorn
