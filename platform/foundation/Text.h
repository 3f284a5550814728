#pragma once

// Unicode text operations on UTF-8 std::string, carried out by ICU.
//
// Every function takes any byte sequence: an ill-formed UTF-8 sequence is read as U+FFFD (one
// replacement character per maximal ill-formed subpart, ICU's policy), so results are always
// well-formed UTF-8. Nothing here throws on bad input or keeps state beyond ICU's own immutable
// data; every function may run on any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {

// A half-open range of UTF-16 code units: the positions the regular-expression engine and the
// UI's text ranges speak in.
struct Utf16Range {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

namespace text {

// --- Well-formedness and code units ---------------------------------------------------------

// The text with every ill-formed sequence replaced by U+FFFD; well-formed text is returned as is.
std::string validated(std::string_view text);
bool isAscii(std::string_view text);

std::u16string toUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);

// The Unicode scalars of the text, in order.
std::u32string scalars(std::string_view text);
// Scalars outside the Unicode range and surrogates become U+FFFD.
std::string fromScalars(std::u32string_view scalars);
void appendScalar(std::string& out, char32_t scalar);

// Offset conversions over the text as given (an ill-formed subpart counts as one U+FFFD: one
// UTF-16 unit). Nothing when the offset lies past the end or inside a character's encoding
// (inside a UTF-8 sequence, or between the two halves of a surrogate pair).
std::optional<std::size_t> utf16Offset(std::string_view text, std::size_t utf8Offset);
std::optional<std::size_t> utf8Offset(std::string_view text, std::size_t utf16Offset);
std::size_t utf16Length(std::string_view text);

// --- Case, trimming, normalisation -----------------------------------------------------------

// Default Unicode full case mapping, independent of the user's locale ("Straße" upper-cases to
// "STRASSE", "İ" lower-cases to "i̇").
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Foundation's whitespacesAndNewlines: general category Z, U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);
// The Unicode White_Space property (what a split at white space uses).
bool isWhiteSpaceProperty(char32_t scalar);

// Removes, from both ends, every Unicode scalar for which the predicate holds.
std::string trimming(std::string_view text, const std::function<bool(char32_t)>& isTrimmed);
std::string trimmingWhitespacesAndNewlines(std::string_view text);

std::string nfc(std::string_view text);
std::string nfkc(std::string_view text);

// --- User-perceived characters (extended grapheme clusters) ---------------------------------

std::size_t graphemeCount(std::string_view text);
// Each cluster as its own (well-formed) text, in order.
std::vector<std::string> graphemes(std::string_view text);
// Calls f with each cluster, in order, as a view into the text (into validated(text) for
// ill-formed input): a long text is walked without a string per cluster. f may itself walk
// graphemes.
void forEachGrapheme(std::string_view text, const std::function<void(std::string_view)>& f);

// --- Canonical equivalence -------------------------------------------------------------------

// Equal when the NFC forms are equal; ASCII and byte-equal texts take a fast path.
bool textEquals(std::string_view a, std::string_view b);
// The hash of the NFC form: canonically equivalent texts hash alike.
std::size_t hashText(std::string_view text);
// Order by the Unicode scalars of the NFC forms (byte order for ASCII).
bool textLess(std::string_view a, std::string_view b);

// Function objects for containers keyed by text under canonical equivalence.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return hashText(text); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return textEquals(a, b); }
};
using TextSet = std::unordered_set<std::string, TextHash, TextEqual>;

// --- Numbers ---------------------------------------------------------------------------------

// Reads a hexadecimal number the way Foundation's Scanner.scanHexInt64 does: leading white space
// and line breaks are skipped, then an optional "0x" or "0X", then one or more hex digits (either
// case); reading stops at the first character that is not a hex digit, and the rest is ignored.
// Nothing when no hex digit follows (a lone "0x" gives nothing). A value past 64 bits saturates at
// UINT64_MAX, as the scanner does.
std::optional<std::uint64_t> scanHexInt64(std::string_view text);

}  // namespace text
}  // namespace platform
