#include "VornKit/model/HeadwordMatch.h"

#include "VornKit/model/WordFormVariants.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>

// Each form's pattern is "\b" + the form as a literal + "\b", matched ignoring case with ICU.
// Compiling an ICU pattern costs more than matching sentences with it, so the usual case is
// answered without one: an ASCII form in a text where no character folds to ASCII letters other
// than the ASCII letters themselves. There a case-insensitive match of the form can only cover
// ASCII characters that equal it after ASCII lower-casing, and \b is decided exactly as ICU's
// matcher decides it (isWordBoundary below). Every other form and text goes through ICU itself,
// searching only where the folded form occurs in the folded text with a word boundary at both
// ends, so a long text full of near misses costs a pass over it and not one attempt per position.
//
// A match whose start or end falls inside a user-perceived character (a letter followed by an
// emoji modifier, a character that ICU's \b sees through) is no place of the text's characters
// and is skipped.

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
    auto* s = new icu::UnicodeSet(
        icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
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
    const icu::UnicodeSet changing(
        icu::UnicodeString(u"[[:Changes_When_Casefolded:]-[\\u0000-\\u007F]]"), status);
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
  return c >= 0x80 &&
         (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR);
}

bool isWordCharacter(UChar32 c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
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

// Calls atMatch(start) for each place where needle occurs in haystack, overlapping ones included,
// in order; atMatch returns where the next place may start at the earliest. Knuth-Morris-Pratt, so
// a long needle in a text of near misses costs one pass and no more.
template <typename AtMatch>
void forEachOccurrence(std::u16string_view haystack, std::u16string_view needle,
                       AtMatch&& atMatch) {
  if (needle.empty() || needle.size() > haystack.size()) return;
  std::vector<std::size_t> border(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  std::size_t from = 0;
  for (std::size_t i = 0, k = 0; i < haystack.size(); ++i) {
    while (k > 0 && haystack[i] != needle[k]) k = border[k - 1];
    if (haystack[i] == needle[k]) ++k;
    if (k == needle.size()) {
      const std::size_t at = i + 1 - needle.size();
      if (at >= from) from = atMatch(at);
      k = border[k - 1];
    }
  }
}

// The engine's left-to-right, non-overlapping search for \b form \b, for an ASCII form in a text
// that folds only ASCII to ASCII (lowered: the text with ASCII letters lower-cased).
std::vector<Utf16Range> literalWordMatches(std::u16string_view text, std::u16string_view lowered,
                                           std::u16string_view form) {
  std::vector<Utf16Range> found;
  forEachOccurrence(lowered, form, [&](std::size_t at) {
    if (!isWordBoundary(text, at) || !isWordBoundary(text, at + form.size())) return at + 1;
    found.push_back({at, form.size()});
    return at + form.size();
  });
  return found;
}

// The text folded one character at a time, with the position in the text of the character each
// folded unit comes from.
struct FoldedText {
  std::u16string units;
  std::vector<std::size_t> source;

  explicit FoldedText(std::u16string_view text) {
    units.reserve(text.size());
    source.reserve(text.size());
    const auto length = static_cast<int32_t>(text.size());
    char16_t buffer[8];
    for (int32_t i = 0; i < length;) {
      const int32_t start = i;
      UChar32 c = 0;
      U16_NEXT(text.data(), i, length, c);
      if (c < 0x80 || !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
        for (int32_t j = start; j < i; ++j) {
          const char16_t unit = text[static_cast<std::size_t>(j)];
          add(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit,
              start);
        }
        continue;
      }
      UErrorCode status = U_ZERO_ERROR;
      const int32_t n =
          u_strFoldCase(buffer, 8, text.data() + start, i - start, U_FOLD_CASE_DEFAULT, &status);
      if (U_FAILURE(status)) {
        for (int32_t j = start; j < i; ++j) add(text[static_cast<std::size_t>(j)], start);
        continue;
      }
      for (int32_t j = 0; j < n; ++j) add(buffer[j], start);
    }
  }

  // Whether folded unit i is the first of its character's folding.
  bool startsCharacter(std::size_t i) const {
    return i == 0 || i >= source.size() || source[i] != source[i - 1];
  }

 private:
  void add(char16_t unit, int32_t from) {
    units.push_back(unit);
    source.push_back(static_cast<std::size_t>(from));
  }
};

// Whether a position of the text lies between two user-perceived characters. Between two ASCII
// characters other than CR LF it always does; anywhere else ICU's character break rules decide.
class CharacterBoundaries {
 public:
  explicit CharacterBoundaries(std::u16string_view text) : text_(text) {}
  ~CharacterBoundaries() {
    if (!iterator_) return;
    // Leave the thread's iterator pointing at nothing we are about to free.
    UErrorCode ignored = U_ZERO_ERROR;
    UText* empty = utext_openUChars(nullptr, u"", 0, &ignored);
    iterator_->setText(empty, ignored);
    utext_close(empty);
    utext_close(ut_);
  }
  CharacterBoundaries(const CharacterBoundaries&) = delete;
  CharacterBoundaries& operator=(const CharacterBoundaries&) = delete;

  bool at(std::size_t pos) {
    if (pos == 0 || pos >= text_.size()) return true;
    const char16_t before = text_[pos - 1];
    const char16_t after = text_[pos];
    if (before < 0x80 && after < 0x80) return !(before == u'\r' && after == u'\n');
    if (!iterator_ && !attach()) return !(U16_IS_LEAD(before) && U16_IS_TRAIL(after));
    return iterator_->isBoundary(static_cast<int32_t>(pos));
  }

 private:
  bool attach() {
    // Building a break iterator costs far more than using one, so each thread keeps its own.
    thread_local std::unique_ptr<icu::BreakIterator> threadIterator = [] {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::BreakIterator> it(
          icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
      if (U_FAILURE(status)) it.reset();
      return it;
    }();
    if (!threadIterator) return false;
    UErrorCode status = U_ZERO_ERROR;
    ut_ = utext_openUChars(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &status);
    if (U_SUCCESS(status)) threadIterator->setText(ut_, status);
    if (U_FAILURE(status)) {
      utext_close(ut_);
      ut_ = nullptr;
      return false;
    }
    iterator_ = threadIterator.get();
    return true;
  }

  std::u16string_view text_;
  icu::BreakIterator* iterator_ = nullptr;
  UText* ut_ = nullptr;
};

bool overlaps(const Utf16Range& a, const Utf16Range& b) {
  return a.length > 0 && b.length > 0 && a.location < b.end() && b.location < a.end();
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
      regex =
          Regex::compile("\\b" + Regex::escapedLiteral(text) + "\\b", {.caseInsensitive = true});
    });
    return regex;
  }

  // ICU compares the folded text with the folded form, so each of its matches covers whole
  // characters whose folding is the folded form, with a word boundary at both ends: the engine
  // searches those places only. A form that has none is neither searched nor compiled.
  std::vector<Utf16Range> icuMatches(std::u16string_view text, const FoldedText& foldedWholeText) {
    std::vector<Utf16Range> regions;
    const std::size_t foldedLength = foldedWholeText.units.size();
    forEachOccurrence(foldedWholeText.units, foldedText, [&](std::size_t at) {
      const std::size_t foldedEnd = at + foldedText.size();
      if (!foldedWholeText.startsCharacter(at) || !foldedWholeText.startsCharacter(foldedEnd))
        return at + 1;
      const std::size_t start = foldedWholeText.source[at];
      const std::size_t end =
          foldedEnd < foldedLength ? foldedWholeText.source[foldedEnd] : text.size();
      if (!isWordBoundary(text, start) || !isWordBoundary(text, end)) return at + 1;
      if (!regions.empty() && start < regions.back().end())
        regions.back().length = std::max(regions.back().end(), end) - regions.back().location;
      else
        regions.push_back({start, end - start});
      return at + 1;
    });
    if (regions.empty()) return {};
    const auto& compiledPattern = pattern();
    return compiledPattern ? compiledPattern->matches(text, regions) : std::vector<Utf16Range>{};
  }
};

