#include "VornWidgetUI/VornedWordView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "VornWidgetUI/SubviewTestSupport.h"
#include "VornWidgetUI/VornedWordViewFixture.h"

namespace vorn {
namespace {

using testing::entryIn;
using testing::fakeLayout;
using testing::FocusWord;
using ui::WidgetFamily;

constexpr WidgetFamily small = WidgetFamily::systemSmall;
constexpr WidgetFamily medium = WidgetFamily::systemMedium;
constexpr WidgetFamily large = WidgetFamily::systemLarge;
constexpr WidgetFamily extraLarge = WidgetFamily::systemExtraLarge;

ui::Rect frameOf(const ui::LayoutResult& result, std::string_view tag) {
  const auto frame = result.frame(tag);
  EXPECT_TRUE(frame.has_value()) << tag;
  return frame.value_or(ui::Rect{});
}

void expectNear(const ui::Rect& actual, const ui::Rect& expected, std::string_view what) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9) << what;
  EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
  constexpr double e = 1e-9;
  return inner.minX() >= outer.minX() - e && inner.minY() >= outer.minY() - e &&
         inner.maxX() <= outer.maxX() + e && inner.maxY() <= outer.maxY() + e;
}

std::vector<std::string> textsOf(const ui::LayoutResult& result, std::string_view tag = {}) {
  return testing::plainTexts(result.texts(tag));
}

bool shows(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class VornedWordViewTest : public ::testing::Test {
 protected:
  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
};

TEST(WordFontSizeTest, SizesByFamilyAndCharacterCount) {
  const struct {
    WidgetFamily family;
    std::size_t count;
    double size;
  } cases[] = {
      {small, 5, 44},
      {small, 6, 36},
      {small, 7, 36},
      {small, 8, 28},
      {small, 0, 44},
      {medium, 6, 48},
      {medium, 7, 40},
      {medium, 9, 40},
      {medium, 10, 32},
      {extraLarge, 6, 96},
      {extraLarge, 7, 78},
      {extraLarge, 10, 60},
      {extraLarge, 50, 60},
      {large, 6, 66},
      {large, 7, 56},
      {large, 10, 44},
      {WidgetFamily::accessoryRectangular, 6, 66},
      {WidgetFamily::accessoryInline, 7, 56},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VornedWordView::wordFontSize(c.count, c.family), c.size)
        << static_cast<int>(c.family) << " " << c.count;
  }
}

TEST_F(VornedWordViewTest, WordIsSizedByUserPerceivedCharacters) {
  // "café" spelt with a combining accent is four characters (six bytes), "单词" two (six bytes).
  const struct {
    const char* word;
    double size;
  } cases[] = {{"cafe\u0301", 44}, {"单词", 44}, {"Vorn", 44}, {"abcdef", 36}};
  for (const auto& c : cases) {
    const auto result =
        fakeLayout(entryIn(WidgetState::due, FocusWord(c.word, {}, {}, "", {}, {})), small);
    EXPECT_EQ(result.texts("word").at(0)->text.runs.at(0).font.size, c.size) << c.word;
  }
}

TEST_F(VornedWordViewTest, SmallCentresTheWordBetweenStatusAndStreak) {
  const auto result = fakeLayout(entryIn(WidgetState::progress), small);
  const ui::Rect kicker = frameOf(result, "kicker");
  const ui::Rect word = frameOf(result, "inkWord");
  const ui::Rect streak = frameOf(result, "streak");
  EXPECT_EQ(kicker.minX(), 16);
  EXPECT_EQ(kicker.minY(), 16);
  EXPECT_EQ(word.minX(), 16);
  EXPECT_EQ(word.width(), 138);  // the baseline spans the padded width
  EXPECT_DOUBLE_EQ(streak.maxY(), 170 - 16);
  EXPECT_NEAR(word.minY() - kicker.maxY(), streak.minY() - word.maxY(), 1e-9);
  // The baseline sits 6 under the word and is 1.5 high.
  EXPECT_DOUBLE_EQ(frameOf(result, "baseline").minY(), frameOf(result, "word").maxY() + 6);
  EXPECT_EQ(frameOf(result, "baseline").height(), 1.5);
}

