#include "platform/foundation/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls f(scalar, start, end) for each scalar with its byte range in the text as given. An
// ill-formed subpart arrives as U+FFFD with the bytes it covers (ICU's maximal-subpart rule).
template <typename F>
void forEachScalar(std::string_view text, F&& f) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = kReplacement;
    if (!f(static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(i)))
      return;
  }
}

bool isWellFormed(std::string_view text) {
  bool ok = true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      ok = false;
      break;
    }
  }
  return ok;
}

icu::UnicodeString toUnicodeString(std::string_view text) {
  const std::u16string units = toUtf16(text);
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

std::string toUtf8(const icu::UnicodeString& s) {
  return fromUtf16(std::u16string_view(s.getBuffer(), static_cast<std::size_t>(s.length())));
}

// ICU puts combining marks into canonical order by moving each one back past every mark of a
// higher class before it: a run of marks of alternating classes costs the square of its length
// (a few hundred kilobytes of them take seconds). A text holding a long run is therefore
// decomposed and put into canonical order here, with a stable sort of each run by combining
// class. That is the text's full decomposition, which composes to the same normal form, and ICU
// composes it in one pass. Runs of ordinary text are far shorter than the limit and go to ICU as
// they are.
constexpr std::size_t kLongestMarkRunLeftToIcu = 16;

bool hasLongMarkRun(const std::string& valid, const icu::Normalizer2& decomposer) {
  std::size_t run = 0;
  bool found = false;
  forEachScalar(valid, [&](char32_t c, std::size_t, std::size_t) {
    run = decomposer.hasBoundaryBefore(static_cast<UChar32>(c)) ? 0 : run + 1;
    found = run > kLongestMarkRunLeftToIcu;
    return !found;
  });
  return found;
}

icu::UnicodeString decomposedInCanonicalOrder(const std::string& valid,
                                              const icu::Normalizer2& decomposer) {
  struct Scalar {
    uint8_t combiningClass;
    UChar32 value;
  };
  std::vector<Scalar> scalars;
  scalars.reserve(valid.size());
  icu::UnicodeString mapping;
  const auto add = [&](UChar32 c) { scalars.push_back({decomposer.getCombiningClass(c), c}); };
  forEachScalar(valid, [&](char32_t c, std::size_t, std::size_t) {
    if (!decomposer.getDecomposition(static_cast<UChar32>(c), mapping)) {
      add(static_cast<UChar32>(c));
      return true;
    }
    for (int32_t i = 0; i < mapping.length();) {
      const UChar32 part = mapping.char32At(i);
      add(part);
      i += U16_LENGTH(part);
    }
    return true;
  });
  // A counting sort per run: stable, and linear however long the run.
  std::vector<Scalar> sorted;
  for (auto run = scalars.begin(); run != scalars.end();) {
    if (run->combiningClass == 0) {
      ++run;
      continue;
    }
    const auto end =
        std::find_if(run, scalars.end(), [](const Scalar& s) { return s.combiningClass == 0; });
    std::size_t starts[257] = {};
    for (auto it = run; it != end; ++it) ++starts[it->combiningClass + 1];
    for (std::size_t c = 1; c < 257; ++c) starts[c] += starts[c - 1];
    sorted.resize(static_cast<std::size_t>(end - run));
    for (auto it = run; it != end; ++it) sorted[starts[it->combiningClass]++] = *it;
    std::copy(sorted.begin(), sorted.end(), run);
    run = end;
  }
  icu::UnicodeString out;
  for (const Scalar& s : scalars) out.append(s.value);
  return out;
}

std::string normalized(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&),
                       const icu::Normalizer2* (*decomposingInstance)(UErrorCode&)) {
  if (isAscii(text)) return std::string(text);
  const std::string valid = validated(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  const icu::Normalizer2* decomposer = decomposingInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr || decomposer == nullptr) return valid;
  // Before ICU's check, which decomposes and reorders as much as normalising does.
  if (hasLongMarkRun(valid, *decomposer)) {
    const icu::UnicodeString composed =
        normalizer->normalize(decomposedInCanonicalOrder(valid, *decomposer), status);
    return U_SUCCESS(status) ? toUtf8(composed) : valid;
  }
  if (normalizer->isNormalizedUTF8(valid, status) && U_SUCCESS(status)) return valid;
  status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(valid.size()));
  normalizer->normalizeUTF8(0, valid, sink, nullptr, status);
  return U_SUCCESS(status) ? out : valid;
}

