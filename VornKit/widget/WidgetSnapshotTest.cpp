#include "VornKit/widget/WidgetSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace vorn {
namespace {

using FocusWord = WidgetSnapshot::FocusWord;
using platform::Date;
namespace json = platform::json;

constexpr auto kForm = json::DateForm::secondsSince2001;

FocusWord sampleFocusWord() {
  return FocusWord("ephemeral", "/ɪˈfem(ə)rəl/", "/əˈfem(ə)rəl/", "短暂的",
                   {FocusWord::Sense("adj.", "短暂的；瞬息的")},
                   {FocusWord::Example("Fame is ephemeral.", "名声是短暂的。")});
}

WidgetSnapshot decodeSnapshot(std::string_view text) {
  return json::decode<WidgetSnapshot>(text, kForm);
}

TEST(WidgetSnapshotJSON, WritesCompactObjectInFieldOrder) {
  const WidgetSnapshot snapshot(3, 12, 2, 5, sampleFocusWord(), Date{757382400.25});
  EXPECT_EQ(json::encode(snapshot, kForm),
            R"({"todayDueCount":3,"streakDays":12,"todayReviewed":2,"todayTotal":5,)"
            R"("focusWord":{"text":"ephemeral","ipaUk":"/ɪˈfem(ə)rəl/","ipaUs":"/əˈfem(ə)rəl/",)"
            R"("gloss":"短暂的","senses":[{"pos":"adj.","zh":"短暂的；瞬息的"}],)"
            R"("examples":[{"en":"Fame is ephemeral.","zh":"名声是短暂的。"}]},)"
            R"("generatedAt":757382400.25})");
}

TEST(WidgetSnapshotJSON, LeavesAbsentOptionalsOutAndWritesEmptyLists) {
  const FocusWord bare("vu", std::nullopt, std::nullopt, "", {}, {});
  EXPECT_EQ(json::encode(WidgetSnapshot(0, 0, 0, 0, bare, Date{0}), kForm),
            R"({"todayDueCount":0,"streakDays":0,"todayReviewed":0,"todayTotal":0,)"
            R"("focusWord":{"text":"vu","gloss":"","senses":[],"examples":[]},"generatedAt":0})");
  EXPECT_EQ(
      json::encode(WidgetSnapshot::empty(Date{-1.5}), kForm),
      R"({"todayDueCount":0,"streakDays":0,"todayReviewed":0,"todayTotal":0,"generatedAt":-1.5})");
}

TEST(WidgetSnapshotJSON, RoundTripsEveryField) {
  const WidgetSnapshot cases[] = {
      WidgetSnapshot(3, 12, 2, 5, sampleFocusWord(), Date{757382400.123456}),
      WidgetSnapshot(-4, 0, -1, 9223372036854775807, std::nullopt, Date{-86400.5}),
      WidgetSnapshot::empty(Date{0}),
  };
  for (const auto& snapshot : cases) {
    EXPECT_EQ(decodeSnapshot(json::encode(snapshot, kForm)), snapshot);
  }
}

TEST(WidgetSnapshotJSON, ReadsLeniently) {
  // Keys in another order, unknown keys at every level, null optionals.
  const auto snapshot = decodeSnapshot(
      R"({"generatedAt":0,"extra":[1,2],"todayTotal":5,"todayReviewed":1,"streakDays":2,)"
      R"("todayDueCount":4,"focusWord":{"examples":[{"zh":"z","en":"e","x":1}],"ipaUk":null,)"
      R"("senses":[{"zh":"z","pos":"n.","y":{}}],"gloss":"g","text":"t","more":true}})");
  EXPECT_EQ(snapshot,
            WidgetSnapshot(4, 2, 1, 5,
                           FocusWord("t", std::nullopt, std::nullopt, "g",
                                     {FocusWord::Sense("n.", "z")}, {FocusWord::Example("e", "z")}),
                           Date{0}));
  EXPECT_FALSE(decodeSnapshot(R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,)"
                              R"("todayTotal":1,"focusWord":null,"generatedAt":1})")
                   .focusWord.has_value());
}

TEST(WidgetSnapshotJSON, RejectsMissingKeysAndWrongTypes) {
  const char* const bad[] = {
      R"({"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1,"streakDays":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"generatedAt":1})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1})",
      R"({"todayDueCount":"3","streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1.5,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":null,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":"0"})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,"focusWord":[]})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"gloss":"g","senses":[],"examples":[]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","senses":[],"examples":[]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","gloss":"g","examples":[]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","gloss":"g","senses":[]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","gloss":"g","senses":[{"pos":"n."}],"examples":[]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","gloss":"g","senses":[],"examples":[{"zh":"z"}]}})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      R"("focusWord":{"text":"t","ipaUs":7,"gloss":"g","senses":[],"examples":[]}})",
      "[]",
      "",
      R"({"todayDueCount":1,)",
  };
  for (const char* text : bad) {
    EXPECT_THROW(decodeSnapshot(text), json::DecodingError) << text;
  }
}