TEST_F(VornedWordViewTest, SmallShowsTheStatusIconAfterTheKickerOnlyWhenDoneOrAtRisk) {
  const struct {
    WidgetState state;
    bool stale;
    const char* icon;  // nullptr: none
  } cases[] = {{WidgetState::done, false, "doneIcon"}, {WidgetState::risk, false, "warningIcon"},
               {WidgetState::due, false, nullptr},     {WidgetState::progress, false, nullptr},
               {WidgetState::done, true, nullptr},     {WidgetState::risk, true, nullptr}};
  for (const auto& c : cases) {
    const auto result = fakeLayout(entryIn(c.state, testing::sampleWord(), c.stale), small);
    const bool hasDone = result.find("doneIcon") != nullptr,
               hasWarning = result.find("warningIcon") != nullptr;
    EXPECT_EQ(hasDone, c.icon && std::string(c.icon) == "doneIcon")
        << c.state.rawValue() << c.stale;
    EXPECT_EQ(hasWarning, c.icon && std::string(c.icon) == "warningIcon")
        << c.state.rawValue() << c.stale;
    if (c.icon) {
      const ui::Rect icon = frameOf(result, c.icon);
      EXPECT_DOUBLE_EQ(icon.maxX(), 170 - 16);  // pushed to the trailing edge by the spacer
      EXPECT_EQ(icon.minY(), 16);               // top-aligned with the kicker
    }
  }
}

TEST_F(VornedWordViewTest, MediumRightColumnIs116WideWithItsRuleAlongTheLeadingEdge) {
  const auto result = fakeLayout(entryIn(WidgetState::progress), medium);
  const ui::Rect left = frameOf(result, "leftColumn");
  const ui::Rect right = frameOf(result, "rightColumn");
  const ui::Rect rule = frameOf(result, "columnRule");
  EXPECT_EQ(right.width(), 116);
  EXPECT_DOUBLE_EQ(right.maxX(), 364 - 16);
  EXPECT_EQ(rule, ui::Rect(right.minX(), right.minY(), 1, right.height()));
  EXPECT_DOUBLE_EQ(right.minX() - left.maxX(), 18 + 14);
  EXPECT_EQ(left.minX(), 16);
  EXPECT_EQ(right.minY(), 16);
  EXPECT_EQ(right.height(), 170 - 32);
  // Inside the column: the pronunciation at the top, the gloss 8 below it, the streak at the
  // bottom.
  EXPECT_EQ(frameOf(result, "ipaUs").minY(), 16);
  EXPECT_DOUBLE_EQ(frameOf(result, "gloss").minY(), frameOf(result, "ipaUs").maxY() + 8);
  EXPECT_DOUBLE_EQ(frameOf(result, "streak").maxY(), 170 - 16);
  EXPECT_TRUE(inside(frameOf(result, "gloss"), right));
}

TEST_F(VornedWordViewTest, LargeRuleSitsTwelveAboveTheFootRowAtTheBottom) {
  const auto result = fakeLayout(entryIn(WidgetState::due), large);
  const ui::Rect rule = frameOf(result, "footRule");
  const ui::Rect foot = frameOf(result, "footRow");
  EXPECT_EQ(rule, ui::Rect(20, rule.minY(), 324, 1));
  EXPECT_DOUBLE_EQ(foot.minY(), rule.maxY() + 12);
  EXPECT_DOUBLE_EQ(foot.maxY(), 382 - 20);
  EXPECT_EQ(frameOf(result, "kicker").minY(), 20);
  // Word 18 under the status row, pronunciations 10 under the word, gloss 14, example 12.
  const ui::Rect word = frameOf(result, "inkWord");
  EXPECT_DOUBLE_EQ(frameOf(result, "ipaUk").minY(), word.maxY() + 10);
  EXPECT_DOUBLE_EQ(frameOf(result, "gloss").minY(), frameOf(result, "ipaUk").maxY() + 14);
  EXPECT_DOUBLE_EQ(frameOf(result, "example").minY(), frameOf(result, "gloss").maxY() + 12);
  EXPECT_DOUBLE_EQ(frameOf(result, "ipaUs").minX(), frameOf(result, "ipaUk").maxX() + 16);
  EXPECT_GE(rule.minY() - frameOf(result, "example").maxY(), 12);
}

