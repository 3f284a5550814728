#include "VornWidgetUI/InkWordView.h"

#include <gtest/gtest.h>

#include "VornWidgetUI/SubviewTestSupport.h"

namespace vorn {
namespace {

using ui::DisplayNode;

struct InkParts {
  const DisplayNode* faintGroup = nullptr;  // the opacity group around the faint copy
  const DisplayNode* faintText = nullptr;
  const DisplayNode* inkText = nullptr;
  const DisplayNode* maskShape = nullptr;
};

// The two copies differ in colour only: same texts, fonts, tracking, line limit and place.
bool sameButColour(const DisplayNode& a, const DisplayNode& b) {
  std::vector<ui::ResolvedRun> recoloured = a.text.runs;
  for (std::size_t i = 0; i < recoloured.size() && i < b.text.runs.size(); ++i) {
    recoloured[i].color = b.text.runs[i].color;
  }
  return recoloured == b.text.runs && a.text.lineLimit == b.text.lineLimit && a.frame == b.frame;
}

InkParts partsOf(const ui::LayoutResult& result) {
  InkParts parts;
  result.root.forEach([&](const DisplayNode& node) {
    if (node.opacity != 1 && !parts.faintGroup) {
      parts.faintGroup = &node;
      parts.faintText = testing::nodesWhere(
          node, [](const DisplayNode& n) { return n.kind == DisplayNode::Kind::text; })[0];
    }
    if (node.mask) {
      parts.inkText = testing::nodesWhere(
          node, [](const DisplayNode& n) { return n.kind == DisplayNode::Kind::text; })[0];
      const auto masks = testing::shapes(*node.mask);
      if (!masks.empty()) parts.maskShape = masks[0];
    }
  });
  return parts;
}

TEST(InkWordViewTest, InkCoversTheBottomFillPercentOfTheWordsBox) {
  // "Vorn" at 40: the box is 48 high.
  const struct {
    int fill;
    double inkHeight;
  } cases[] = {{0, 0}, {14, 6.72}, {55, 26.4}, {100, 48}, {-20, 0}, {150, 48}};
  for (const auto& c : cases) {
    const auto result = testing::layAlone(InkWordView("Vorn", 40, c.fill, false, Palette::light()));
    const InkParts parts = partsOf(result);
    ASSERT_NE(parts.inkText, nullptr) << c.fill;
    ASSERT_NE(parts.maskShape, nullptr) << c.fill;
    const ui::Rect box = parts.inkText->frame;
    EXPECT_EQ(box.height(), 48) << c.fill;
    EXPECT_NEAR(parts.maskShape->frame.height(), c.inkHeight, 1e-9) << c.fill;
    EXPECT_DOUBLE_EQ(parts.maskShape->frame.maxY(), box.maxY()) << c.fill;
    EXPECT_GE(parts.maskShape->frame.width(), box.width()) << c.fill;
  }
}

TEST(InkWordViewTest, CopiesShareTheirTextSettingsAndFadingDimsOnlyTheFaintOne) {
  const Palette& palette = Palette::dark();
  for (const bool fading : {false, true}) {
    const auto result = testing::layAlone(InkWordView("linger", 30, 55, fading, palette));
    const InkParts parts = partsOf(result);
    ASSERT_NE(parts.faintGroup, nullptr);
    EXPECT_EQ(parts.faintGroup->opacity, fading ? 0.34 : 0.5);
    EXPECT_EQ(parts.faintText->text.runs[0].color, palette.faint);
    EXPECT_EQ(parts.inkText->text.runs[0].color, palette.ink);
    const ui::ResolvedRun& run = parts.inkText->text.runs[0];
    EXPECT_EQ(run.font, ui::Font::system(30, ui::Font::Weight::semibold, ui::Font::Design::serif));
    EXPECT_EQ(run.tracking, -0.6);
    EXPECT_EQ(parts.inkText->text.lineLimit, 1);
    EXPECT_TRUE(sameButColour(*parts.faintText, *parts.inkText));
  }
}

TEST(InkWordViewTest, LongWordShrinksToHalfThenIsCutWithBothCopiesAlike) {
  // Offered 100 points: "linger" at 40 needs 140, so it shrinks; a very long word stops at 20.
  for (const std::string word : {"linger", "pneumonoultramicroscopic"}) {
    const auto result = testing::layAlone(
        ui::View(InkWordView(word, 40, 55, false, Palette::light())).frame(100, 60), {200, 100});
    const InkParts parts = partsOf(result);
    ASSERT_NE(parts.inkText, nullptr);
    const double size = parts.inkText->text.runs[0].font.size;
    EXPECT_LT(size, 40) << word;
    EXPECT_GE(size, 20) << word;
    EXPECT_LE(parts.inkText->frame.width(), 100) << word;
    EXPECT_TRUE(sameButColour(*parts.faintText, *parts.inkText)) << word;
  }
  const auto cutResult = testing::layAlone(
      ui::View(InkWordView("pneumonoultramicroscopic", 40, 55, false, Palette::light()))
          .frame(100, 60),
      {200, 100});
  const InkParts cut = partsOf(cutResult);
  EXPECT_EQ(cut.inkText->text.runs[0].font.size, 20);
  EXPECT_TRUE(cut.inkText->textMetrics.truncated);
}

}  // namespace
}  // namespace vorn
