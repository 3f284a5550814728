#include "VornKit/model/HeadwordMatch.h"

#include "VornKit/model/WordFormVariants.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

// Each form's pattern is "\b" + the form as a literal + "\b", matched ignoring case with ICU.
// Compiling an ICU pattern costs more than matching sentences with it, so the usual case is
// answered without one: an ASCII form in a text where no character folds to ASCII letters other
// than the ASCII letters themselves. There a case-insensitive match of the form can only cover
// ASCII characters that equal it after ASCII lower-casing, and \b is decided exactly as ICU's
// matcher decides it (isWordBoundary below). Every other form and text goes through ICU itself.

namespace vorn {
namespace {

using platform::Regex;
using platform::Utf16Range;

bool isAscii(std::u16string_view units) {
  return std::all_of(units.begin(), units.end(), [](char16_t c) { return c < 0x80; });
}

std::u16string asciiLowered(std::u16string_view units) {
  std::u16string out(units);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// Full case folding, the relation ICU's case-insensitive matching is built on: when a pattern
// literal matches part of a text ignoring case, the folded literal occurs in the folded text.
std::u16string folded(std::u16string_view units) {
  if (isAscii(units)) return asciiLowered(units);
  icu::UnicodeString s(units.data(), static_cast<int32_t>(units.size()));
  s.foldCase(U_FOLD_CASE_DEFAULT);
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

// Frozen sets are safe to read from any thread.
const icu::UnicodeSet& wordCharacters() {
  // ICU's own definition of \w, which its \b tests against.
  static const icu::UnicodeSet* set = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto* s = new icu::UnicodeSet(icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
    s->freeze();
    return s;
  }();
  return *set;
}

// Non-ASCII characters whose full case folding holds an ASCII character (KELVIN SIGN, LATIN SMALL
// LETTER LONG S, ligatures such as U+FB01, ...): a text holding one takes ICU's path.
const icu::UnicodeSet& foldsToAscii() {
  static const icu::UnicodeSet* set = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet changing(icu::UnicodeString(u"[[:Changes_When_Casefolded:]-[\\u0000-\\u007F]]"), status);
    auto* s = new icu::UnicodeSet();
    for (int32_t r = 0; r < changing.getRangeCount(); ++r)
      for (UChar32 c = changing.getRangeStart(r); c <= changing.getRangeEnd(r); ++c) {
        icu::UnicodeString one(c);
        one.foldCase(U_FOLD_CASE_DEFAULT);
        for (int32_t i = 0; i < one.length(); ++i)
          if (one.charAt(i) < 0x80) s->add(c);
      }
    s->freeze();
    return s;
  }();
  return *set;
}

bool foldsOnlyAsciiToAscii(std::u16string_view text) {
  if (isAscii(text)) return true;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, length, c);
    if (c >= 0x80 && foldsToAscii().contains(c)) return false;
  }
  return true;
}

bool isCombining(UChar32 c) {
  return c >= 0x80 && (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR);
}

bool isWordCharacter(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return wordCharacters().contains(c);
}

// ICU's \b over UTF-16 input: never before a combining or format character; otherwise a boundary
// where the character at pos and the last non-combining character before it differ in being word
// characters (the ends of the text count as non-word).
bool isWordBoundary(std::u16string_view text, std::size_t pos) {
  const auto length = static_cast<int32_t>(text.size());
  auto at = static_cast<int32_t>(pos);
  bool isWord = false;
  if (at < length) {
    UChar32 c = 0;
    U16_GET(text.data(), 0, at, length, c);
    if (isCombining(c)) return false;
    isWord = isWordCharacter(c);
  }
  bool previousIsWord = false;
  while (at > 0) {
    UChar32 previous = 0;
    U16_PREV(text.data(), 0, at, previous);
    if (!isCombining(previous)) {
      previousIsWord = isWordCharacter(previous);
      break;
    }
  }
  return isWord != previousIsWord;
}

// The engine's left-to-right, non-overlapping search for \b form \b, for an ASCII form in a text
// that folds only ASCII to ASCII (lowered: the text with ASCII letters lower-cased).
std::vector<Utf16Range> literalWordMatches(std::u16string_view text, std::u16string_view lowered,
                                           std::u16string_view form) {
  std::vector<Utf16Range> found;
  if (form.empty()) return found;
  std::size_t from = 0;
  for (std::size_t at = lowered.find(form, from); at != std::u16string_view::npos; at = lowered.find(form, from)) {
    if (isWordBoundary(text, at) && isWordBoundary(text, at + form.size())) {
      found.push_back({at, form.size()});
      from = at + form.size();
    } else {
      from = at + 1;
    }
  }
  return found;
}

bool overlaps(const Utf16Range& a, const Utf16Range& b) {
  return a.length > 0 && b.length > 0 && a.location < b.end() && b.location < a.end();
}

bool splitsSurrogatePair(std::u16string_view text, std::size_t offset) {
  return offset > 0 && offset < text.size() && U16_IS_LEAD(text[offset - 1]) && U16_IS_TRAIL(text[offset]);
}

}  // namespace

