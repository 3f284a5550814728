#include "VornKit/review/RootAggregator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

Morpheme root(std::string key, std::string gloss) {
  return Morpheme{
      .text = key, .type = MorphemeType::root, .gloss = std::move(gloss), .rootKey = key};
}

Word word(std::string text, std::vector<Morpheme> morphemes) {
  Word w;
  w.id = platform::Uuid::random();
  w.text = std::move(text);
  w.morphemes = std::move(morphemes);
  return w;
}

std::vector<std::string> keys(const std::vector<RootGroup>& groups) {
  std::vector<std::string> out;
  for (const RootGroup& g : groups) out.push_back(g.rootKey + "/" + std::to_string(g.count()));
  return out;
}

TEST(RootAggregator, NothingToGroup) {
  EXPECT_TRUE(RootAggregator::aggregate({}).empty());
  const Word affixesOnly = word("unhappy", {{"un", MorphemeType::prefix, "不", "un"},
                                            {"ness", MorphemeType::suffix, "性质", "ness"}});
  const Word keyless = word(
      "x", {{"x", MorphemeType::root, "某", std::nullopt}, {"y", MorphemeType::root, "某", ""}});
  EXPECT_TRUE(RootAggregator::aggregate({affixesOnly, keyless, word("bare", {})}).empty());
}

TEST(RootAggregator, LargestGroupsFirstThenByKey) {
  const Word a = word("portable", {root("port", "拿")});
  const Word b = word("inspect", {root("spect", "看")});
  const Word c = word("dictate", {root("dict", "说")});
  const Word d = word("export", {root("port", "拿")});
  const Word e = word("predict", {root("dict", "说")});
  const Word f = word("transport", {root("port", "运")});
  const Word g = word("verdict", {root("dict", "说")});
  const auto groups = RootAggregator::aggregate({a, b, c, d, e, f, g});
  EXPECT_EQ(keys(groups), (std::vector<std::string>{"dict/3", "port/3", "spect/1"}));
  EXPECT_EQ(groups[1].words, (std::vector<Word>{a, d, f}));
  EXPECT_EQ(groups[1].gloss, "拿");
  EXPECT_EQ(groups[1].id(), "port");
}

TEST(RootAggregator, AWordJoinsOnceButEveryGlossCounts) {
  const Word twice = word("a", {root("k", "A"), root("k", "A")});
  const Word other = word("b", {root("k", "B")});
  const Word twoKeys = word("c", {root("k", ""), root("m", "")});
  const auto groups = RootAggregator::aggregate({other, twice, twoKeys});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].words, (std::vector<Word>{other, twice, twoKeys}));
  EXPECT_EQ(groups[0].gloss, "A");  // 2 against 1, although B came first
  EXPECT_EQ(groups[1].rootKey, "m");
  EXPECT_EQ(groups[1].gloss, "");  // no gloss given

  // The same entry twice in the input is listed, and counted, twice.
  const auto repeated = RootAggregator::aggregate({other, other, twice});
  EXPECT_EQ(repeated[0].count(), 3);
  EXPECT_EQ(repeated[0].gloss, "B");  // a 2-2 tie goes to the gloss met first
}

TEST(RootAggregator, KeysCompareByCanonicalEquivalenceOnly) {
  const Word composed = word("café", {root("caf\u00e9", "咖啡")});
  const Word decomposed = word("cafe\u0301", {root("cafe\u0301", "咖啡")});
  const Word capital = word("Cafe", {root("Caf\u00e9", "咖啡")});
  const Word spaced = word("x", {root(" caf\u00e9", "咖啡")});
  const auto groups = RootAggregator::aggregate({composed, decomposed, capital, spaced});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].rootKey, "caf\u00e9");  // the first spelling met
  EXPECT_EQ(groups[0].words, (std::vector<Word>{composed, decomposed}));
  EXPECT_EQ(groups[1].rootKey, " caf\u00e9");
  EXPECT_EQ(groups[2].rootKey, "Caf\u00e9");

  // Glosses merge the same way.
  const auto glossed =
      RootAggregator::aggregate({word("a", {root("k", "B")}), word("b", {root("k", "e\u0301")}),
                                 word("c", {root("k", "\u00e9")})});
  EXPECT_EQ(glossed[0].gloss, "e\u0301");
}

TEST(RootGroup, EqualityAndHashCoverAllFields) {
  const Word w = word("a", {root("k", "A")});
  const RootGroup g("k", "A", {w});
  EXPECT_EQ(g, RootGroup("k", "A", {w}));
  EXPECT_EQ(std::hash<RootGroup>{}(g), std::hash<RootGroup>{}(RootGroup("k", "A", {w})));
  EXPECT_NE(g, RootGroup("k", "B", {w}));
  EXPECT_NE(g, RootGroup("k", "A", {w, w}));
}

}  // namespace
}  // namespace vorn
