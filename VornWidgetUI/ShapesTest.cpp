#include <gtest/gtest.h>

#include "VornWidgetUI/DashedBaseline.h"
#include "VornWidgetUI/Diamond.h"
#include "VornWidgetUI/Palette.h"
#include "VornWidgetUI/SubviewTestSupport.h"

namespace vorn {
namespace {

using Element = ui::Path::Element;
using Kind = Element::Kind;

TEST(DiamondTest, TouchesTheMiddleOfEachSideClockwiseFromTheTopAndCloses) {
  const ui::Path path = Diamond().path(ui::Rect(10, 20, 8, 6));
  const std::vector<Element> expected{{Kind::move, {{14, 20}}},
                                      {Kind::line, {{18, 23}}},
                                      {Kind::line, {{14, 26}}},
                                      {Kind::line, {{10, 23}}},
                                      {Kind::close, {}}};
  EXPECT_EQ(path.elements(), expected);
}

TEST(DashedBaselineTest, OpenLineAcrossTheOfferedWidthDashedThreeOnThreeOff) {
  const ui::Color line = Palette::light().line;
  const auto result = testing::layAlone(DashedBaseline(line), {120, 20});
  const auto subject = *result.frame("subject");
  EXPECT_EQ(subject.size, (ui::Size{120, 1.5}));

  const auto drawn = testing::shapes(result.root);
  ASSERT_EQ(drawn.size(), 1U);
  const double midY = subject.midY();
  // A full dash starts at the leading edge: the line begins there and is not closed.
  const std::vector<Element> expected{{Kind::move, {{0, midY}}}, {Kind::line, {{120, midY}}}};
  EXPECT_EQ(drawn[0]->path.elements(), expected);
  ASSERT_TRUE(drawn[0]->paint.stroke.has_value());
  const ui::StrokeStyle& stroke = *drawn[0]->paint.stroke;
  EXPECT_EQ(stroke.lineWidth, 1.5);
  EXPECT_EQ(stroke.lineCap, ui::LineCap::butt);
  EXPECT_EQ(stroke.lineJoin, ui::LineJoin::miter);
  EXPECT_EQ(stroke.miterLimit, 10);
  EXPECT_EQ(stroke.dash, (std::vector<double>{3, 3}));
  EXPECT_EQ(stroke.dashPhase, 0);
  EXPECT_EQ(drawn[0]->paint.color, line);
}

TEST(DashedBaselineTest, StartsAtItsOwnLeadingEdgeWhenPlacedAwayFromTheOrigin) {
  const auto result =
      testing::layAlone(ui::View(DashedBaseline(ui::Color::black())).frame(50, 1.5), {120, 20});
  const auto drawn = testing::shapes(result.root);
  ASSERT_EQ(drawn.size(), 1U);
  EXPECT_EQ(drawn[0]->path.elements().front().points[0].x, 35);
  EXPECT_EQ(drawn[0]->path.elements().back().points[0].x, 85);
}

}  // namespace
}  // namespace vorn
