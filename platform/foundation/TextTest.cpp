#include "platform/foundation/Text.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <random>

namespace platform::text {
namespace {

const std::string kPrecomposedE = "\xC3\xA9";  // U+00E9
const std::string kDecomposedE = "e\xCC\x81";  // e + U+0301
const std::string kInvalid =
    "a\xFF"
    "b\xE2\x82";  // stray byte, truncated sequence
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextTest, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
  EXPECT_TRUE(textEquals("caf" + kPrecomposedE, "caf" + kDecomposedE));
  EXPECT_EQ(hashText("caf" + kPrecomposedE), hashText("caf" + kDecomposedE));
  EXPECT_TRUE(textEquals("\xE2\x84\xAA", "K"));  // KELVIN SIGN is canonically K
  EXPECT_EQ(hashText("\xE2\x84\xAA"), hashText("K"));
  EXPECT_FALSE(textEquals("cafe", "caf" + kPrecomposedE));
  EXPECT_FALSE(textEquals("Run", "run"));
  EXPECT_FALSE(textEquals("\xEF\xAC\x81", "fi"));  // a ligature is only compatibility-equal

  TextSet set{"caf" + kPrecomposedE};
  EXPECT_TRUE(set.contains("caf" + kDecomposedE));
  EXPECT_FALSE(set.insert("caf" + kDecomposedE).second);
}

TEST(TextTest, OrdersByScalarsOfTheComposedForm) {
  EXPECT_TRUE(textLess("Zebra", "apple"));
  EXPECT_FALSE(textLess("caf" + kDecomposedE, "caf" + kPrecomposedE));
  EXPECT_FALSE(textLess("caf" + kDecomposedE, "cafz"));  // raw bytes would put e before z
  EXPECT_TRUE(textLess("z", kDecomposedE));              // composes to U+00E9, after z
}

TEST(TextTest, CaseMappingIsFullAndLocaleIndependent) {
  struct Case {
    std::string in, lower, upper;
  };
  const Case cases[] = {
      {"Hello World", "hello world", "HELLO WORLD"},
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82",
       "\xCE\xA3\xCE\x91\xCE\xA3"},                      // final sigma
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},             // dotted capital I: no Turkish rule
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", "\xEF\xBC\xA1"},  // full-width A
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lowercased(c.in), c.lower) << c.in;
    EXPECT_EQ(uppercased(c.in), c.upper) << c.in;
  }
}

TEST(TextTest, TrimsWhitespaceAndLineBreaksOnlyAtTheEnds) {
  EXPECT_EQ(trimmingWhitespacesAndNewlines(" \t\r\n a \n b \x0B\x0C"), "a \n b");
  // NO-BREAK SPACE, NEXT LINE, LINE SEPARATOR, PARAGRAPH SEPARATOR, IDEOGRAPHIC SPACE
  EXPECT_EQ(trimmingWhitespacesAndNewlines("\xC2\xA0\xC2\x85\xE2\x80\xA8x\xE2\x80\xA9\xE3\x80\x80"),
            "x");
  // ZERO WIDTH SPACE is a format character, not in the set
  EXPECT_EQ(trimmingWhitespacesAndNewlines("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
  EXPECT_EQ(trimmingWhitespacesAndNewlines(" \n "), "");
  EXPECT_EQ(trimming("((x))", [](char32_t c) { return c == '(' || c == ')'; }), "x");
  EXPECT_EQ(trimming(" \xFF ", isWhitespaceOrNewline), kReplacement);
}

TEST(TextTest, NormalisationForms) {
  EXPECT_EQ(nfc("caf" + kDecomposedE), "caf" + kPrecomposedE);
  EXPECT_EQ(nfc("\xEF\xAC\x81"), "\xEF\xAC\x81");     // NFC keeps the ligature
  EXPECT_EQ(nfkc("\xEF\xAC\x81"), "fi");              // NFKC splits it
  EXPECT_EQ(nfkc("\xEF\xBC\xA8\xEF\xBD\x89"), "Hi");  // full-width letters
  EXPECT_EQ(nfkc("a\xC2\xA0"
                 "b"),
            "a b");                          // no-break space
  EXPECT_EQ(nfc("q\xCC\x81"), "q\xCC\x81");  // nothing to compose with
}

// ICU's own normaliser on the whole text, the plainest way to the normal forms.
std::string normalisedByIcu(const std::string& text, bool compatibility) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = compatibility ? icu::Normalizer2::getNFKCInstance(status)
                                                     : icu::Normalizer2::getNFCInstance(status);
  std::string out;
  normalizer->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
  return out;
}

TEST(TextTest, LongRunsOfMarksNormaliseAsIcuDoes) {
  // Marks of several classes, characters whose decompositions begin or end with marks, one that
  // is a mark only after compatibility decomposition, marks that compose, and starters between.
  const std::string pieces[] = {
      "\xCC\x81",      // U+0301 acute, class 230
      "\xCC\x96",      // U+0316 grave below, 220
      "\xCC\xA3",      // U+0323 dot below, 220: composes with many letters
      "\xCC\x88",      // U+0308 diaeresis
      "\xCD\x85",      // U+0345 ypogegrammeni, 240
      "\xCD\x84",      // U+0344: two marks
      "\xE0\xBD\xB3",  // U+0F73: two marks of classes 129 and 130, class 0 itself
      "\xEF\xBE\x9E",  // U+FF9E: U+3099 (class 8) after compatibility decomposition
      "\xC7\x98",      // U+01D8: u with diaeresis and acute
      "\xE1\xBA\xA0",  // U+1EA0: A with dot below
      "\xEA\xB0\x80",  // U+AC00: a Hangul syllable
      "e",
      "a",
      "\xCE\xB1",  // starters, alpha
  };
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string text = "a";
    const int length = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i)
      text += pieces[random() % (random() % 4 == 0 ? std::size(pieces) : 8)];
    ASSERT_EQ(nfc(text), normalisedByIcu(text, false)) << text;
    ASSERT_EQ(nfkc(text), normalisedByIcu(text, true)) << text;
    ASSERT_EQ(hashText(text), hashText(nfc(text)));
  }
}

