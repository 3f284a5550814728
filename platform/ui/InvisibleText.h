#pragma once

#include <cstddef>
#include <string_view>

namespace platform::ui {

// True for a scalar that the text stack draws as nothing and gives no room: Unicode's
// Default_Ignorable_Code_Point (zero-width space, non-joiner and joiner, word joiner, byte order
// mark, soft hyphen, direction marks and controls, variation selectors, tags...), which HarfBuzz
// hides, but for those that Pango still gives ink or room with our fonts: the four Hangul fillers
// (spacing glyphs by design), the shorthand format controls (which HarfBuzz shapes), the Mongolian
// free variation selectors, the Khmer inherent vowels and the Arabic letter mark. Any thread.
bool drawsNothing(char32_t scalar);

// True for a grapheme cluster every scalar of which draws nothing; false for the empty text. A
// cluster that carries such scalars after one that draws (an emoji sequence's joiners, a variation
// selector) draws.
bool drawsNothing(std::string_view grapheme);

// The grapheme clusters of `text` that draw something: the characters a reader sees.
std::size_t visibleGraphemeCount(std::string_view text);

}  // namespace platform::ui
