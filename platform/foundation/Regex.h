#pragma once

// Regular expressions in ICU syntax over UTF-8 text, reporting matches as UTF-16 ranges (the
// positions the rest of the system exchanges with the engine).
//
// A Regex is compiled once and may then be matched any number of times, from any number of
// threads at once: the compiled pattern is immutable and shared, and each match call works with a
// matcher of its own. Copies share the compiled pattern. Nothing here throws: a pattern that does
// not compile gives nothing, and ill-formed UTF-8 in a pattern or a text is read as U+FFFD.

#include "platform/foundation/Text.h"

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace platform {

struct RegexOptions {
  // Unicode case-insensitive matching (ICU's full case folding).
  bool caseInsensitive = false;
};

class Regex {
 public:
  // Nothing when the pattern is not valid ICU syntax.
  static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {});

  // The text as a pattern that matches exactly that text: every ASCII character that is not a
  // letter or digit is backslash-escaped (ICU reads a backslash before any such character as
  // that character itself; no non-ASCII character is an operator), so no character of the text
  // can act as an operator.
  static std::string escapedLiteral(std::string_view literal);

  // All matches over the whole text: the engine's left-to-right, non-overlapping search.
  // Ranges are in UTF-16 units of the text (after ill-formed sequences became U+FFFD).
  std::vector<Utf16Range> matches(std::string_view text) const;
  std::vector<Utf16Range> matches(std::u16string_view text) const;

  // The matches of the same left-to-right, non-overlapping search that lie inside the given
  // regions (ascending and apart from one another): the search runs inside each region only,
  // while look-around and word boundaries still see the text around it. A caller that knows
  // where matches can lie so spares the engine the rest of a long text.
  std::vector<Utf16Range> matches(std::u16string_view text,
                                  const std::vector<Utf16Range>& regions) const;

  // Whether the pattern matches anywhere in the text.
  bool hasMatch(std::string_view text) const;
  bool hasMatch(std::u16string_view text) const;

 private:
  explicit Regex(std::shared_ptr<const U_ICU_NAMESPACE::RegexPattern> pattern);
  std::shared_ptr<const U_ICU_NAMESPACE::RegexPattern> pattern_;
};

namespace text {

// Replaces one UTF-16 range of a UTF-16 text in place. Returns false and leaves the text
// unchanged when the range reaches past the end.
bool replaceUtf16Range(std::u16string& text, Utf16Range range, std::u16string_view replacement);

// The UTF-8 text with one UTF-16 range replaced; the text unchanged (as given) when the range
// reaches past its end.
std::string replacingUtf16Range(std::string_view text, Utf16Range range,
                                std::string_view replacement);

}  // namespace text
}  // namespace platform
