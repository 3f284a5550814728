#pragma once

#include "VornKit/model/Word.h"
#include "VornKit/review/RootGroup.h"

#include <vector>

namespace vorn {

struct RootAggregator {
  RootAggregator() = delete;

  // Groups the words by the keys of their root morphemes (prefixes, suffixes and roots without
  // a non-empty key count for nothing). A word joins a group once however many of its root
  // morphemes carry the key, but every such morpheme's non-empty gloss is counted; the group's
  // gloss is the most counted one, the first met in input order on a tie. Keys and glosses
  // compare under canonical equivalence, never case-folded or trimmed; a group keeps the key's
  // first spelling met. Largest group first, then by key (Unicode scalar order of the NFC form).
  // Pure; any thread.
  static std::vector<RootGroup> aggregate(const std::vector<Word>& words);
};

}  // namespace vorn
