#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::grading {

// A text split into user-perceived characters (extended grapheme clusters), each kept as written
// and as a key that is equal for canonically equivalent characters.
struct CharacterSequence {
  std::vector<std::string> characters;
  std::vector<std::string> keys;

  std::size_t size() const { return keys.size(); }
};

// Lower-cased by the locale-independent Unicode mapping, then trimmed of white space and line
// breaks at both ends; inner white space stays.
std::string normalised(std::string_view text);

CharacterSequence characterSequence(std::string_view text);

// The edit distance of two character sequences, keeping two rows.
std::size_t editDistance(const CharacterSequence& a, const CharacterSequence& b);

}  // namespace vorn::grading
