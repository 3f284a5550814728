#pragma once

#include "platform/foundation/Text.h"

#include <string_view>

namespace vorn {

// The forms a learner's English headword may take in a sentence: the headword lower-cased and
// trimmed, the stems it may be inflected from ("studies" -> "study", "running" -> "run"), the
// regular inflections of each stem, whole groups of common irregular forms ("run" brings "ran"),
// less a list of short stop words (kept only when the headword itself is one).
//
// The rules are a heuristic for lower-case English: they also yield non-words ("runned") and
// other real words ("thing" yields "the"); a form only counts where it stands in a text as a
// whole word. Lengths are counted in user-perceived characters. A phrase, compound or
// contraction (space, hyphen, apostrophe or U+2019), a headword of one character, or one of
// more than 4096 bytes (longer than any word), gives only itself; an empty or blank headword
// gives nothing.
//
// The set compares texts by canonical equivalence. Any UTF-8 is accepted (ill-formed bytes read
// as U+FFFD); never throws. Pure apart from two constant tables built on first use; may run on
// any thread.
platform::text::TextSet wordFormVariants(std::string_view headword);

}  // namespace vorn