const icu::Normalizer2* nfcInstance(UErrorCode& status) {
  return icu::Normalizer2::getNFCInstance(status);
}
const icu::Normalizer2* nfkcInstance(UErrorCode& status) {
  return icu::Normalizer2::getNFKCInstance(status);
}
const icu::Normalizer2* nfdInstance(UErrorCode& status) {
  return icu::Normalizer2::getNFDInstance(status);
}
const icu::Normalizer2* nfkdInstance(UErrorCode& status) {
  return icu::Normalizer2::getNFKDInstance(status);
}

// Calls f(offset) for each grapheme boundary of a well-formed text, in order: first 0, last
// text.size().
template <typename F>
void forEachGraphemeBoundary(std::string_view valid, F&& f) {
  if (isAscii(valid)) {
    // The only ASCII cluster longer than one byte is CR LF.
    for (std::size_t i = 0; i < valid.size(); ++i) {
      if (i > 0 && valid[i] == '\n' && valid[i - 1] == '\r') continue;
      f(i);
    }
    f(valid.size());
    return;
  }
  // Building a break iterator costs far more than using one, so each thread keeps one. It is
  // taken out for the walk, so an f that walks graphemes itself builds another.
  thread_local std::unique_ptr<icu::BreakIterator> spare;
  std::unique_ptr<icu::BreakIterator> iterator = std::move(spare);
  UErrorCode status = U_ZERO_ERROR;
  if (!iterator) {
    iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) iterator.reset();
  }
  status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status);
  bool walked = false;
  if (iterator && U_SUCCESS(status)) {
    iterator->setText(ut, status);
    if (U_SUCCESS(status)) {
      for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next())
        f(static_cast<std::size_t>(b));
      walked = true;
    }
    // Leave the iterator pointing at nothing we are about to free.
    UErrorCode ignored = U_ZERO_ERROR;
    UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
    iterator->setText(empty, ignored);
    utext_close(empty);
    spare = std::move(iterator);
  }
  utext_close(ut);
  if (!walked) {
    // No usable iterator: fall back to one cluster per scalar rather than fail.
    forEachScalar(valid, [&](char32_t, std::size_t start, std::size_t) {
      f(start);
      return true;
    });
    f(valid.size());
  }
}

// Grapheme boundaries as byte offsets into a well-formed text, first offset 0, last text.size().
std::vector<std::size_t> graphemeBoundaries(const std::string& valid) {
  std::vector<std::size_t> bounds;
  forEachGraphemeBoundary(valid, [&](std::size_t b) { bounds.push_back(b); });
  return bounds;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string validated(std::string_view text) {
  if (isWellFormed(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  forEachScalar(text, [&](char32_t c, std::size_t, std::size_t) {
    appendScalar(out, c);
    return true;
  });
  return out;
}

std::u16string toUtf16(std::string_view text) {
  if (isAscii(text)) return std::u16string(text.begin(), text.end());
  std::u16string out;
  out.reserve(text.size());
  forEachScalar(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
    return true;
  });
  return out;
}

std::string fromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, length, c);
    appendScalar(out, U_IS_SURROGATE(c) ? kReplacement : static_cast<char32_t>(c));
  }
  return out;
}

std::u32string scalars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  forEachScalar(text, [&](char32_t c, std::size_t, std::size_t) {
    out.push_back(c);
    return true;
  });
  return out;
}

void appendScalar(std::string& out, char32_t scalar) {
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = kReplacement;
  uint8_t buffer[4];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, scalar);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string fromScalars(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) appendScalar(out, c);
  return out;
}

std::optional<std::size_t> utf16Offset(std::string_view text, std::size_t utf8Offset) {
  if (utf8Offset > text.size()) return std::nullopt;
  std::optional<std::size_t> result;
  std::size_t units = 0;
  forEachScalar(text, [&](char32_t c, std::size_t start, std::size_t) {
    if (start >= utf8Offset) {
      if (start == utf8Offset) result = units;
      return false;
    }
    units += c < 0x10000 ? 1 : 2;
    return true;
  });
  if (!result && utf8Offset == text.size()) result = units;
  return result;
}

