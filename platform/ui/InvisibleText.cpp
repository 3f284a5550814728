#include "platform/ui/InvisibleText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/foundation/Text.h"

namespace platform::ui {

namespace {

// Default-ignorable scalars that are drawn all the same (see the header).
bool isShownAnyway(char32_t c) {
  return c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180D) || c == 0x180F || c == 0x3164 || c == 0xFFA0 ||
         (c >= 0x1BCA0 && c <= 0x1BCA3);
}

}  // namespace

bool drawsNothing(char32_t scalar) {
  return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
         !isShownAnyway(scalar);
}

bool drawsNothing(std::string_view grapheme) {
  if (grapheme.empty()) return false;
  const auto length = static_cast<int32_t>(grapheme.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c = 0;
    U8_NEXT(grapheme.data(), offset, length, c);
    if (c < 0 || !drawsNothing(static_cast<char32_t>(c))) return false;
  }
  return true;
}

std::size_t visibleGraphemeCount(std::string_view text) {
  std::size_t count = 0;
  platform::text::forEachGrapheme(text, [&](std::string_view g) { count += !drawsNothing(g); });
  return count;
}

}  // namespace platform::ui