struct HeadwordMatcher::Form {
  std::string text;
  std::u16string foldedText;  // for an ASCII form, the form itself (forms are lower case)
  bool ascii = false;
  std::once_flag compiled;
  std::optional<Regex> regex;

  const std::optional<Regex>& pattern() {
    std::call_once(compiled, [this] {
      regex = Regex::compile("\\b" + Regex::escapedLiteral(text) + "\\b", {.caseInsensitive = true});
    });
    return regex;
  }

  std::vector<Utf16Range> icuMatches(std::u16string_view text, std::u16string_view foldedWholeText) {
    // A form whose folded text is absent cannot match: spare it the search and the compile.
    if (foldedWholeText.find(foldedText) == std::u16string_view::npos) return {};
    const auto& compiledPattern = pattern();
    return compiledPattern ? compiledPattern->matches(text) : std::vector<Utf16Range>{};
  }
};

HeadwordMatcher::HeadwordMatcher(std::string_view word) {
  std::vector<std::pair<std::size_t, std::string>> byLength;
  for (const auto& form : wordFormVariants(word)) byLength.emplace_back(platform::text::graphemeCount(form), form);
  // Longest first; equal lengths in byte order only so that runs are repeatable.
  std::sort(byLength.begin(), byLength.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (auto& [length, text] : byLength) {
    auto form = std::make_unique<Form>();
    const std::u16string units = platform::text::toUtf16(text);
    form->ascii = isAscii(units);
    form->foldedText = form->ascii ? asciiLowered(units) : folded(units);
    form->text = std::move(text);
    forms_.push_back(std::move(form));
  }
}

HeadwordMatcher::~HeadwordMatcher() = default;

std::vector<Utf16Range> HeadwordMatcher::ranges(std::u16string_view text) const {
  std::vector<Utf16Range> accepted;
  if (forms_.empty() || text.empty()) return accepted;
  const bool literalPath = foldsOnlyAsciiToAscii(text);
  const std::u16string lowered = literalPath ? asciiLowered(text) : std::u16string();
  std::optional<std::u16string> foldedText;
  for (const auto& form : forms_) {
    std::vector<Utf16Range> matches;
    if (literalPath && form->ascii) {
      matches = literalWordMatches(text, lowered, form->foldedText);
    } else {
      if (!foldedText) foldedText = folded(text);
      matches = form->icuMatches(text, *foldedText);
    }
    for (const auto& match : matches) {
      if (splitsSurrogatePair(text, match.location) || splitsSurrogatePair(text, match.end())) continue;
      if (std::any_of(accepted.begin(), accepted.end(), [&](const auto& taken) { return overlaps(taken, match); }))
        continue;
      accepted.push_back(match);
    }
  }
  std::stable_sort(accepted.begin(), accepted.end(),
                   [](const auto& a, const auto& b) { return a.location < b.location; });
  return accepted;
}

std::vector<Utf16Range> HeadwordMatcher::ranges(std::string_view text) const {
  return ranges(std::u16string_view(platform::text::toUtf16(text)));
}

namespace {

// A review session matches each word against a few example sentences in a row, so each thread
// keeps the prepared forms of the words it met lately instead of preparing them per call.
const HeadwordMatcher& matcherFor(std::string_view word) {
  constexpr std::size_t kCapacity = 256;
  thread_local std::unordered_map<std::string, std::unique_ptr<HeadwordMatcher>> recent;
  const std::string key(word);
  if (auto found = recent.find(key); found != recent.end()) return *found->second;
  if (recent.size() >= kCapacity) recent.clear();
  return *recent.emplace(key, std::make_unique<HeadwordMatcher>(word)).first->second;
}

}  // namespace

std::vector<Utf16Range> headwordMatchRanges(std::string_view text, std::string_view word) {
  return matcherFor(word).ranges(text);
}

std::string maskHeadword(std::string_view text, std::string_view word) {
  const std::u16string units = platform::text::toUtf16(text);
  std::vector<Utf16Range> ranges = matcherFor(word).ranges(std::u16string_view(units));
  if (ranges.empty()) return std::string(text);
  std::u16string masked = units;
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.location > b.location; });
  for (const auto& range : ranges)
    platform::text::replaceUtf16Range(masked, range, std::u16string(range.length, u'_'));
  return platform::text::fromUtf16(masked);
}

}  // namespace vorn