TEST(TextTest, CountsAndSplitsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> clusters;
  };
  const Case cases[] = {
      {"", {}},
      {"ab\r\nc", {"a", "b", "\r\n", "c"}},
      {"caf" + kDecomposedE, {"c", "a", "f", kDecomposedE}},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!",
       {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}},  // thumbs up + skin tone
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
       {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"}},  // ZWJ sequence
      {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3x", {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", "x"}},  // flag
      {kInvalid, {"a", kReplacement, "b", kReplacement}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphemes(c.text), c.clusters) << c.text;
    std::vector<std::string> walked;
    forEachGrapheme(c.text, [&](std::string_view cluster) {
      EXPECT_EQ(graphemeCount(cluster), 1u);  // a walk inside the walk
      walked.emplace_back(cluster);
    });
    EXPECT_EQ(walked, c.clusters) << c.text;
    EXPECT_EQ(graphemeCount(c.text), c.clusters.size()) << c.text;
  }
}

TEST(TextTest, ConvertsBetweenEncodingsAndOffsets) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: bytes 0,1,3,7 / units 0,1,2,4
  EXPECT_EQ(toUtf16(text), u"a\u00E9\U0001F600z");
  EXPECT_EQ(fromUtf16(toUtf16(text)), text);
  EXPECT_EQ(utf16Length(text), 5u);
  EXPECT_EQ(scalars(text), U"a\u00E9\U0001F600z");
  EXPECT_EQ(fromScalars(scalars(text)), text);

  const std::pair<std::size_t, std::size_t> pairs[] = {{0, 0}, {1, 1}, {3, 2}, {7, 4}, {8, 5}};
  for (const auto& [byte, unit] : pairs) {
    EXPECT_EQ(utf16Offset(text, byte), unit) << byte;
    EXPECT_EQ(utf8Offset(text, unit), byte) << unit;
  }
  EXPECT_EQ(utf16Offset(text, 2), std::nullopt);  // inside é
  EXPECT_EQ(utf16Offset(text, 9), std::nullopt);
  EXPECT_EQ(utf8Offset(text, 3), std::nullopt);  // between the halves of 😀
  EXPECT_EQ(utf8Offset(text, 6), std::nullopt);
}

TEST(TextTest, IllFormedInputBecomesReplacementCharacters) {
  EXPECT_EQ(validated(kInvalid), "a" + kReplacement + "b" + kReplacement);
  EXPECT_EQ(toUtf16(kInvalid), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(utf16Offset(kInvalid, 2), 2u);  // the stray byte counts as one unit
  EXPECT_EQ(utf8Offset(kInvalid, 3), 3u);
  EXPECT_EQ(fromUtf16(u"x\xD800y"), "x" + kReplacement + "y");  // unpaired surrogate
  EXPECT_EQ(fromScalars(U"\x110000"), kReplacement);
  EXPECT_EQ(lowercased("A\xC3"), "a" + kReplacement);
  EXPECT_EQ(nfc("\xC0\x80"), kReplacement + kReplacement);  // overlong NUL
  EXPECT_TRUE(textEquals("\xFF", "\xFE"));                  // both read as U+FFFD
  EXPECT_EQ(graphemeCount(std::string("\0\xFF", 2)), 2u);
}

TEST(TextTest, ReadsHexadecimalNumbersLikeTheScanner) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"BC6A43", 0xBC6A43},
      {"fbfaf6", 0xfbfaf6},
      {"0xFF", 0xFF},
      {"0X1f", 0x1F},
      {"  \n7fzz", 0x7F},
      {"12 34", 0x12},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"1FFFFFFFFFFFFFFFF", UINT64_MAX},  // past 64 bits saturates
      {"", std::nullopt},
      {"xyz", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"#fff", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanHexInt64(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace platform::text
