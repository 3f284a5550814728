#include "VornKit/model/HeadwordMatch.h"

#include "VornKit/model/WordFormVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

namespace vorn {
namespace {

using Ranges = std::vector<platform::Utf16Range>;

struct MatchCase {
  std::string word;
  std::string text;
  Ranges ranges;
  std::string masked;  // empty: the text comes back unchanged
};

const std::string kEmoji = "\xF0\x9F\x98\x80";  // two UTF-16 units

const MatchCase kCases[] = {
    {"run", "She RAN home; running is fun.", {{4, 3}, {14, 7}}, "She ___ home; _______ is fun."},
    {"Run", "runs, RUNNING, ran", {{0, 4}, {6, 7}, {15, 3}}, "____, _______, ___"},
    {"run", "brunch or rerun", {}, ""},
    {"", "run", {}, ""},
    {"  ", "a b", {}, ""},
    {"go",
     "Go went gone goes going",
     {{0, 2}, {3, 4}, {8, 4}, {13, 4}, {18, 5}},
     "__ ____ ____ ____ _____"},
    // A longer form wins over a shorter one that overlaps it ("u.s" over "u.").
    {"u.s", "the u.s army", {{4, 3}}, "the ___ army"},
    // Metacharacters in the headword are literal.
    {"c.t", "cat cot", {}, ""},
    {"c.t", "a c.t b", {{2, 3}}, "a ___ b"},
    {"a+b", "aab a+b", {{4, 3}}, "aab ___"},
    {"f(x", "f(x) fx", {{0, 3}}, "___) fx"},
    {"a\\b", "a\\b ab", {{0, 3}}, "___ ab"},
    {"[x]", "x [x]", {}, ""},  // \b cannot stand before "["
    {"x|y", "x y x|y", {{4, 3}}, "x y ___"},
    // Ranges are UTF-16 units: an emoji before the match counts two.
    {"ran", kEmoji + " ran " + kEmoji + "ran", {{3, 3}, {9, 3}}, kEmoji + " ___ " + kEmoji + "___"},
    {"runs", "cafe\xCC\x81 runs", {{6, 4}}, "cafe\xCC\x81 ____"},
    {"cafe\xCC\x81", "Un cafe\xCC\x81 noir", {{3, 5}}, "Un _____ noir"},
    {"caf\xC3\xA9", "Deux CAF\xC3\x89S", {{5, 5}}, "Deux _____"},
    {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
     "run \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D!",
     {{4, 4}},
     "run ____!"},
    {"ran",
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ran \xD7\xA9",
     {{5, 3}},
     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ___ \xD7\xA9"},
    // A form holding a character outside the BMP is masked with one "_" more than it has
    // characters.
    {"\xF0\x9D\x92\x9C"
     "bc",
     "see \xF0\x9D\x92\x9C"
     "bc now",
     {{4, 4}},
     "see ____ now"},
    // Case is ignored by full folding.
    {"stra\xC3\x9F"
     "e",
     "Die STRASSE, die Stra\xC3\x9F"
     "e",
     {{4, 7}, {17, 6}},
     "Die _______, die ______"},
    {"king",
     "\xE2\x84\xAA"
     "ING",
     {{0, 4}},
     "____"},  // KELVIN SIGN
    // Ill-formed bytes read as one U+FFFD each; untouched when nothing matches.
    {"ran", "ran\xFF ran", {{0, 3}, {5, 3}}, "___\xEF\xBF\xBD ___"},
    {"walk", "ran\xFF", {}, ""},
};

TEST(HeadwordMatchTest, FindsFormsAsWholeWordsAndMasksThem) {
  for (const auto& c : kCases) {
    EXPECT_EQ(headwordMatchRanges(c.text, c.word), c.ranges) << c.word << " in " << c.text;
    EXPECT_EQ(maskHeadword(c.text, c.word), c.masked.empty() ? c.text : c.masked)
        << c.word << " in " << c.text;
  }
}

TEST(HeadwordMatchTest, KeepsOnlyMatchesBetweenUserPerceivedCharacters) {
  const std::string skinTone = "\xF0\x9F\x8F\xBD";       // U+1F3FD, extends the character before it
  const std::string zwj = "\xE2\x80\x8D";                // U+200D
  const std::string woman = "\xF0\x9F\x91\xA9";          // U+1F469
  const std::string variationSelector = "\xEF\xB8\x8F";  // U+FE0F
  const std::string numberSign = "\xD8\x80";             // U+0600, joins the character after it
  const MatchCase cases[] = {
      // A word boundary for the engine inside one character: no place of the text's characters.
      {"run", "run" + skinTone + " fast", {}, ""},
      {"run", "run" + skinTone + " run", {{6, 3}}, "run" + skinTone + " ___"},
      {"run", numberSign + "ran on", {}, ""},
      // Nothing after the word joins it: the match stands.
      {"run", "run " + skinTone + " fast", {{0, 3}}, "___ " + skinTone + " fast"},
      {"run", woman + skinTone + " ran", {{5, 3}}, woman + skinTone + " ___"},
      // A ZWJ sequence or variation selector after the word, or a combining mark: no match.
      {"run", "ran" + zwj + woman, {}, ""},
      {"run", "ran" + variationSelector, {}, ""},
      {"run", "ran\xCC\x83 away", {}, ""},
      // The same before the word ends its character: the match stands.
      {"run", woman + zwj + "ran", {{3, 3}}, woman + zwj + "___"},
      {"run",
       "\xE2\x98\xBA" + variationSelector + "ran",
       {{2, 3}},
       "\xE2\x98\xBA" + variationSelector + "___"},
      {"run", "\xCC\x83 ran", {{2, 3}}, "\xCC\x83 ___"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headwordMatchRanges(c.text, c.word), c.ranges) << c.text;
    EXPECT_EQ(maskHeadword(c.text, c.word), c.masked.empty() ? c.text : c.masked) << c.text;
  }
}

// The rules run one ICU pattern per form, in the plainest way: the matcher must agree with them
// on every text, whichever way it takes to its answer.
Ranges rangesByOnePatternPerForm(const std::string& text, const std::string& word) {
  std::set<std::size_t> characterStarts{0};
  std::size_t offset = 0;
  for (const auto& character : platform::text::graphemes(text))
    characterStarts.insert(offset += platform::text::utf16Length(character));
  std::vector<std::pair<std::size_t, std::string>> forms;
  for (const auto& form : wordFormVariants(word))
    forms.emplace_back(platform::text::graphemeCount(form), form);
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  Ranges accepted;
  for (const auto& [length, form] : forms) {
    const auto regex = platform::Regex::compile(
        "\\b" + platform::Regex::escapedLiteral(form) + "\\b", {.caseInsensitive = true});
    if (!regex) continue;
    for (const auto& m : regex->matches(text)) {
      if (!characterStarts.contains(m.location) || !characterStarts.contains(m.end())) continue;
      const bool overlapping = std::any_of(accepted.begin(), accepted.end(), [&](const auto& a) {
        return m.length > 0 && a.length > 0 && a.location < m.end() && m.location < a.end();
      });
      if (!overlapping) accepted.push_back(m);
    }
  }
  std::stable_sort(accepted.begin(), accepted.end(),
                   [](const auto& a, const auto& b) { return a.location < b.location; });
  return accepted;
}

TEST(HeadwordMatchTest, AgreesWithOnePatternPerFormOnRandomText) {
  // Whole forms, stray letters, separators, and the characters where case folding or \\b is subtle.
  const std::string pieces[] = {
      "as",
      "AB",
      "abs",
      "ran",
      "Run",
      "RUNS",
      "sed",
      "seeing",
      "KING",
      "fig",
      "I",
      "u.s",
      "U.",
      "a_b",
      "nab",
      "bad-ass",
      "\xC3\x9F"
      "ab",
      "SSAB",
      "s\xC3\xA9"
      "d",
      "S\xC3\x89"
      "D",
      "a",
      "s",
      "e",
      "d",
      "n",
      "g",
      " ",
      " ",
      " ",
      ".",
      "_",
      "-",
      "'",
      "1",
      "\xCC\x81",          // combining acute
      "\xC2\xAD",          // soft hyphen (a format character)
      "\xE2\x80\x8D",      // zero width joiner
      "\xC3\x9F",          // ß
      "\xE2\x84\xAA",      // KELVIN SIGN
      "\xC5\xBF",          // long s
      "\xC4\xB0",          // I with dot above
      "\xEF\xAC\x81",      // fi ligature
      "\xF0\x9F\x98\x80",  // emoji
      "\xD7\xA9",          // Hebrew shin
      "\xE4\xB8\xAD",      // CJK
      "\xC3\xAF",          // ï, a letter next to an ASCII form ("na\u00efve")
      "\xC2\xAA",          // feminine ordinal, an alphabetic non-letter
      "\xE2\x80\xBF",      // undertie, connector punctuation like "_"
      "\xE2\x80\x8C",      // zero width non-joiner
      "\xD9\xA3",          // Arabic-Indic digit
      "\xEF\xB8\x8F",      // variation selector
      "\xF0\x9F\x8F\xBD",  // skin tone modifier
      "\xE0\xA4\x83",      // a spacing mark
      "\xC7\xB0",          // j with caron: folds to "j" + a mark
      "\xE1\xBA\x9E",      // capital sharp s: folds to "ss"
  };
  const std::string words[] = {"run",
                               "as",
                               "ab",
                               "abs",
                               "s.a",
                               "a_b",
                               "sed",
                               "s\xC3\xA9"
                               "d",
                               "\xC3\x9F"
                               "ab",
                               "king",
                               "fig",
                               "i",
                               "seeing",
                               "nab",
                               "bad-ass",
                               "u.s"};
  std::mt19937 random(7);
  int withMatches = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string& word = words[random() % std::size(words)];
    const auto formSet = wordFormVariants(word);
    const std::vector<std::string> forms(formSet.begin(), formSet.end());
    std::string text;
    const int length = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        const std::string& form = forms[random() % forms.size()];
        if (random() % 2) text += ' ';
        text += random() % 2 ? form : platform::text::uppercased(form);
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    const Ranges expected = rangesByOnePatternPerForm(text, word);
    ASSERT_EQ(headwordMatchRanges(text, word), expected) << word << " in " << text;
    withMatches += expected.empty() ? 0 : 1;
  }
  EXPECT_GT(withMatches, 1000);  // the texts must give the comparison something to compare
}

TEST(HeadwordMatchTest, OneMatcherServesManyTextsAndThreads) {
  const HeadwordMatcher matcher("study");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (matcher.ranges("She studied; he studies.") != Ranges{{4, 7}, {16, 7}}) ++wrong;
        if (!matcher.ranges(u"nothing here").empty()) ++wrong;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(HeadwordMatchTest, OddTextNeverFails) {
  const std::string strayBytes = "run" + std::string(3000, '\xCC');
  std::string combining = "run ";
  for (int i = 0; i < 3000; ++i) combining += "\xCC\x81";
  std::string emoji;
  for (int i = 0; i < 1000; ++i) emoji += kEmoji + "ran";
  for (const std::string& text : {strayBytes, combining, emoji, std::string("\0run\0", 5)}) {
    EXPECT_NO_THROW(headwordMatchRanges(text, "run"));
    EXPECT_NO_THROW(maskHeadword(text, "r\xFFn"));
  }
  // An emoji is no word character, so each "ran" between two of them is a whole word.
  EXPECT_EQ(headwordMatchRanges(emoji, "run").size(), 1000u);
}

}  // namespace
}  // namespace vorn
