#pragma once

#include "platform/ui/View.h"

namespace vorn {

namespace ui = platform::ui;

// Takes all the space it is offered and lays `content` out in it, top-leading; whatever of the
// content would reach below the offered height is cut off there instead of pushing the layout out
// of the widget. Text reaching a few points past the sides (italic overhangs) is kept.
ui::View fittedToHeight(ui::View content);

}  // namespace vorn