TEST_F(VornedWordViewTest, LargeExampleGivesUpWholeLinesBeforeTheGlossAndAboveTheRule) {
  // Lines 1.4 em high, as tall as the serif fonts draw them: the word at 66, a gloss of two lines
  // and an example of three need more height than the widget has.
  const struct {
    WidgetState state;
    int exampleLines;
  } cases[] = {{WidgetState::progress, 2}, {WidgetState::done, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.rawValue());
    const auto result = fakeLayout(entryIn(c.state, testing::wordWithLongTexts()), large,
                                   ui::ColorScheme::light, 1.4);
    const auto* word = result.texts("word").at(0);
    EXPECT_EQ(word->text.runs[0].font.size, 66);
    EXPECT_EQ(result.texts("gloss").at(0)->textMetrics.lineCount, 2);
    const auto* example = result.texts("example").at(0);
    EXPECT_EQ(example->textMetrics.lineCount, c.exampleLines);
    EXPECT_TRUE(example->textMetrics.truncated);
    EXPECT_DOUBLE_EQ(example->frame.height(), c.exampleLines * 1.4 * 15);
    // Its padding above, the spacer's 12 below it, the rule 12 above the foot row at the bottom.
    const ui::Rect rule = frameOf(result, "footRule"), foot = frameOf(result, "footRow");
    EXPECT_DOUBLE_EQ(example->frame.minY(), frameOf(result, "gloss").maxY() + 12);
    EXPECT_GE(rule.minY() - example->frame.maxY(), 12 - 1e-9);
    EXPECT_DOUBLE_EQ(foot.minY(), rule.maxY() + 12);
    EXPECT_DOUBLE_EQ(foot.maxY(), 382 - 20);
  }
}

TEST_F(VornedWordViewTest, ExtraLargeRightColumnFullOfSensesTakesLinesFromTheLastExample) {
  const auto result =
      fakeLayout(entryIn(WidgetState::progress, testing::wordWithLongTexts(4)), extraLarge);
  const ui::Rect column = frameOf(result, "rightColumn");
  for (const auto* text : result.texts("rightColumn")) {
    EXPECT_TRUE(inside(text->frame, column)) << text->text.plainText();
  }
  for (const char* tag : {"sense0", "sense3"}) {
    EXPECT_EQ(result.texts(tag).at(1)->textMetrics.lineCount, 2) << tag;
  }
  EXPECT_EQ(result.texts("example0").at(0)->textMetrics.lineCount, 2);
  const auto last = result.texts("example1");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0]->textMetrics.lineCount, 1);
  EXPECT_TRUE(last[0]->textMetrics.truncated);
}

TEST_F(VornedWordViewTest, ExtraLargeHasTwoEqualColumnsAndARuleFourteenBeforeTheText) {
  const auto result = fakeLayout(entryIn(WidgetState::progress), extraLarge);
  const ui::Rect left = frameOf(result, "leftColumn");
  const ui::Rect right = frameOf(result, "rightColumn");
  const ui::Rect rule = frameOf(result, "columnRule");
  expectNear(left, ui::Rect(24, 24, 336, 334), "left");
  expectNear(rule, ui::Rect(24 + 336 + 28, 24, 1, 334), "rule");
  expectNear(right, ui::Rect(24 + 336 + 28 + 14, 24, 322, 334), "right");
  EXPECT_DOUBLE_EQ(frameOf(result, "footRow").maxY(), 382 - 24);
  // Sense rows: none above the first, 8 above the next; examples 16 then 10 above.
  const ui::Rect sense0 = frameOf(result, "sense0"), sense1 = frameOf(result, "sense1");
  EXPECT_NEAR(sense0.minY(), 24, 1e-9);
  EXPECT_DOUBLE_EQ(sense1.minY(), sense0.maxY() + 8);
  const ui::Rect example0 = frameOf(result, "example0"), example1 = frameOf(result, "example1");
  EXPECT_DOUBLE_EQ(example0.minY(), sense1.maxY() + 16);
  EXPECT_DOUBLE_EQ(example1.minY(), example0.maxY() + 10);
  EXPECT_EQ(result.find("example2"), nullptr);
}

