#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vorn {

// The grade of one typed answer against its headword.
class WordMatch {
 public:
  enum class Kind : std::uint8_t { correct, nearMiss, wrong };

  static WordMatch correct() { return WordMatch(Kind::correct, 0); }
  // Off by `distance` (1 or more) characters, within the near-miss threshold.
  static WordMatch nearMiss(std::int64_t distance) { return WordMatch(Kind::nearMiss, distance); }
  static WordMatch wrong() { return WordMatch(Kind::wrong, 0); }

  Kind kind() const { return kind_; }
  // The edit distance of a near miss; 0 for the other grades.
  std::int64_t distance() const { return distance_; }

  friend bool operator==(const WordMatch&, const WordMatch&) = default;

 private:
  WordMatch(Kind kind, std::int64_t distance) : kind_(kind), distance_(distance) {}

  Kind kind_;
  std::int64_t distance_;
};

}  // namespace vorn

template <>
struct std::hash<vorn::WordMatch> {
  std::size_t operator()(const vorn::WordMatch& match) const noexcept;
};
