#include "VornKit/model/CapturedWordText.h"

#include "platform/foundation/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

namespace vorn {
namespace {

namespace text = platform::text;

// The decoration a selection carries around a word, besides white space: quotes, brackets,
// punctuation, dashes and the leftovers of markup, as one literal.
constexpr char kDecorationCharacters[] =
    "\"'\u2018\u2019\u201C\u201D\u201E\u00AB\u00BB\u2039\u203A()[]{}<>,.;:!?\u2026\u00B7*_~/"
    "\\|\u2013\u2014-";
static_assert(sizeof(kDecorationCharacters) == 59 + 1);

struct WordInputTrimCharacters {
  std::unordered_set<char32_t> decoration;
  bool contains(char32_t scalar) const {
    return text::isWhitespaceOrNewline(scalar) || decoration.contains(scalar);
  }
};

const WordInputTrimCharacters& wordInputTrimCharacters() {
  static const WordInputTrimCharacters set = [] {
    const std::u32string scalars = text::scalars(kDecorationCharacters);
    return WordInputTrimCharacters{{scalars.begin(), scalars.end()}};
  }();
  return set;
}

const std::array<char32_t, 5>& allowedWordInputScalars() {
  static const std::array<char32_t, 5> scalars = {U' ', U'-', U'\'', U'\u2019', U'.'};
  return scalars;
}

const std::unordered_set<std::string>& programmaticJunkValues() {
  static const std::unordered_set<std::string> values = {"undefined", "null", "object object"};
  return values;
}

bool isLatinLetter(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || (c >= 0x100 && c <= 0x24F) ||
         (c >= 0x1E00 && c <= 0x1EFF);
}

bool isAllowedWordInputScalar(char32_t c) {
  if (isLatinLetter(c) || (c >= U'0' && c <= U'9')) return true;
  const auto& allowed = allowedWordInputScalars();
  return std::find(allowed.begin(), allowed.end(), c) != allowed.end();
}

char32_t firstScalar(std::string_view character) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(character.data());
  const auto length = static_cast<int32_t>(character.size());
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// A character counts as white space when its first scalar has the White_Space property, so a
// CR LF pair or a space carrying a combining mark is one white-space character.
std::string collapsingWhiteSpace(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool pendingSpace = false;
  text::forEachGrapheme(s, [&](std::string_view character) {
    if (text::isWhiteSpaceProperty(firstScalar(character))) {
      pendingSpace = !out.empty();
      return;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += character;
  });
  return out;
}

}  // namespace

std::string cleanWordInput(std::string_view input) {
  const std::string collapsed = collapsingWhiteSpace(text::nfkc(input));
  const auto& trimSet = wordInputTrimCharacters();
  return text::trimming(collapsed, [&](char32_t c) { return trimSet.contains(c); });
}

bool isLikelyEnglishWordInput(std::string_view input) {
  const std::u32string scalars = text::scalars(text::nfc(input));
  if (scalars.empty() || !isLatinLetter(scalars.front())) return false;
  return std::all_of(scalars.begin(), scalars.end(), isAllowedWordInputScalar);
}

bool isProgrammaticJunk(std::string_view input) {
  return programmaticJunkValues().contains(
      text::lowercased(text::trimmingWhitespacesAndNewlines(input)));
}

}  // namespace vorn