TEST_F(VornedWordViewTest, ExtraLargeSenseRowsAlignPartOfSpeechAndMeaningOnTheirFirstBaseline) {
  const auto result = fakeLayout(entryIn(WidgetState::due), extraLarge);
  const auto pos = result.texts("sense0").at(0);
  const auto zh = result.texts("sense0").at(1);
  EXPECT_DOUBLE_EQ(pos->frame.minY() + pos->textMetrics.firstBaseline,
                   zh->frame.minY() + zh->textMetrics.firstBaseline);
  EXPECT_DOUBLE_EQ(zh->frame.minX(), pos->frame.maxX() + 8);
}

TEST_F(VornedWordViewTest, TextsEachFamilyShowsPerState) {
  // (state, stale) -> kicker as displayed, the large/extra-large status chip and foot chip.
  const struct {
    WidgetState state;
    bool stale;
    const char* kicker;
    bool masteredChip;
    const char* footChip;
  } cases[] = {
      {WidgetState::due, false, "今日待刻 · 3 词", false, "3 词待刻"},
      {WidgetState::progress, false, "刻入中 · 还剩 3 词", false, "已刻 2 / 5"},
      {WidgetState::done, false, "今日已刻入", true, nullptr},
      {WidgetState::risk, false, "墨迹正在淡去", false, nullptr},
      {WidgetState::done, true, "打开 VORN · 查看今日", false, nullptr},
  };
  for (const auto& c : cases) {
    const VornedEntry entry = entryIn(c.state, testing::sampleWord(), c.stale);
    for (const WidgetFamily family : testing::widgetFamilies()) {
      const auto result = fakeLayout(entry, family);
      const std::string where = std::string(c.state.rawValue()) + (c.stale ? " stale " : " ") +
                                std::to_string(static_cast<int>(family));
      const auto texts = textsOf(result);
      EXPECT_EQ(textsOf(result, "kicker"), std::vector<std::string>{c.kicker}) << where;
      EXPECT_TRUE(shows(textsOf(result, "word"), "linger")) << where;
      EXPECT_EQ(textsOf(result, "streak"), (std::vector<std::string>{"连续", "12", "天"})) << where;
      const bool big = family == large || family == extraLarge;
      EXPECT_EQ(shows(texts, "已掌握一遍"), big && c.masteredChip) << where;
      EXPECT_EQ(result.find("footChip") != nullptr, big && c.footChip) << where;
      if (big && c.footChip) {
        EXPECT_EQ(textsOf(result, "footChip"), std::vector<std::string>{c.footChip}) << where;
      }
    }
  }
}

TEST_F(VornedWordViewTest, FocusWordPartsEachFamilyShows) {
  const VornedEntry entry = entryIn(WidgetState::due);
  const auto smallTexts = textsOf(fakeLayout(entry, small));
  EXPECT_EQ(smallTexts.size(), 6U);  // kicker, the word's two copies, the streak's three
  const auto mediumTexts = textsOf(fakeLayout(entry, medium));
  EXPECT_TRUE(shows(mediumTexts, "美 /ˈlɪŋɡɚ/"));
  EXPECT_TRUE(shows(mediumTexts, "逗留；徘徊"));
  EXPECT_FALSE(shows(mediumTexts, "英 /ˈlɪŋɡə/"));

  const auto largeTexts = textsOf(fakeLayout(entry, large));
  for (const char* text : {"英 /ˈlɪŋɡə/", "美 /ˈlɪŋɡɚ/", "逗留；徘徊",
                           "The smell of coffee lingered in the kitchen."}) {
    EXPECT_TRUE(shows(largeTexts, text)) << text;
  }
  EXPECT_FALSE(shows(largeTexts, "She lingered at the door."));
  EXPECT_FALSE(shows(largeTexts, "咖啡的香味在厨房里久久不散。"));

  const auto xlTexts = textsOf(fakeLayout(entry, extraLarge));
  for (const char* text :
       {"英 /ˈlɪŋɡə/", "美 /ˈlɪŋɡɚ/", "v.", "逗留，徘徊", "（气味、感觉）久久不散",
        "The smell of coffee lingered in the kitchen.", "咖啡的香味在厨房里久久不散。",
        "She lingered at the door.", "她在门口徘徊。"}) {
    EXPECT_TRUE(shows(xlTexts, text)) << text;
  }
  EXPECT_FALSE(shows(xlTexts, "逗留；徘徊"));  // senses take the gloss's place
  EXPECT_FALSE(shows(xlTexts, "A third example never shown."));

  const auto glossOnly = textsOf(fakeLayout(
      entryIn(WidgetState::due, FocusWord("linger", {}, "", "逗留", {}, {})), extraLarge));
  EXPECT_TRUE(shows(glossOnly, "逗留"));
  EXPECT_TRUE(shows(glossOnly, "英 —"));
  EXPECT_TRUE(shows(glossOnly, "美 "));  // present but empty: the label and its space alone
}