std::optional<std::size_t> utf8Offset(std::string_view text, std::size_t utf16Offset) {
  std::optional<std::size_t> result;
  std::size_t units = 0;
  forEachScalar(text, [&](char32_t c, std::size_t start, std::size_t) {
    if (units >= utf16Offset) {
      if (units == utf16Offset) result = start;
      return false;
    }
    units += c < 0x10000 ? 1 : 2;
    return true;
  });
  if (!result && units == utf16Offset) result = text.size();
  return result;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  forEachScalar(text, [&](char32_t c, std::size_t, std::size_t) {
    units += c < 0x10000 ? 1 : 2;
    return true;
  });
  return units;
}

std::string lowercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString s = toUnicodeString(text);
  s.toLower(icu::Locale::getRoot());
  return toUtf8(s);
}

std::string uppercased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  icu::UnicodeString s = toUnicodeString(text);
  s.toUpper(icu::Locale::getRoot());
  return toUtf8(s);
}

bool isWhitespaceOrNewline(char32_t scalar) {
  if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x20 || scalar == 0x85) return true;
  if (scalar < 0x80) return false;
  const auto type = u_charType(static_cast<UChar32>(scalar));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isWhiteSpaceProperty(char32_t scalar) {
  return u_isUWhiteSpace(static_cast<UChar32>(scalar)) != 0;
}

std::string trimming(std::string_view text, const std::function<bool(char32_t)>& isTrimmed) {
  std::size_t keepStart = text.size();
  std::size_t keepEnd = 0;
  forEachScalar(text, [&](char32_t c, std::size_t start, std::size_t end) {
    if (!isTrimmed(c)) {
      keepStart = std::min(keepStart, start);
      keepEnd = end;
    }
    return true;
  });
  if (keepStart >= keepEnd) return {};
  return validated(text.substr(keepStart, keepEnd - keepStart));
}

std::string trimmingWhitespacesAndNewlines(std::string_view text) {
  return trimming(text, isWhitespaceOrNewline);
}

std::string nfc(std::string_view text) { return normalized(text, nfcInstance, nfdInstance); }
std::string nfkc(std::string_view text) { return normalized(text, nfkcInstance, nfkdInstance); }

std::size_t graphemeCount(std::string_view text) {
  if (isAscii(text)) {
    std::size_t count = text.size();
    for (std::size_t i = 1; i < text.size(); ++i)
      if (text[i] == '\n' && text[i - 1] == '\r') --count;
    return count;
  }
  return graphemeBoundaries(validated(text)).size() - 1;
}

std::vector<std::string> graphemes(std::string_view text) {
  const std::string valid = validated(text);
  const std::vector<std::size_t> bounds = graphemeBoundaries(valid);
  std::vector<std::string> out;
  out.reserve(bounds.size() - 1);
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
    out.push_back(valid.substr(bounds[i], bounds[i + 1] - bounds[i]));
  return out;
}

void forEachGrapheme(std::string_view text, const std::function<void(std::string_view)>& f) {
  const std::string copy = isWellFormed(text) ? std::string() : validated(text);
  const std::string_view valid = copy.empty() ? text : std::string_view(copy);
  std::size_t start = 0;
  forEachGraphemeBoundary(valid, [&](std::size_t boundary) {
    if (boundary > start) f(valid.substr(start, boundary - start));
    start = boundary;
  });
}

bool textEquals(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

std::size_t hashText(std::string_view text) {
  // ASCII is its own NFC form, so both branches hash the NFC bytes.
  if (isAscii(text)) return std::hash<std::string_view>{}(text);
  return std::hash<std::string>{}(nfc(text));
}

bool textLess(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return a < b;
  return nfc(a) < nfc(b);
}

std::optional<std::uint64_t> scanHexInt64(std::string_view text) {
  std::size_t i = 0;
  forEachScalar(text, [&](char32_t c, std::size_t start, std::size_t) {
    i = start;
    if (!isWhitespaceOrNewline(c)) return false;
    i = text.size();
    return true;
  });
  if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") i += 2;
  if (i >= text.size() || hexDigitValue(text[i]) < 0) return std::nullopt;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    if (value > (UINT64_MAX >> 4)) overflow = true;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (overflow) return UINT64_MAX;
  return value;
}

}  // namespace platform::text
