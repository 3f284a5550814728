#include "platform/foundation/Regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

using Ranges = std::vector<Utf16Range>;

TEST(RegexTest, RejectsInvalidPatternsWithoutThrowing) {
  EXPECT_FALSE(Regex::compile("(unclosed").has_value());
  EXPECT_FALSE(Regex::compile("[a-").has_value());
  EXPECT_FALSE(Regex::compile("\xFF(").has_value());
  EXPECT_TRUE(Regex::compile("\xFF").has_value());
}

TEST(RegexTest, ReportsMatchesAsUtf16RangesOverEmojiAndCombiningMarks) {
  const auto word = Regex::compile("\\bcaf\xC3\xA9\\b");
  ASSERT_TRUE(word);
  // 😀 is two units, so "café" starts at 3; after it the decomposed e+U+0301 does not match.
  EXPECT_EQ(word->matches("\xF0\x9F\x98\x80 caf\xC3\xA9 cafe\xCC\x81"), (Ranges{{3, 4}}));

  const auto any = Regex::compile("\\S+");
  ASSERT_TRUE(any);
  EXPECT_EQ(any->matches("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
            (Ranges{{0, 4}, {5, 2}, {8, 4}}));
  EXPECT_EQ(any->matches(""), Ranges{});
  EXPECT_EQ(any->matches(u"a b"), (Ranges{{0, 1}, {2, 1}}));
  // The stray byte reads as one U+FFFD unit.
  EXPECT_EQ(any->matches("a\xFF"
                         "b c"),
            (Ranges{{0, 3}, {4, 1}}));
}

TEST(RegexTest, MatchesCaseInsensitivelyWhenAsked) {
  const auto exact = Regex::compile("\\bran\\b");
  const auto folded = Regex::compile("\\bran\\b", {.caseInsensitive = true});
  ASSERT_TRUE(exact && folded);
  EXPECT_EQ(exact->matches("She RAN, ran and Ran."), (Ranges{{9, 3}}));
  EXPECT_EQ(folded->matches("She RAN, ran and Ran."), (Ranges{{4, 3}, {9, 3}, {17, 3}}));
  const auto strasse = Regex::compile(
      "stra\xC3\x9F"
      "e",
      {.caseInsensitive = true});
  ASSERT_TRUE(strasse);
  EXPECT_TRUE(strasse->hasMatch("STRASSE"));
  EXPECT_FALSE(strasse->hasMatch("STRAE"));
}

TEST(RegexTest, SearchesOnlyInsideRegionsButSeesAroundThem) {
  const auto word = Regex::compile("\\bab\\b");
  ASSERT_TRUE(word);
  const std::u16string text = u"xab ab abab ab";
  // "xab" is no whole word even in a region starting at its "a"; a region cut inside "abab"
  // finds nothing there; the last region overlaps the match before it and resumes after it.
  EXPECT_EQ(word->matches(text, {{1, 2}, {4, 2}, {7, 2}, {12, 2}}), (Ranges{{4, 2}, {12, 2}}));
  EXPECT_EQ(word->matches(text, {{0, 14}}), word->matches(text));
  EXPECT_EQ(word->matches(text, {{3, 6}, {5, 9}}), (Ranges{{4, 2}, {12, 2}}));
  EXPECT_TRUE(word->matches(text, {{12, 9}}).empty());  // past the end
}

TEST(RegexTest, EscapedLiteralMatchesOnlyItself) {
  const std::string literals[] = {"e.g.", "c++",     "(a|b)*", "a\\b",         "[x]{2}",
                                  "^$?",  "\\Qx\\E", "#1 /x/", "caf\xC3\xA9'", "\\1"};
  for (const auto& literal : literals) {
    const auto regex = Regex::compile(Regex::escapedLiteral(literal));
    ASSERT_TRUE(regex) << literal;
    const std::string text = "<" + literal + ">";
    EXPECT_EQ(regex->matches(text), (Ranges{{1, text::utf16Length(literal)}})) << literal;
  }
  const auto dot = Regex::compile(Regex::escapedLiteral("e.g"));
  ASSERT_TRUE(dot);
  EXPECT_FALSE(dot->hasMatch("eXg"));
  EXPECT_EQ(Regex::escapedLiteral("a.b"), "a\\.b");
}

TEST(RegexTest, OneCompiledPatternServesManyThreads) {
  const auto regex = Regex::compile("\\bgo(es|ing)?\\b", {.caseInsensitive = true});
  ASSERT_TRUE(regex);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i)
        if (regex->matches("Go, going, gone, goes") != Ranges{{0, 2}, {4, 5}, {17, 4}}) ++wrong;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(RegexTest, ReplacesUtf16Ranges) {
  std::u16string units = u"a\U0001F600b";
  EXPECT_TRUE(text::replaceUtf16Range(units, {1, 2}, u"__"));
  EXPECT_EQ(units, u"a__b");
  EXPECT_FALSE(text::replaceUtf16Range(units, {3, 2}, u"x"));
  EXPECT_EQ(units, u"a__b");
  EXPECT_FALSE(text::replaceUtf16Range(units, {SIZE_MAX, 2}, u"x"));

  EXPECT_EQ(text::replacingUtf16Range("\xF0\x9F\x98\x80run!", {2, 3}, "___"),
            "\xF0\x9F\x98\x80___!");
  EXPECT_EQ(text::replacingUtf16Range("abc", {3, 0}, "d"), "abcd");
  EXPECT_EQ(text::replacingUtf16Range("ab\xFF", {9, 1}, "d"), "ab\xFF");  // unchanged, as given
}

}  // namespace
}  // namespace platform
