// The headword functions: word forms, where a headword stands in a sentence, masking it, and
// the checks of captured word text. Input: headword NUL sentence.
#include <cstddef>
#include <cstdint>

#include "VornKit/model/CapturedWordText.h"
#include "VornKit/model/HeadwordMatch.h"
#include "VornKit/model/WordFormVariants.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vorn::fuzz::split(vorn::fuzz::bytes(data, size), 2);
  const std::string_view word = parts[0], sentence = parts[1];

  (void)vorn::wordFormVariants(word);
  const auto ranges = vorn::headwordMatchRanges(sentence, word);
  const std::size_t units = platform::text::utf16Length(sentence);
  std::size_t previousEnd = 0;
  for (const auto& range : ranges) {
    vorn::fuzz::check(range.length > 0, "a match is not empty");
    vorn::fuzz::check(range.location >= previousEnd, "matches are in order and do not overlap");
    vorn::fuzz::check(range.end() <= units, "a match lies inside the text");
    previousEnd = range.end();
  }
  const vorn::HeadwordMatcher matcher(word);
  vorn::fuzz::check(matcher.ranges(sentence) == ranges, "the matcher finds the same ranges");

  const std::string masked = vorn::maskHeadword(sentence, word);
  if (ranges.empty()) {
    vorn::fuzz::check(masked == sentence, "a text without a match is kept byte for byte");
  } else {
    vorn::fuzz::check(platform::text::utf16Length(masked) == units,
                      "masking keeps the text's UTF-16 length");
  }

  const std::string cleaned = vorn::cleanWordInput(word);
  (void)vorn::isLikelyEnglishWordInput(cleaned);
  (void)vorn::isProgrammaticJunk(word);
  return 0;
}
