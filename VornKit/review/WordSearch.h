#pragma once

#include "VornKit/model/Word.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn {

// Ranks a user's words against a typed query, by headword and by Chinese gloss.
struct WordSearch {
  WordSearch() = delete;

  // The words that match `query` (lower-cased, then trimmed of white space and line breaks),
  // best first. A headword scores 1000 when equal to the query, 800 when it begins with it,
  // 600 when it contains it, 400 when the query's characters appear in it in order, and
  // 300 - 10 x d when its edit distance d to the query is at most 1 (at most 2 for queries of 5
  // or more characters). A gloss (the gist and each meaning's Chinese text, joined by spaces)
  // containing the query scores 500. A word's score is the larger of the two; words scoring 0
  // are left out. Equal scores go to the shorter headword, then the smaller headword text
  // (capitals first), then input order. Characters are user-perceived characters compared
  // under canonical equivalence. `limit` caps the result (a negative limit counts as 0); nothing
  // means every hit. An empty query gives nothing. Pure; any thread.
  static std::vector<Word> search(std::string_view query, const std::vector<Word>& words,
                                  std::optional<std::int64_t> limit);
};

}  // namespace vorn
