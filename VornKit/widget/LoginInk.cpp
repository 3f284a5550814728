#include "VornKit/widget/LoginInk.h"

namespace vorn {

platform::ui::Path LoginInk::path() {
  struct Curve {
    platform::ui::Point end, control;
  };
  static constexpr Curve curves[] = {
      {{76, 124}, {54, 98}},    {{74, 160}, {87, 143}},   {{81, 179}, {63, 175}},
      {{113, 143}, {109, 185}}, {{132, 173}, {117, 171}}, {{149, 145}, {156, 175}},
      {{181, 164}, {162, 177}}, {{196, 128}, {179, 121}}, {{207, 160}, {189, 160}},
      {{230, 143}, {226, 160}},
  };
  platform::ui::Path p;
  p.move({44, 156});
  for (const auto& c : curves) p.addQuadCurve(c.end, c.control);
  return p;
}

}  // namespace vorn