TEST_F(VornedWordViewTest, LayoutTextsHaveTheirFontsColoursAndLineLimits) {
  using W = ui::Font::Weight;
  using D = ui::Font::Design;
  const Palette& p = Palette::dark();
  const ui::Font serif13 = ui::Font::system(13, W::regular, D::serif);
  const ui::Font serif14 = ui::Font::system(14, W::regular, D::serif);
  const ui::Font italic15 = ui::Font::system(15, W::regular, D::serif).italic();
  const struct {
    WidgetFamily family;
    bool withSenses;
    const char* tag;
    std::size_t index;  // the text within the tagged view
    std::size_t run;
    ui::Font font;
    ui::Color color;
    std::optional<int> lineLimit;
  } cases[] = {
      {medium, true, "ipaUs", 0, 0, serif13, p.muted, 1},
      {medium, true, "ipaUs", 0, 1, serif13, p.ink2, 1},
      {medium, true, "gloss", 0, 0, ui::Font::system(17, W::regular, D::serif), p.ink, 2},
      {large, true, "ipaUk", 0, 0, serif13, p.muted, 1},
      {large, true, "ipaUs", 0, 1, serif13, p.ink2, 1},
      {large, true, "gloss", 0, 0, ui::Font::system(20, W::regular, D::serif), p.ink, 2},
      {large, true, "example", 0, 0, italic15, p.ink2, 3},
      {extraLarge, true, "ipaUk", 0, 0, serif14, p.muted, 1},
      {extraLarge, true, "ipaUs", 0, 1, serif14, p.ink2, 1},
      {extraLarge, true, "sense1", 0, 0, ui::Font::system(11, W::medium, D::monospaced), p.muted,
       std::nullopt},
      {extraLarge, true, "sense1", 1, 0, ui::Font::system(19, W::regular, D::serif), p.ink, 2},
      {extraLarge, true, "example1", 0, 0, italic15, p.ink2, 2},
      {extraLarge, true, "example1", 1, 0, ui::Font::system(12.5), p.muted, 1},
      {extraLarge, false, "gloss", 0, 0, ui::Font::system(21, W::regular, D::serif), p.ink, 2},
  };
  FocusWord withoutSenses = testing::sampleWord();
  withoutSenses.senses.clear();
  for (const auto& c : cases) {
    const auto result =
        fakeLayout(entryIn(WidgetState::due, c.withSenses ? testing::sampleWord() : withoutSenses),
                   c.family, ui::ColorScheme::dark);
    const auto texts = result.texts(c.tag);
    ASSERT_GT(texts.size(), c.index) << c.tag;
    ASSERT_GT(texts[c.index]->text.runs.size(), c.run) << c.tag;
    const ui::ResolvedRun& run = texts[c.index]->text.runs[c.run];
    const std::string where =
        std::to_string(static_cast<int>(c.family)) + " " + c.tag + " " + std::to_string(c.index);
    EXPECT_EQ(run.font, c.font) << where;
    EXPECT_EQ(run.color, c.color) << where;
    EXPECT_EQ(texts[c.index]->text.lineLimit, c.lineLimit) << where;
  }
}

TEST_F(VornedWordViewTest, ChipsOfTheBigLayoutsHaveTheirKinds) {
  const Palette& p = Palette::light();
  for (const WidgetFamily family : {large, extraLarge}) {
    const auto done = fakeLayout(entryIn(WidgetState::done), family);
    ASSERT_EQ(done.texts("statusChip").size(), 1U);
    EXPECT_EQ(done.texts("statusChip")[0]->text.runs[0].color, p.good);  // the good kind
    const auto due = fakeLayout(entryIn(WidgetState::due), family);
    ASSERT_EQ(due.texts("footChip").size(), 1U);
    EXPECT_EQ(due.texts("footChip")[0]->text.runs[0].color, p.ink2);  // the neutral kind
  }
}

