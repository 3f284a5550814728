#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace vorn {

// The ink stroke drawn on the sign-in screen, in a drawing space of its own.
struct LoginInk {
  static constexpr platform::ui::Size viewBox{300, 200};
  // The stroke's length that callers animate over; a fixed figure, not measured from the path.
  static constexpr double approximateLength = 620;

  // A new, open path on every call: a start point and ten quadratic curves, in view-box units.
  static platform::ui::Path path();

  LoginInk() = delete;
};

}  // namespace vorn