HeadwordMatcher::HeadwordMatcher(std::string_view word) {
  std::vector<std::pair<std::size_t, std::string>> byLength;
  for (const auto& form : wordFormVariants(word))
    byLength.emplace_back(platform::text::graphemeCount(form), form);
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
  std::vector<Utf16Range> accepted;  // in text order
  if (forms_.empty() || text.empty()) return accepted;
  const bool literalPath = foldsOnlyAsciiToAscii(text);
  const std::u16string lowered = literalPath ? asciiLowered(text) : std::u16string();
  std::optional<FoldedText> foldedText;
  CharacterBoundaries boundaries(text);
  std::vector<Utf16Range> merged;
  for (const auto& form : forms_) {
    std::vector<Utf16Range> matches;
    if (literalPath && form->ascii) {
      matches = literalWordMatches(text, lowered, form->foldedText);
    } else {
      if (!foldedText) foldedText.emplace(text);
      matches = form->icuMatches(text, *foldedText);
    }
    // The engine's matches of one form come in text order and apart, so one walk along the
    // accepted ranges finds those they overlap. The kept ones stay in place in matches.
    auto next = accepted.begin();
    const auto kept = std::remove_if(matches.begin(), matches.end(), [&](const Utf16Range& match) {
      if (!boundaries.at(match.location) || !boundaries.at(match.end())) return true;
      while (next != accepted.end() && next->end() <= match.location) ++next;
      for (auto it = next; it != accepted.end() && it->location < match.end(); ++it)
        if (overlaps(*it, match)) return true;
      return false;
    });
    matches.erase(kept, matches.end());
    if (matches.empty()) continue;
    if (accepted.empty()) {
      accepted.swap(matches);
      continue;
    }
    // Ranges accepted earlier come first among equal starts.
    merged.clear();
    merged.reserve(accepted.size() + matches.size());
    std::merge(accepted.begin(), accepted.end(), matches.begin(), matches.end(),
               std::back_inserter(merged),
               [](const auto& a, const auto& b) { return a.location < b.location; });
    accepted.swap(merged);
  }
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

// A word longer than any headword is prepared for its one call and not kept: the thread's cache
// would otherwise hold a few hundred such texts.
constexpr std::size_t kLongestKeptWordBytes = 4096;

std::vector<Utf16Range> rangesOf(std::string_view word, std::u16string_view text) {
  if (word.size() > kLongestKeptWordBytes) return HeadwordMatcher(word).ranges(text);
  return matcherFor(word).ranges(text);
}

}  // namespace

std::vector<Utf16Range> headwordMatchRanges(std::string_view text, std::string_view word) {
  return rangesOf(word, platform::text::toUtf16(text));
}

std::string maskHeadword(std::string_view text, std::string_view word) {
  std::u16string units = platform::text::toUtf16(text);
  const std::vector<Utf16Range> ranges = rangesOf(word, units);
  if (ranges.empty()) return std::string(text);
  // Each range becomes as many units as it has, so no replacement moves another: they are
  // written in place, last first as when lengths could change.
  std::u16string masked = std::move(units);
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
    if (range->end() <= masked.size())
      std::fill_n(masked.begin() + static_cast<std::ptrdiff_t>(range->location), range->length,
                  u'_');
  return platform::text::fromUtf16(masked);
}

}  // namespace vorn
