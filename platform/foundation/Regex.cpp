#include "platform/foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace platform {
namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Runs f(matcher) over a read-only alias of the text; the alias and matcher live for the call.
template <typename F>
void withMatcher(const icu::RegexPattern& pattern, std::u16string_view text, F&& f) {
  const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
  if (U_FAILURE(status) || !matcher) return;
  f(*matcher);
}

}  // namespace

Regex::Regex(std::shared_ptr<const icu::RegexPattern> pattern) : pattern_(std::move(pattern)) {}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
  const std::u16string units = text::toUtf16(pattern);
  const icu::UnicodeString source(false, units.data(), static_cast<int32_t>(units.size()));
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  const uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
  std::shared_ptr<const icu::RegexPattern> compiled(
      icu::RegexPattern::compile(source, flags, parseError, status));
  if (U_FAILURE(status) || !compiled) return std::nullopt;
  return Regex(std::move(compiled));
}

std::string Regex::escapedLiteral(std::string_view literal) {
  const std::string valid = text::validated(literal);
  std::string out;
  out.reserve(valid.size() * 2);
  for (char c : valid) {
    const bool ascii = static_cast<unsigned char>(c) < 0x80;
    if (ascii && !isAsciiAlphanumeric(c)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::vector<Utf16Range> Regex::matches(std::u16string_view text) const {
  return matches(text, {{0, text.size()}});
}

std::vector<Utf16Range> Regex::matches(std::u16string_view text,
                                       const std::vector<Utf16Range>& regions) const {
  std::vector<Utf16Range> found;
  withMatcher(*pattern_, text, [&](icu::RegexMatcher& matcher) {
    std::size_t searchedTo = 0;
    for (const Utf16Range& region : regions) {
      const std::size_t start = std::max(region.location, searchedTo);
      if (start > region.end() || region.end() > text.size()) continue;
      UErrorCode status = U_ZERO_ERROR;
      matcher.region(static_cast<int64_t>(start), static_cast<int64_t>(region.end()), status);
      matcher.useTransparentBounds(true);
      matcher.useAnchoringBounds(false);
      if (U_FAILURE(status)) break;
      while (matcher.find()) {
        const int32_t matchStart = matcher.start(status);
        const int32_t matchEnd = matcher.end(status);
        if (U_FAILURE(status) || matchStart < 0 || matchEnd < matchStart) return;
        found.push_back({static_cast<std::size_t>(matchStart),
                         static_cast<std::size_t>(matchEnd - matchStart)});
        searchedTo = static_cast<std::size_t>(matchEnd);
      }
    }
  });
  return found;
}

std::vector<Utf16Range> Regex::matches(std::string_view text) const {
  return matches(std::u16string_view(text::toUtf16(text)));
}

bool Regex::hasMatch(std::u16string_view text) const {
  bool found = false;
  withMatcher(*pattern_, text, [&](icu::RegexMatcher& matcher) { found = matcher.find(); });
  return found;
}

bool Regex::hasMatch(std::string_view text) const {
  return hasMatch(std::u16string_view(text::toUtf16(text)));
}

namespace text {

bool replaceUtf16Range(std::u16string& text, Utf16Range range, std::u16string_view replacement) {
  if (range.location > text.size() || range.length > text.size() - range.location) return false;
  text.replace(range.location, range.length, replacement);
  return true;
}

std::string replacingUtf16Range(std::string_view text, Utf16Range range,
                                std::string_view replacement) {
  std::u16string units = toUtf16(text);
  if (!replaceUtf16Range(units, range, toUtf16(replacement))) return std::string(text);
  return fromUtf16(units);
}

}  // namespace text
}  // namespace platform
