#include "VornKit/review/GradingText.h"

#include <algorithm>
#include <numeric>

#include "platform/foundation/Text.h"

namespace vorn::grading {

std::string normalised(std::string_view text) {
  return platform::text::trimmingWhitespacesAndNewlines(platform::text::lowercased(text));
}

CharacterSequence characterSequence(std::string_view text) {
  CharacterSequence sequence;
  sequence.characters = platform::text::graphemes(text);
  sequence.keys.reserve(sequence.characters.size());
  for (const std::string& character : sequence.characters) {
    sequence.keys.push_back(platform::text::nfc(character));
  }
  return sequence;
}

std::size_t editDistance(const CharacterSequence& a, const CharacterSequence& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if (n == 0) return m;
  if (m == 0) return n;
  std::vector<std::size_t> previous(m + 1);
  std::vector<std::size_t> current(m + 1);
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a.keys[i - 1] == b.keys[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j - 1] + cost, current[j - 1] + 1, previous[j] + 1});
    }
    std::swap(previous, current);
  }
  return previous[m];
}

}  // namespace vorn::grading