TEST_F(VornedWordViewTest, GlowIsTheSchemesColourFadingOutFromAboveTheTopLeadingCorner) {
  const struct {
    ui::ColorScheme scheme;
    ui::Color color;
  } cases[] = {{ui::ColorScheme::light, colorFromHex("#D6C4A8").opacity(0.22)},
               {ui::ColorScheme::dark, colorFromHex("#FFEED2").opacity(0.06)}};
  for (const auto& c : cases) {
    const auto result = fakeLayout(entryIn(WidgetState::due), medium, c.scheme);
    const ui::DisplayNode* glow = result.find("glow");
    ASSERT_NE(glow, nullptr);
    const auto gradients = testing::nodesWhere(
        *glow, [](const ui::DisplayNode& n) { return n.kind == ui::DisplayNode::Kind::gradient; });
    ASSERT_EQ(gradients.size(), 1U);
    const ui::RadialGradientSpec& g = gradients[0]->gradient;
    ASSERT_EQ(g.stops.size(), 2U);
    EXPECT_EQ(g.stops[0].color, c.color);
    EXPECT_EQ(g.stops[1].color.alpha, 0);
    EXPECT_EQ(g.center, (ui::UnitPoint{0.18, -0.1}));
    EXPECT_EQ(g.startRadius, 0);
    EXPECT_EQ(g.endRadius, 220);
    EXPECT_EQ(gradients[0]->frame, ui::Rect(0, 0, 364, 170));
  }
}

TEST_F(VornedWordViewTest, WithoutAFocusWordShowsVornAtTheShortWordSizeAndDashes) {
  const struct {
    WidgetFamily family;
    double size;
  } cases[] = {{small, 44}, {medium, 48}, {large, 66}, {extraLarge, 96}};
  for (const auto& c : cases) {
    const auto result = fakeLayout(entryIn(WidgetState::due, std::nullopt), c.family);
    const auto word = result.texts("word");
    ASSERT_EQ(word.size(), 2U);
    EXPECT_EQ(word[0]->text.plainText(), "Vorn");
    EXPECT_EQ(word[0]->text.runs[0].font.size, c.size);
    const auto texts = textsOf(result);
    if (c.family != small) {
      EXPECT_TRUE(shows(texts, "美 —")) << static_cast<int>(c.family);
      EXPECT_EQ(textsOf(result, "gloss"), std::vector<std::string>{""});
    }
    if (c.family == large || c.family == extraLarge) {
      EXPECT_TRUE(shows(texts, "英 —"));
    }
    EXPECT_EQ(result.find("example"), nullptr);
    EXPECT_EQ(result.find("example0"), nullptr);
  }
}

TEST_F(VornedWordViewTest, InkFillAndStreakMarkFollowTheDisplayedState) {
  const struct {
    WidgetState state;
    bool stale;
    int fill;
    bool fading, filled;
  } cases[] = {{WidgetState::due, false, 0, false, false},
               {WidgetState::progress, false, 55, false, false},
               {WidgetState::done, false, 100, false, true},
               {WidgetState::risk, false, 14, true, false},
               {WidgetState::done, true, 0, false, false},
               {WidgetState::risk, true, 0, false, false}};
  const Palette& palette = Palette::light();
  for (const auto& c : cases) {
    const auto result = fakeLayout(entryIn(c.state, testing::sampleWord(), c.stale), medium);
    const ui::DisplayNode* word = result.find("word");
    ASSERT_NE(word, nullptr);
    const auto faded =
        testing::nodesWhere(*word, [](const ui::DisplayNode& n) { return n.opacity != 1; });
    ASSERT_EQ(faded.size(), 1U);
    EXPECT_EQ(faded[0]->opacity, c.fading ? 0.34 : 0.5) << c.state.rawValue() << c.stale;
    const auto masked =
        testing::nodesWhere(*word, [](const ui::DisplayNode& n) { return n.mask != nullptr; });
    ASSERT_EQ(masked.size(), 1U);
    const auto mask = testing::shapes(*masked[0]->mask);
    ASSERT_EQ(mask.size(), 1U);
    EXPECT_NEAR(mask[0]->frame.height(), c.fill * masked[0]->frame.height() / 100, 1e-9)
        << c.state.rawValue();
    const auto mark = testing::shapes(*result.find("streak"));
    ASSERT_EQ(mark.size(), 1U);
    EXPECT_EQ(mark[0]->paint.color, c.filled ? palette.accent : palette.faint)
        << c.state.rawValue() << c.stale;
  }
}

