#include "VornKit/model/WordFormVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vorn {
namespace {

std::set<std::string> sorted(const platform::text::TextSet& forms) {
  return {forms.begin(), forms.end()};
}

TEST(WordFormVariantsTest, GivesExactlyTheFormsOfTheRules) {
  struct Case {
    std::string headword;
    std::set<std::string> forms;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\n", {}},
      {"A", {"a"}},
      {" Ice-Cream \n", {"ice-cream"}},
      {"don't", {"don't"}},
      {"don\xE2\x80\x99t", {"don\xE2\x80\x99t"}},
      {"new york", {"new york"}},
      {"study", {"study", "studies", "studied", "studying"}},
      {"play", {"play", "plays"}},
      {"run", {"run", "runs", "runed", "runing", "runned", "running", "ran"}},
      {"go", {"go", "gos", "goed", "going", "goes", "went", "gone"}},
      {"is", {"is", "ises", "ised", "ising", "were", "been", "being"}},
      {"box", {"box", "boxes", "boxed", "boxing"}},
      {"watch", {"watch", "watches", "watched", "watching"}},
      {"Make", {"make", "makes", "maked", "making", "made"}},
      {"stop", {"stop", "stops", "stoped", "stoping", "stopped", "stopping"}},
      {"snow", {"snow", "snows", "snowed", "snowing"}},
      // "studies" yields the stems studi (drop "es"), studie (drop "s") and study.
      {"studies",
       {"studies", "studieses", "studiesed", "studiesing", "study", "studied", "studying", "studi",
        "studis", "studiing", "studie"}},
      // Over-generation is deliberate: "seed" has the stems "se" and "see", so "sing" and "saw".
      {"seed",
       {"seed", "seeds", "seeded", "seeding", "se", "ses", "sed", "sing", "see", "sees", "seing",
        "saw", "seen", "seeing"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sorted(wordFormVariants(c.headword)), c.forms) << c.headword;
}

TEST(WordFormVariantsTest, StemsReachIrregularGroups) {
  const auto running = wordFormVariants("running");
  for (const char* form : {"running", "runn", "runne", "run", "ran", "runs", "runned"})
    EXPECT_TRUE(running.contains(form)) << form;
  EXPECT_TRUE(wordFormVariants("children").contains("child"));
  EXPECT_TRUE(wordFormVariants("Feelings").contains("felt"));
  // Stop words go, unless the headword is one.
  EXPECT_FALSE(wordFormVariants("going").contains("go"));
  EXPECT_TRUE(wordFormVariants("going").contains("went"));
}

TEST(WordFormVariantsTest, CountsUserPerceivedCharactersUnderCanonicalEquivalence) {
  const std::string decomposed = "cafe\xCC\x81";  // café with a combining accent
  const auto forms = wordFormVariants(decomposed);
  // The last character is é, not e: no "e" rule fires and nothing doubles.
  EXPECT_EQ(forms.size(), 4u);
  for (const std::string form : {"caf\xC3\xA9", "caf\xC3\xA9s",
                                 "caf\xC3\xA9"
                                 "ed",
                                 "caf\xC3\xA9ing"})
    EXPECT_TRUE(forms.contains(form)) << form;
  // Two decomposed accented letters are equal characters: "ë" + "ë" undoubles.
  const std::string doubled =
      "se\xCC\x88\xC3\xAB"
      "ing";  // e+U+0308 then U+00EB
  EXPECT_TRUE(wordFormVariants(doubled).contains("se\xCC\x88"));
  // One character of two scalars is still fewer than two characters.
  EXPECT_EQ(sorted(wordFormVariants("e\xCC\x81")), std::set<std::string>{"e\xCC\x81"});
  EXPECT_EQ(sorted(wordFormVariants("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")),
            std::set<std::string>{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"});
}

TEST(WordFormVariantsTest, AcceptsAnyBytes) {
  EXPECT_EQ(sorted(wordFormVariants("\xFF")), std::set<std::string>{"\xEF\xBF\xBD"});
  EXPECT_TRUE(
      wordFormVariants("RUN\xC3").contains("run\xEF\xBF\xBD"
                                           "s"));
  // A headword longer than any word is still trimmed and lower-cased, and gets no other forms.
  EXPECT_EQ(wordFormVariants(std::string(4096, 'a')).size(), 4u);
  EXPECT_EQ(sorted(wordFormVariants(" " + std::string(4097, 'A') + "\n")),
            std::set<std::string>{std::string(4097, 'a')});
  EXPECT_FALSE(
      wordFormVariants("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D").empty());  // Hebrew passes through
}

}  // namespace
}  // namespace vorn