TEST(WidgetSnapshot, EmptyHasNothingToShow) {
  const auto empty = WidgetSnapshot::empty(Date{42});
  EXPECT_EQ(empty, WidgetSnapshot(0, 0, 0, 0, std::nullopt, Date{42}));
  EXPECT_NE(empty, WidgetSnapshot::empty(Date{43}));
}

TEST(WidgetSnapshot, EqualityAndHashingFollowEveryField) {
  const WidgetSnapshot base(3, 12, 2, 5, sampleFocusWord(), Date{10});
  auto otherWord = sampleFocusWord();
  otherWord.examples.clear();
  const WidgetSnapshot variants[] = {
      WidgetSnapshot(4, 12, 2, 5, sampleFocusWord(), Date{10}),
      WidgetSnapshot(3, 13, 2, 5, sampleFocusWord(), Date{10}),
      WidgetSnapshot(3, 12, 3, 5, sampleFocusWord(), Date{10}),
      WidgetSnapshot(3, 12, 2, 6, sampleFocusWord(), Date{10}),
      WidgetSnapshot(3, 12, 2, 5, std::nullopt, Date{10}),
      WidgetSnapshot(3, 12, 2, 5, otherWord, Date{10}),
      WidgetSnapshot(3, 12, 2, 5, sampleFocusWord(), Date{11}),
  };
  for (const auto& variant : variants) EXPECT_NE(variant, base);
  const std::unordered_set<WidgetSnapshot> set{base, WidgetSnapshot(base)};
  EXPECT_EQ(set.size(), 1u);
}

// ---- FocusWord from a saved word -----------------------------------------------------------

Word savedWord() {
  Word word;
  word.text = "ephemeral";
  word.rawText = "Ephemeral ";
  word.gist = "转瞬即逝的";
  word.ipaUk = "/ɪˈfem(ə)rəl/";
  word.meanings = {{"adj.", "短暂的", "lasting a short time"},
                   {"n.", "短命的东西", "a short-lived thing"},
                   {"adj.", "朝生暮死的", "living one day"}};
  word.exampleSentences = {{"Fame is ephemeral.", "名声是短暂的。", "audio/1.mp3"},
                           {"An ephemeral joy.", "短暂的快乐。", std::nullopt},
                           {"Third.", "第三。", std::nullopt}};
  return word;
}

TEST(FocusWordFromWord, KeepsTheHeadwordTranscriptionsAndFirstTwoOfEachList) {
  const FocusWord focus(savedWord());
  EXPECT_EQ(focus,
            FocusWord("ephemeral", "/ɪˈfem(ə)rəl/", std::nullopt, "转瞬即逝的",
                      {FocusWord::Sense("adj.", "短暂的"), FocusWord::Sense("n.", "短命的东西")},
                      {FocusWord::Example("Fame is ephemeral.", "名声是短暂的。"),
                       FocusWord::Example("An ephemeral joy.", "短暂的快乐。")}));
  // An absent transcription stays out of the file.
  EXPECT_EQ(json::encode(focus, kForm).find("ipaUs"), std::string::npos);
}

TEST(FocusWordFromWord, GlossFallsBackToTheFirstMeaningThenToNothing) {
  struct Case {
    std::optional<std::string> gist;
    std::vector<Meaning> meanings;
    std::string gloss;
  };
  const Case cases[] = {
      {"  ", {{"n.", "X", "Y"}}, "  "},  // a gist of spaces is still a gist
      {"", {{"n.", "X", "Y"}}, "X"},
      {std::nullopt, {{"n.", "X", "Y"}}, "X"},
      {std::nullopt, {{"n.", "", "Y"}, {"v.", "Z", "W"}}, ""},
      {std::nullopt, {}, ""},
  };
  for (const auto& c : cases) {
    Word word = savedWord();
    word.gist = c.gist;
    word.meanings = c.meanings;
    const FocusWord focus(word);
    EXPECT_EQ(focus.gloss, c.gloss);
    EXPECT_EQ(focus.senses.size(), std::min<std::size_t>(c.meanings.size(), 2));
  }
}

TEST(FocusWordFromWord, ShortListsAreTakenWhole) {
  Word word = savedWord();
  word.meanings.resize(1);
  word.exampleSentences.clear();
  const FocusWord focus(word);
  EXPECT_EQ(focus.senses, std::vector<FocusWord::Sense>{FocusWord::Sense("adj.", "短暂的")});
  EXPECT_TRUE(focus.examples.empty());
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(WidgetSnapshotSample, TheSampleFileDecodes) {
  const std::string text =
      platform::readFile(std::string(VORN_SOURCE_DIR) + "/resources/sample/widget_snapshot.json");
  const auto snapshot = json::decode<WidgetSnapshot>(text, kForm);
  ASSERT_TRUE(snapshot.focusWord.has_value());
  EXPECT_EQ(snapshot.focusWord->senses.size(), 2u);
  EXPECT_EQ(snapshot.focusWord->examples.size(), 2u);
  // The sample is written as the store writes it, byte for byte.
  EXPECT_EQ(json::encode(snapshot, kForm), text);
}

}  // namespace
}  // namespace vorn