TEST_F(VornedWordViewTest, BadInputStaysInsideTheWidgetInEveryFamily) {
  std::vector<FocusWord::Sense> senses(
      12, {"adj.", std::string(60, 'x') + " 一个很长很长的释义，一直写下去"});
  const FocusWord huge(
      std::string(200, 'w'), std::string(300, 'u'), std::string(300, 's'),
      std::string(2000, 'g') + " 很长的释义", senses,
      {{std::string(3000, 'e'), std::string(500, 'z')}, {std::string(300, 'f'), "译"}});
  const VornedEntry entries[] = {
      VornedEntry(
          testing::morning(),
          WidgetSnapshot(INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX, huge, testing::morning()),
          WidgetState::progress),
      VornedEntry(
          testing::morning(),
          WidgetSnapshot(-5, -1, -7, 3, FocusWord("", {}, {}, "", {}, {}), platform::Date{0}),
          WidgetState::due),
  };
  for (const auto& entry : entries) {
    for (const WidgetFamily family : testing::widgetFamilies()) {
      const ui::Size size = testing::sizeOf(family);
      const ui::Rect widget({0, 0}, size);
      const auto result = fakeLayout(entry, family);
      const double padding = family == small || family == medium ? 16 : family == large ? 20 : 24;
      const ui::Rect content(padding, padding, size.width - 2 * padding, size.height - 2 * padding);
      for (const char* tag :
           {"kicker", "inkWord", "streak", "rightColumn", "columnRule", "footRule", "footRow"}) {
        if (const auto frame = result.frame(tag)) {
          EXPECT_TRUE(inside(*frame, content)) << tag << " in family " << static_cast<int>(family);
        }
      }
      EXPECT_EQ(result.widgetURL, "vorn://review/today");
      EXPECT_TRUE(inside(result.root.frame, widget));
    }
  }
}

// Of 35,000 senses the right column shows the rows that fit, each as a dozen senses show it.
TEST_F(VornedWordViewTest, ExtraLargeShowsOfManySensesTheRowsThatFitAsOfADozen) {
  const auto shown = [](std::size_t senses) {
    FocusWord word = testing::sampleWord();
    word.senses.assign(senses, {"n.", "短命的事物"});
    const auto result = fakeLayout(entryIn(WidgetState::due, word), extraLarge);
    std::vector<std::pair<std::string, ui::Rect>> texts;
    for (const auto* text : result.texts("rightColumn"))
      texts.emplace_back(text->text.plainText(), text->frame);
    return texts;
  };
  const auto dozen = shown(12);
  EXPECT_GT(dozen.size(), 10U);  // a part of speech and a meaning per row
  EXPECT_EQ(shown(35000), dozen);
}

// Two pronunciations too long for their row share it as equally flexible texts: each keeps its
// label and at least a third of the row, ending in "…".
TEST_F(VornedWordViewTest, PronunciationsTooLongForTheirRowShareIt) {
  const FocusWord word("mutatis mutandis",
                       "/muːˌtɑːtɪs muːˈtændɪs, mjuːˌteɪtɪs mjuːˈtændɪs, mjuːˌteɪtɪs/",
                       "/muˌtɑtəs muˈtɑndəs, mjuˌteɪtəs mjuˈtændəs/", "已作必要修正", {}, {});
  for (const WidgetFamily family : {large, extraLarge}) {
    const auto result = fakeLayout(entryIn(WidgetState::due, word), family);
    const double row = frameOf(result, "inkWord").width();
    for (const auto& [tag, label] : {std::pair{"ipaUk", "英 "}, std::pair{"ipaUs", "美 "}}) {
      const auto texts = result.texts(tag);
      ASSERT_EQ(texts.size(), 1U) << tag;
      EXPECT_EQ(texts[0]->text.runs.at(0).text, label) << tag;
      EXPECT_TRUE(texts[0]->textMetrics.truncated) << tag;
      EXPECT_GE(texts[0]->frame.width(), row / 3)
          << tag << " in family " << static_cast<int>(family);
    }
  }
}

