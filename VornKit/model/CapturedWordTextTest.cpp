#include "VornKit/model/CapturedWordText.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(CapturedWordTextTest, CleansDecorationAndSpacing) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"  \xE2\x80\x9CHello,   world!\xE2\x80\x9D\n ", "Hello, world"},
      {"\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x8C\xEF\xBD\x8C\xEF\xBD\x8F", "hello"},  // full-width
      {"\xEF\xAC\x81ne", "fine"},                                                 // ligature fi
      {"a\t\n\nb", "a b"},
      {"a\xC2\xA0\xE3\x80\x80"
       "b",
       "a b"},  // no-break and ideographic spaces
      {"a\r\nb", "a b"},
      {"'word'", "word"},
      {"don't", "don't"},
      {"ice-cream", "ice-cream"},
      {"--ice-cream--", "ice-cream"},
      {"e.g.", "e.g"},
      {"\xE2\x80\xA6()\"  ", ""},
      {"(\xC2\xAB[Word]\xC2\xBB);", "Word"},
      {"*_~/\\|word|\\/~_*", "word"},
      {"\xE2\x80\x93\xE2\x80\x94\xE2\x80\xB9word\xE2\x80\xBA\xC2\xB7\xE2\x80\x9E", "word"},
      {"{<a>}", "a"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // case kept
      {"\xFF word \xFF", "\xEF\xBF\xBD word \xEF\xBF\xBD"},
  };
  for (const auto& [input, cleaned] : cases) EXPECT_EQ(cleanWordInput(input), cleaned) << input;
}

TEST(CapturedWordTextTest, TrimsEachDecorationCharacterAtBothEnds) {
  const std::string decoration[] = {"\"",
                                    "'",
                                    "\xE2\x80\x98",
                                    "\xE2\x80\x99",
                                    "\xE2\x80\x9C",
                                    "\xE2\x80\x9D",
                                    "\xE2\x80\x9E",
                                    "\xC2\xAB",
                                    "\xC2\xBB",
                                    "\xE2\x80\xB9",
                                    "\xE2\x80\xBA",
                                    "(",
                                    ")",
                                    "[",
                                    "]",
                                    "{",
                                    "}",
                                    "<",
                                    ">",
                                    ",",
                                    ".",
                                    ";",
                                    ":",
                                    "!",
                                    "?",
                                    "\xE2\x80\xA6",
                                    "\xC2\xB7",
                                    "*",
                                    "_",
                                    "~",
                                    "/",
                                    "\\",
                                    "|",
                                    "\xE2\x80\x93",
                                    "\xE2\x80\x94",
                                    "-"};
  ASSERT_EQ(std::size(decoration), 36u);
  for (const auto& d : decoration) {
    const std::string inner =
        d == "\xE2\x80\xA6" ? "..." : d;  // compatibility composition spells out …
    EXPECT_EQ(cleanWordInput(d + "a" + d + "b" + d), "a" + inner + "b") << d;
  }
  EXPECT_EQ(cleanWordInput("#word@"), "#word@");
}

TEST(CapturedWordTextTest, JudgesLikelyEnglishWords) {
  const std::pair<std::string, bool> cases[] = {
      {"caf\xC3\xA9", true},
      {"na\xC3\xAFve", true},
      {"Stra\xC3\x9F"
       "e",
       true},
      {"ice-cream", true},
      {"e.g.", true},
      {"take off", true},
      {"don\xE2\x80\x99t", true},
      {"mp3", true},
      {"e\xCC\x81", true},     // composes to é
      {"\xE1\xBB\x87", true},  // Latin Extended Additional
      {"", false},
      {" a", false},
      {"1a", false},
      {"'tis", false},
      {"word!", false},
      {"\xC3\x97", false},  // multiplication sign
      {"a\xC3\xB7"
       "b",
       false},  // division sign inside
      {"\xE4\xB8\xAD\xE6\x96\x87", false},
      {"x\xCC\x81", false},     // a mark that does not compose
      {"\xEF\xBC\xA1", false},  // full-width A is not cleaned here
      {"a\xD9\xA3", false},     // Arabic-Indic digit
      {"word\xFF", false},
  };
  for (const auto& [input, likely] : cases)
    EXPECT_EQ(isLikelyEnglishWordInput(input), likely) << input;
}

TEST(CapturedWordTextTest, RecognisesPlaceholderValues) {
  const std::pair<std::string, bool> cases[] = {
      {" undefined\n", true},
      {"NULL", true},
      {"Object object", true},
      {"\t\xE2\x80\xA8null ", true},
      {"nil", false},
      {"", false},
      {"[object Object]", false},
      {"object  object", false},
      {"nul", false},
      {"\xFFnull", false},
  };
  for (const auto& [input, junk] : cases) EXPECT_EQ(isProgrammaticJunk(input), junk) << input;
  EXPECT_TRUE(isProgrammaticJunk(cleanWordInput("[object Object]")));
}

}  // namespace
}  // namespace vorn
