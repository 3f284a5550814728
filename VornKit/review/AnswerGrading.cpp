#include "VornKit/review/AnswerGrading.h"

#include "VornKit/review/GradingText.h"
#include "platform/foundation/Text.h"

namespace vorn {
namespace {

constexpr std::size_t minNearMissTargetLength = 5;

}  // namespace

WordMatch evaluateDictation(std::string_view input, std::string_view target,
                            std::int64_t nearMissThreshold) {
  const std::string answer = grading::normalised(input);
  const std::string headword = grading::normalised(target);
  if (platform::text::textEquals(answer, headword)) return WordMatch::correct();

  const grading::CharacterSequence headwordCharacters = grading::characterSequence(headword);
  const auto distance = static_cast<std::int64_t>(
      grading::editDistance(grading::characterSequence(answer), headwordCharacters));
  // Short words give no near misses: one letter off in a three-letter word is a different word.
  if (headwordCharacters.size() >= minNearMissTargetLength && distance >= 1 &&
      distance <= nearMissThreshold) {
    return WordMatch::nearMiss(distance);
  }
  return WordMatch::wrong();
}

std::int64_t levenshteinDistance(std::string_view a, std::string_view b) {
  return static_cast<std::int64_t>(
      grading::editDistance(grading::characterSequence(a), grading::characterSequence(b)));
}

}  // namespace vorn