// The fake measurer, counting its layouts and the bytes of text laid out.
class CountingMeasurer : public ui::TextMeasurer {
 public:
  ui::TextMetrics measure(const ui::TextRequest& request) override {
    ++layouts;
    for (const auto& run : request.runs) bytes += run.text.size();
    return fake_.measure(request);
  }
  std::size_t layouts = 0, bytes = 0;

 private:
  ui::FakeTextMeasurer fake_;
};

CountingMeasurer layoutWork(const FocusWord& word, WidgetFamily family) {
  CountingMeasurer measurer;
  ui::layout(VornedWordView(entryIn(WidgetState::progress, word)), testing::sizeOf(family),
             testing::environmentFor(family), measurer);
  return measurer;
}

// Snapshots under the store's 1 MiB that no app writes: each takes at most twice the layouts of an
// ordinary word, and a bounded amount of text, in every family.
TEST_F(VornedWordViewTest, AnySnapshotTakesAFewTimesTheLayoutWorkOfAnOrdinaryWord) {
  const auto with = [](auto change) {
    FocusWord word = testing::sampleWord();
    change(word);
    return word;
  };
  std::string marks = "e";
  for (int i = 0; i < 64000; ++i) marks += "\u0301";
  std::string ipaMarks = "/";
  for (int i = 0; i < 32000; ++i) ipaMarks += "\u0301";
  std::string gloss;
  for (int i = 0; i < 300000; ++i) gloss += "短";
  std::string lines;
  for (int i = 0; i < 300000; ++i) lines += "x\n";
  std::string sentence;
  for (int i = 0; i < 180000; ++i) sentence += "word ";
  const auto repeated = [](const char* piece, int times) {
    std::string run;
    for (int i = 0; i < times; ++i) run += piece;
    return run;
  };
  const std::string spaces = repeated("\u200B", 340000), joiners = repeated("\u2060\u200C", 85000);
  const struct {
    const char* what;
    FocusWord word;
  } cases[] = {
      {"a word of 64,000 combining marks", with([&](FocusWord& w) { w.text = marks; })},
      {"a word of 300,000 letters", with([](FocusWord& w) { w.text = std::string(300000, 'a'); })},
      {"a word of 1,000,000 letters",
       with([](FocusWord& w) { w.text = std::string(1000000, 'a'); })},
      {"a pronunciation of 32,000 marks", with([&](FocusWord& w) { w.ipaUk = ipaMarks; })},
      {"a pronunciation of 900,000 letters",
       with([](FocusWord& w) { w.ipaUs = std::string(900000, 'a'); })},
      {"35,000 senses", with([](FocusWord& w) {
         w.senses.assign(35000, {"n", "短"});
       })},
      {"a gloss of 300,000 characters", with([&](FocusWord& w) { w.gloss = gloss; })},
      {"a gloss of 300,000 lines", with([&](FocusWord& w) { w.gloss = lines; })},
      {"an example of 180,000 words", with([&](FocusWord& w) { w.examples[0].en = sentence; })},
      {"a word after 340,000 zero-width spaces",
       with([&](FocusWord& w) { w.text = spaces + w.text; })},
      {"a gloss among 340,000 word joiners and non-joiners",
       with([&](FocusWord& w) { w.gloss = joiners + w.gloss + joiners; })},
      {"an example between 340,000 zero-width spaces",
       with([&](FocusWord& w) { w.examples[0].en = "Fame" + spaces + "is fleeting."; })},
      {"a part of speech of 900,000 letters",
       with([](FocusWord& w) { w.senses[0].pos = std::string(900000, 'a'); })},
  };
  for (const WidgetFamily family : testing::widgetFamilies()) {
    const CountingMeasurer ordinary = layoutWork(testing::sampleWord(), family);
    for (const auto& c : cases) {
      const CountingMeasurer work = layoutWork(c.word, family);
      const auto where = ::testing::Message()
                         << c.what << " in family " << static_cast<int>(family);
      EXPECT_LE(work.layouts, 2 * ordinary.layouts) << where;
      // What no cap would lay out is hundreds of thousands of bytes several times over.
      EXPECT_LE(work.bytes, ordinary.bytes + 100000) << where;
    }
  }
}

}  // namespace
}  // namespace vorn
