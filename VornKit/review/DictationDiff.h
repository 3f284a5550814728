#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// One step of the alignment of a typed answer with its headword. A character is one
// user-perceived character as UTF-8 text.
class DictationDiffEntry {
 public:
  enum class Kind : std::uint8_t { match, substitution, missing, extra };

  // The character stands in both (the answer's spelling of it).
  static DictationDiffEntry match(std::string character);
  // The answer has `input` where the headword has `target`.
  static DictationDiffEntry substitution(std::string target, std::string input);
  // A headword character the answer lacks.
  static DictationDiffEntry missing(std::string character);
  // An answer character the headword lacks.
  static DictationDiffEntry extra(std::string character);

  Kind kind() const { return kind_; }
  // The character of a match, missing or extra entry.
  const std::string& character() const { return first_; }
  // The two characters of a substitution.
  const std::string& target() const { return first_; }
  const std::string& input() const { return second_; }

  // Same kind and canonically equivalent characters.
  friend bool operator==(const DictationDiffEntry& a, const DictationDiffEntry& b);

 private:
  DictationDiffEntry(Kind kind, std::string first, std::string second)
      : kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

  Kind kind_;
  std::string first_;
  std::string second_;  // empty unless a substitution
};

// Aligns the answer with the headword character by character, both normalised as for grading,
// from the first character to the last. The entries other than matches number exactly the edit
// distance; where several cheapest alignments exist, the one preferring a match, then a
// substitution, then an extra answer character, walking back from the end, is given. Takes
// time and memory proportional to the product of the two lengths. Pure; any thread.
std::vector<DictationDiffEntry> dictationDiff(std::string_view input, std::string_view target);

}  // namespace vorn

template <>
struct std::hash<vorn::DictationDiffEntry> {
  std::size_t operator()(const vorn::DictationDiffEntry& entry) const noexcept;
};
