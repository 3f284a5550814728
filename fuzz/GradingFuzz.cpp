// Grading a typed answer and its character diff. Input: answer NUL headword.
#include <cstddef>
#include <cstdint>

#include "VornKit/review/AnswerGrading.h"
#include "VornKit/review/DictationDiff.h"
#include "VornKit/review/GradingText.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The diff takes time in the product of the lengths; answers are words, not pages.
  if (size > 1024) return 0;
  const auto parts = vorn::fuzz::split(vorn::fuzz::bytes(data, size), 2);
  const std::string_view input = parts[0], target = parts[1];

  const std::int64_t distance = vorn::levenshteinDistance(vorn::grading::normalised(input),
                                                          vorn::grading::normalised(target));
  vorn::fuzz::check(distance == vorn::levenshteinDistance(vorn::grading::normalised(target),
                                                          vorn::grading::normalised(input)),
                    "the edit distance is symmetric");
  const vorn::WordMatch match = vorn::evaluateDictation(input, target, 2);
  vorn::fuzz::check((match.kind() == vorn::WordMatch::Kind::correct) == (distance == 0),
                    "an answer is correct exactly when no edit separates it");

  const auto diff = vorn::dictationDiff(input, target);
  std::int64_t edits = 0;
  for (const auto& entry : diff) {
    if (entry.kind() != vorn::DictationDiffEntry::Kind::match) ++edits;
  }
  vorn::fuzz::check(edits == distance, "the diff's non-matches count the edit distance");
  return 0;
}
