#include "VornKit/widget/LoginInk.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using platform::ui::Path;
using platform::ui::Point;

TEST(LoginInkTest, PathIsAnOpenStrokeOfTenQuadraticCurves) {
  const Path path = LoginInk::path();
  const auto& e = path.elements();
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(e[0].kind, Path::Element::Kind::move);
  EXPECT_EQ(e[0].points[0], (Point{44, 156}));
  const Point ends[] = {{76, 124},  {74, 160},  {81, 179},  {113, 143}, {132, 173},
                        {149, 145}, {181, 164}, {196, 128}, {207, 160}, {230, 143}};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(e[i + 1].kind, Path::Element::Kind::quadCurve);
    EXPECT_EQ(e[i + 1].points[0], ends[i]) << "curve " << i + 1;
  }
  // End point first, then control point: the first curve bends towards (54, 98).
  EXPECT_EQ(e[1].points[1], (Point{54, 98}));
  EXPECT_EQ(e[10].points[1], (Point{226, 160}));
  EXPECT_EQ(LoginInk::viewBox.width, 300);
  EXPECT_EQ(LoginInk::viewBox.height, 200);
  EXPECT_EQ(LoginInk::approximateLength, 620);
}

TEST(LoginInkTest, EveryCallGivesItsOwnPath) {
  Path first = LoginInk::path();
  first.closeSubpath();
  EXPECT_EQ(LoginInk::path().elements().size(), 11u);
  EXPECT_NE(first, LoginInk::path());
}

}  // namespace
}  // namespace vorn
