#pragma once

#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Where a headword stands in a text in any of its forms (see wordFormVariants): each form as a
// whole word (ICU's \b on both sides), case ignored, written literally (no character of the
// headword acts as a regular-expression operator). Longer forms are tried first and a match that
// overlaps one already taken is dropped, so where "running" and "run" could claim the same place
// the longer one wins. A match that starts or ends inside a user-perceived character ("run" in
// "run" + an emoji skin-tone modifier) is no place of the text's characters and is dropped.
// Ranges are UTF-16 units of the text (ill-formed bytes read as one U+FFFD each), in text order.
// The cost grows with the length of the text and the word, not with the number of matches. Never
// throws; may run on any thread. Each thread keeps the prepared
// forms of the last few hundred headwords it was asked about, so a word's sentences in a row
// prepare it once.
std::vector<platform::Utf16Range> headwordMatchRanges(std::string_view text, std::string_view word);

// The text with every range of headwordMatchRanges replaced by as many "_" as the range has
// UTF-16 units (a character outside the Basic Multilingual Plane becomes two). A text without a
// match comes back byte for byte as given.
std::string maskHeadword(std::string_view text, std::string_view word);

// The forms of one headword compiled for matching, for callers that match one word against many
// texts. headwordMatchRanges gives the same ranges. Patterns are compiled when a text first
// could hold their form, and then kept; an instance may be used from several threads at once.
class HeadwordMatcher {
 public:
  explicit HeadwordMatcher(std::string_view word);
  ~HeadwordMatcher();
  HeadwordMatcher(const HeadwordMatcher&) = delete;
  HeadwordMatcher& operator=(const HeadwordMatcher&) = delete;

  std::vector<platform::Utf16Range> ranges(std::string_view text) const;
  std::vector<platform::Utf16Range> ranges(std::u16string_view text) const;

 private:
  struct Form;
  std::vector<std::unique_ptr<Form>> forms_;  // longest first
};

}  // namespace vorn
