#include "VornKit/review/AnswerGrading.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unordered_set>

namespace vorn {

void PrintTo(const WordMatch& match, std::ostream* os) {
  switch (match.kind()) {
    case WordMatch::Kind::correct: *os << "correct"; break;
    case WordMatch::Kind::nearMiss: *os << "nearMiss(" << match.distance() << ")"; break;
    case WordMatch::Kind::wrong: *os << "wrong"; break;
  }
}

namespace {

struct GradeCase {
  std::string input;
  std::string target;
  std::int64_t threshold;
  WordMatch expected;
};

TEST(EvaluateDictationTest, GradesAnswersByCaseWhiteSpaceAndDistance) {
  const GradeCase cases[] = {
      {" Apple\n", "apple", 1, WordMatch::correct()},
      {"APPLE", "apple", 1, WordMatch::correct()},
      {"apple", "\tApple\u3000", 1, WordMatch::correct()},  // ideographic space trims too
      {"", "", 1, WordMatch::correct()},
      {"   ", "apple", 1, WordMatch::wrong()},
      {"aple", "apple", 1, WordMatch::nearMiss(1)},
      {"aple", "apple", 0, WordMatch::wrong()},
      {"aple", "apple", -3, WordMatch::wrong()},
      {"ct", "cat", 1, WordMatch::wrong()},  // headword under five characters
      {"aplpe", "apple", 1, WordMatch::wrong()},
      {"aplpe", "apple", 2, WordMatch::nearMiss(2)},
      {"ice cream", "icecream", 1, WordMatch::nearMiss(1)},
      {"banana", "apple", 100, WordMatch::nearMiss(5)},
      {"apple\u200B", "apple", 1, WordMatch::nearMiss(1)},  // zero-width space is no white space
  };
  for (const GradeCase& c : cases) {
    EXPECT_EQ(evaluateDictation(c.input, c.target, c.threshold), c.expected)
        << '"' << c.input << "\" against \"" << c.target << "\" threshold " << c.threshold;
  }
}

TEST(EvaluateDictationTest, ComparesUserPerceivedCharactersUnderCanonicalEquivalence) {
  const std::string cafeComposed = "caf\u00E9";
  const std::string cafeDecomposed = "cafe\u0301";
  EXPECT_EQ(evaluateDictation(cafeDecomposed, cafeComposed, 1), WordMatch::correct());
  EXPECT_EQ(evaluateDictation("CAF\u00C9", cafeDecomposed, 1), WordMatch::correct());
  // A combining mark is part of its letter: the decomposed e counts as one wrong character.
  EXPECT_EQ(evaluateDictation("resume\u0301", "resume", 1), WordMatch::nearMiss(1));
  EXPECT_EQ(evaluateDictation("re\u0301sume\u0301", "resume", 2), WordMatch::nearMiss(2));
}

TEST(EvaluateDictationTest, GradesChineseAndMixedInput) {
  EXPECT_EQ(evaluateDictation("苹果", "apple", 1), WordMatch::wrong());
  EXPECT_EQ(evaluateDictation("你好世界啊", "你好世界", 1), WordMatch::wrong());  // 4 characters
  EXPECT_EQ(evaluateDictation("中华人民共和", "中华人民共和国", 1), WordMatch::nearMiss(1));
  EXPECT_EQ(evaluateDictation("\u3000苹果 ", "苹果", 1), WordMatch::correct());
  EXPECT_EQ(evaluateDictation("appl果", "apple", 1), WordMatch::nearMiss(1));
}

TEST(LevenshteinDistanceTest, CountsCharacterEditsWithoutNormalising) {
  struct Case {
    std::string a;
    std::string b;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"", "abc", 3},
      {"abc", "", 3},
      {"", "", 0},
      {"ab", "ba", 2},
      {"A", "a", 1},
      {" a", "a", 1},
      {"kitten", "sitting", 3},
      {"caf\u00E9", "cafe\u0301", 0},
      {"e\u0301", "e", 1},  // one character, not two
      {"\r\n", "\n", 1},    // CR LF is one character
      {"学习", "学", 1},
      {"👍🏽", "👍", 1},  // an emoji with its skin tone is one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(levenshteinDistance(c.a, c.b), c.expected) << '"' << c.a << "\" / \"" << c.b << '"';
  }
}

TEST(WordMatchTest, EqualAndHashedByKindAndDistance) {
  EXPECT_NE(WordMatch::nearMiss(1), WordMatch::nearMiss(2));
  EXPECT_NE(WordMatch::correct(), WordMatch::wrong());
  const std::unordered_set<WordMatch> grades{WordMatch::correct(), WordMatch::nearMiss(1),
                                             WordMatch::nearMiss(1), WordMatch::wrong()};
  EXPECT_EQ(grades.size(), 3u);
}

}  // namespace
}  // namespace vorn
