// KickerView, StreakView and ChipView.

#include <gtest/gtest.h>

#include "VornWidgetUI/ChipView.h"
#include "VornWidgetUI/KickerView.h"
#include "VornWidgetUI/StreakView.h"
#include "VornWidgetUI/SubviewTestSupport.h"
#include "platform/ui/LocalizedStringKey.h"

namespace vorn {
namespace {

using ui::DisplayNode;

TEST(KickerViewTest, UpperCasesLatinLettersAndColoursTextAndRuleByWarn) {
  const Palette& palette = Palette::light();
  for (const bool warn : {false, true}) {
    const auto result = testing::layAlone(KickerView("打开 Vorn · 查看今日", warn, palette));
    const ui::Color expected = warn ? palette.warn : palette.accentInk;
    const auto texts = result.texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0]->text.plainText(), "打开 VORN · 查看今日");
    EXPECT_EQ(texts[0]->text.runs[0].color, expected);
    EXPECT_EQ(texts[0]->text.runs[0].font,
              ui::Font::system(10, ui::Font::Weight::medium, ui::Font::Design::monospaced));
    EXPECT_EQ(texts[0]->text.runs[0].tracking, 1.2);

    const auto rules = testing::shapes(result.root);
    ASSERT_EQ(rules.size(), 1U);
    EXPECT_EQ(rules[0]->frame.size, (ui::Size{14, 1}));
    EXPECT_EQ(rules[0]->paint.color, expected);
    EXPECT_EQ(rules[0]->frame.minX() + 14 + 7, texts[0]->frame.minX());
    const auto faded =
        testing::nodesWhere(result.root, [](const DisplayNode& n) { return n.opacity == 0.55; });
    EXPECT_EQ(faded.size(), 1U);
  }
}

TEST(KickerViewTest, LongCaptionShrinksToSixtyPerCentThenIsCutOnOneLine) {
  const auto result = testing::layAlone(
      ui::View(KickerView("今日待刻 · 12345678901234567890 词", false, Palette::light()))
          .frame(120, 20),
      {200, 40});
  const auto texts = result.texts();
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0]->text.runs[0].font.size, 6);
  EXPECT_EQ(texts[0]->textMetrics.lineCount, 1);
  EXPECT_TRUE(texts[0]->textMetrics.truncated);
}

TEST(StreakViewTest, ShowsTheDaysBetweenTheTwoWordsWithAFilledOrOpenDiamond) {
  const Palette& palette = Palette::light();
  for (const bool filled : {false, true}) {
    const auto result = testing::layAlone(StreakView(0, filled, palette));
    const auto texts = result.texts();
    EXPECT_EQ(testing::plainTexts(texts), (std::vector<std::string>{"连续", "0", "天"}));
    ASSERT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts[0]->text.runs[0].color, palette.ink2);
    EXPECT_EQ(texts[0]->text.runs[0].font, ui::Font::system(12.5));
    EXPECT_EQ(texts[1]->text.runs[0].color, palette.accentInk);
    EXPECT_EQ(texts[1]->text.runs[0].font,
              ui::Font::system(15, ui::Font::Weight::semibold, ui::Font::Design::serif)
                  .monospacedDigit());
    EXPECT_EQ(texts[1]->frame.minX() - texts[0]->frame.maxX(), 3);

    const auto marks = testing::shapes(result.root);
    ASSERT_EQ(marks.size(), 1U);
    EXPECT_EQ(marks[0]->frame.size, (ui::Size{7, 7}));
    EXPECT_EQ(texts[0]->frame.minX() - marks[0]->frame.maxX(), 7);
    EXPECT_EQ(marks[0]->paint.color, filled ? palette.accent : palette.faint);
    EXPECT_EQ(marks[0]->paint.stroke.has_value(), !filled);
    if (!filled) {
      EXPECT_EQ(marks[0]->paint.stroke->lineWidth, 1.5);
    }
  }
}

TEST(StreakViewTest, WordsAndCountAreLookedUpInTheLocalisationTable) {
  auto& table = ui::LocalizationTable::shared();
  table.set("连续", "streak");
  table.set("%lld", "%lld days");
  const auto result = testing::layAlone(StreakView(-3, false, Palette::light()));
  table.clear();
  EXPECT_EQ(testing::plainTexts(result.texts()),
            (std::vector<std::string>{"streak", "-3 days", "天"}));
}

TEST(ChipViewTest, KindsPickColoursAndOnlyGoodCarriesTheBadge) {
  const Palette& palette = Palette::light();
  const struct {
    ChipView::Kind kind;
    ui::Color text, capsule;
    bool badge;
  } cases[] = {
      {ChipView::Kind::neutral, palette.ink2, palette.paper2, false},
      {ChipView::Kind::good, palette.good, palette.good.opacity(0.12), true},
      {ChipView::Kind::warn, palette.warn, palette.warn.opacity(0.12), false},
  };
  for (const auto& c : cases) {
    const auto result = testing::layAlone(ChipView("已刻 2 / 5", c.kind, palette));
    const auto texts = result.texts();
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0]->text.runs[0].color, c.text);
    EXPECT_EQ(texts[0]->text.runs[0].font, ui::Font::system(11.5, ui::Font::Weight::medium));

    const auto drawn = testing::shapes(result.root);
    ASSERT_FALSE(drawn.empty());
    const DisplayNode& capsule = *drawn.front();  // the background comes first
    EXPECT_EQ(capsule.paint.color, c.capsule);
    const double badgeWidth = c.badge ? 14 + 5 : 0;
    EXPECT_DOUBLE_EQ(capsule.frame.width(), texts[0]->frame.width() + badgeWidth + 20);
    EXPECT_DOUBLE_EQ(capsule.frame.height(),
                     std::max(texts[0]->frame.height(), c.badge ? 14.0 : 0.0) + 10);

    const auto circles = testing::nodesWhere(result.root, [&](const DisplayNode& n) {
      return n.kind == DisplayNode::Kind::shape && n.paint.color == palette.good;
    });
    EXPECT_EQ(circles.size(), c.badge ? 1U : 0U);
    if (c.badge) {
      EXPECT_EQ(circles[0]->frame.size, (ui::Size{14, 14}));
      const auto white = testing::nodesWhere(result.root, [](const DisplayNode& n) {
        return n.kind == DisplayNode::Kind::shape && n.paint.color == ui::Color::white();
      });
      EXPECT_FALSE(white.empty());  // the check mark
    }
  }
}

}  // namespace
}  // namespace vorn
