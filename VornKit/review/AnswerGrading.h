#pragma once

#include <cstdint>
#include <string_view>

#include "VornKit/review/WordMatch.h"

namespace vorn {

// Grades a typed answer against its headword. Both are lower-cased (locale-independent) and
// trimmed of surrounding white space and line breaks; equal texts (under canonical equivalence)
// are correct. Otherwise the answer is a near miss when the headword has at least 5 characters
// and the edit distance d satisfies 1 <= d <= nearMissThreshold, and wrong in every other case.
// Characters are user-perceived characters. Pure; any thread.
WordMatch evaluateDictation(std::string_view input, std::string_view target,
                            std::int64_t nearMissThreshold);

// The edit distance in user-perceived characters of the two texts as given (no case folding or
// trimming); canonically equivalent characters are equal. Insertions, deletions and
// substitutions cost 1 each. Pure; any thread.
std::int64_t levenshteinDistance(std::string_view a, std::string_view b);

}  // namespace vorn
