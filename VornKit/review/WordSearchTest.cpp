#include "VornKit/review/WordSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

Word word(std::string text, std::optional<std::string> gist = std::nullopt,
          std::vector<std::string> senses = {}) {
  Word w;
  w.id = platform::Uuid::random();
  w.text = std::move(text);
  w.gist = std::move(gist);
  for (std::string& zh : senses) w.meanings.push_back(Meaning{"n.", std::move(zh), ""});
  return w;
}

std::vector<std::string> texts(const std::vector<Word>& words) {
  std::vector<std::string> out;
  for (const Word& w : words) out.push_back(w.text);
  return out;
}

// The headwords found, best first.
std::vector<std::string> ranked(std::string_view query, const std::vector<Word>& words) {
  return texts(WordSearch::search(query, words, std::nullopt));
}

TEST(WordSearch, WhichHeadwordsMatch) {
  struct Case {
    const char* query;
    const char* headword;
    bool found;
  };
  // Each query against one headword; found or not.
  const Case cases[] = {
      {"Receive", "receive", true}, {"  receive\n", "receive", true}, {"rec", "receive", true},
      {"cei", "receive", true},     {"rcv", "receive", true},         {"recieve", "receive", true},
      {"salt", "slat", false},      {"abet", "abed", true},           {"abxy", "abed", false},
      {"hoose", "house", true},     {"huuse", "hoe", false},          {"recxxve", "receive", true},
      {"zzz", "receive", false},    {" \t\n", "receive", false},      {"", "receive", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordSearch::search(c.query, {word(c.headword)}, std::nullopt).size(),
              c.found ? 1u : 0u)
        << c.query << " / " << c.headword;
  }
}

TEST(WordSearch, ScoresOrderExactPrefixGlossContainedSubsequenceAndNearMisses) {
  // Query "port": exact 1000, prefix 800, contained 600, gloss 500, subsequence 400,
  // one edit 290. Headwords chosen so each hits one rule only.
  const std::vector<Word> words{
      word("pot"),                   // "port" one deletion away: 290
      word("pxoxrxt"),               // subsequence: 400
      word("harbour", "港口 port"),  // gloss: 500
      word("export"),                // contained: 600
      word("portable"),              // prefix: 800
      word("Port"),                  // exact after lower-casing: 1000
      word("unrelated", "无关"),
  };
  EXPECT_EQ(ranked("PORT", words),
            (std::vector<std::string>{"Port", "portable", "export", "harbour", "pxoxrxt", "pot"}));
}

TEST(WordSearch, EditDistanceBoundGrowsWithTheQuery) {
  EXPECT_EQ(ranked("abcd", {word("abxd"), word("axxd")}), (std::vector<std::string>{"abxd"}));
  // Five characters allow two edits; the closer word ranks first.
  EXPECT_EQ(ranked("house", {word("hxxse"), word("hoxse"), word("xxxse")}),
            (std::vector<std::string>{"hoxse", "hxxse"}));
}

TEST(WordSearch, ChineseGlossesMatchAsSubstrings) {
  const std::vector<Word> words{
      word("abandon", "放弃", {"抛弃", "离弃"}), word("quit", std::nullopt, {"放弃；停止"}),
      word("leave", "离开"),
      word("bare"),  // no gloss at all
  };
  EXPECT_EQ(ranked("放弃", words), (std::vector<std::string>{"quit", "abandon"}));  // shorter first
  EXPECT_EQ(ranked("离弃", words), (std::vector<std::string>{"abandon"}));
  // The space that joins the gist and the first meaning can be matched across.
  EXPECT_EQ(ranked("放弃 抛", words), (std::vector<std::string>{"abandon"}));
  EXPECT_TRUE(ranked("放抛", words).empty());
  // A headword hit and a gloss hit give the larger score, not the sum.
  EXPECT_EQ(ranked("bare", {word("barely"), word("naked", "bare")}),
            (std::vector<std::string>{"barely", "naked"}));
}

TEST(WordSearch, TiesGoToShorterThenSmallerHeadwordThenInputOrder) {
  const Word first = word("pact");
  const Word second = word("pact");
  const auto result = WordSearch::search(
      "pa", {word("pace"), second, word("Pack"), word("pa-ckage"), first, word("pal")},
      std::nullopt);
  EXPECT_EQ(texts(result),
            (std::vector<std::string>{"pal", "Pack", "pace", "pact", "pact", "pa-ckage"}));
  EXPECT_EQ(result[3].id, second.id);
  EXPECT_EQ(result[4].id, first.id);
}

TEST(WordSearch, CharactersAreGraphemesUnderCanonicalEquivalence) {
  const std::string composed = "caf\u00e9";
  const std::string decomposed = "cafe\u0301";
  EXPECT_EQ(ranked(decomposed, {word(composed)}), (std::vector<std::string>{composed}));
  EXPECT_EQ(ranked("CAF\u00c9", {word(decomposed)}), (std::vector<std::string>{decomposed}));
  // "cafe" is not a prefix of "café": the accent belongs to the last character. It is one
  // substitution away instead.
  const auto hits = WordSearch::search("cafe", {word(decomposed), word("cafeteria")}, std::nullopt);
  EXPECT_EQ(texts(hits), (std::vector<std::string>{"cafeteria", decomposed}));
  // A compatibility ideograph equals its unified form.
  EXPECT_EQ(ranked("\u8c48", {word("xyz", "\uf900")}), (std::vector<std::string>{"xyz"}));
  // Chinese headwords follow the same rules, character by character; a subsequence (400) ranks
  // below a gloss hit (500).
  EXPECT_EQ(ranked("中文", {word("中国文化"), word("xyzw", "中文课"), word("中文")}),
            (std::vector<std::string>{"中文", "xyzw", "中国文化"}));
}

TEST(WordSearch, LimitCapsTheHits) {
  const std::vector<Word> words{word("apple"), word("apply"), word("ape")};
  EXPECT_EQ(WordSearch::search("ap", words, std::nullopt).size(), 3u);
  EXPECT_EQ(WordSearch::search("ap", words, 10).size(), 3u);
  EXPECT_EQ(texts(WordSearch::search("ap", words, 1)), (std::vector<std::string>{"ape"}));
  EXPECT_TRUE(WordSearch::search("ap", words, 0).empty());
  EXPECT_TRUE(WordSearch::search("ap", words, -3).empty());
  EXPECT_TRUE(WordSearch::search("ap", {}, std::nullopt).empty());
}

TEST(WordSearch, OverlongBytesAreNotReadAsTheCharacterTheySpell) {
  // E0 80 A5 is an overlong spelling of "%": not a "%" in any well-formed reading.
  EXPECT_TRUE(ranked("%", {word(std::string("\xE0\x80\xA5", 3))}).empty());
}

}  // namespace
}  // namespace vorn
