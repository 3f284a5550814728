#include "VornKit/review/DictationDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "VornKit/review/AnswerGrading.h"

namespace vorn {
namespace {

using E = DictationDiffEntry;

std::string describe(const std::vector<E>& entries) {
  std::string out;
  for (const E& e : entries) {
    switch (e.kind()) {
      case E::Kind::match: out += "=" + e.character(); break;
      case E::Kind::substitution: out += "~" + e.target() + "/" + e.input(); break;
      case E::Kind::missing: out += "-" + e.character(); break;
      case E::Kind::extra: out += "+" + e.character(); break;
    }
    out += ' ';
  }
  return out;
}

struct DiffCase {
  std::string input;
  std::string target;
  std::vector<E> expected;
};

TEST(DictationDiffTest, AlignsAnswerWithHeadword) {
  const DiffCase cases[] = {
      {"helo",
       "hello",
       {E::match("h"), E::match("e"), E::missing("l"), E::match("l"), E::match("o")}},
      {"aa", "a", {E::extra("a"), E::match("a")}},
      {"xapple",
       "apple",
       {E::extra("x"), E::match("a"), E::match("p"), E::match("p"), E::match("l"), E::match("e")}},
      {"apples",
       "apple",
       {E::match("a"), E::match("p"), E::match("p"), E::match("l"), E::match("e"), E::extra("s")}},
      {"ab", "ba", {E::substitution("b", "a"), E::substitution("a", "b")}},
      {"recieve",
       "receive",
       {E::match("r"), E::match("e"), E::match("c"), E::substitution("e", "i"),
        E::substitution("i", "e"), E::match("v"), E::match("e")}},
      {"", "cat", {E::missing("c"), E::missing("a"), E::missing("t")}},
      {"cat", "", {E::extra("c"), E::extra("a"), E::extra("t")}},
      {"", "", {}},
      {"Cat ", "cat", {E::match("c"), E::match("a"), E::match("t")}},
      {"at", "cat", {E::missing("c"), E::match("a"), E::match("t")}},
      {"ice cream",
       "icecream",
       {E::match("i"), E::match("c"), E::match("e"), E::extra(" "), E::match("c"), E::match("r"),
        E::match("e"), E::match("a"), E::match("m")}},
  };
  for (const DiffCase& c : cases) {
    EXPECT_EQ(describe(dictationDiff(c.input, c.target)), describe(c.expected))
        << '"' << c.input << "\" against \"" << c.target << '"';
  }
}

TEST(DictationDiffTest, KeepsWholeCharactersAndTheAnswersSpelling) {
  // The match carries the answer's decomposed é; it still equals the precomposed one.
  const std::vector<E> diff = dictationDiff("cafe\u0301", "caf\u00E9");
  ASSERT_EQ(diff.size(), 4u);
  EXPECT_EQ(diff[3].character(), "e\u0301");
  EXPECT_EQ(diff[3], E::match("\u00E9"));

  EXPECT_EQ(describe(dictationDiff("学习", "学生")),
            describe({E::match("学"), E::substitution("生", "习")}));
  EXPECT_EQ(describe(dictationDiff("nai\u0308ve", "naive")),
            describe({E::match("n"), E::match("a"), E::substitution("i", "i\u0308"), E::match("v"),
                      E::match("e")}));
}

TEST(DictationDiffTest, NonMatchesNumberTheEditDistance) {
  const std::pair<std::string, std::string> pairs[] = {{"definately", "definitely"},
                                                       {"accomodate", "accommodate"},
                                                       {"xyz", "abcdef"},
                                                       {"teh", "the"},
                                                       {"mississippi", "misisipi"},
                                                       {"苹果汁", "果汁机"}};
  for (const auto& [input, target] : pairs) {
    const std::vector<E> diff = dictationDiff(input, target);
    std::int64_t edits = 0, targetSide = 0, inputSide = 0;
    for (const E& e : diff) {
      edits += e.kind() != E::Kind::match;
      targetSide += e.kind() != E::Kind::extra;
      inputSide += e.kind() != E::Kind::missing;
    }
    EXPECT_EQ(edits, levenshteinDistance(input, target)) << input;
    EXPECT_EQ(targetSide, levenshteinDistance("", target)) << input;
    EXPECT_EQ(inputSide, levenshteinDistance(input, "")) << input;
  }
}

TEST(DictationDiffEntryTest, EqualityAndHashFollowKindAndCharacters) {
  EXPECT_NE(E::match("a"), E::extra("a"));
  EXPECT_NE(E::substitution("a", "b"), E::substitution("b", "a"));
  const std::unordered_set<E> entries{E::match("\u00E9"), E::match("e\u0301"), E::missing("e")};
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
}  // namespace vorn
