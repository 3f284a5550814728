#pragma once

#include "platform/ui/DisplayNode.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Lays `root` out in a container of `size` the way the original framework does: the parent proposes
// a size, the child chooses its own, the parent places it. The root is proposed `size` and centred
// in it; a container background found in the tree is laid out over the full size, beneath.
LayoutResult layout(const View& root, Size size, const Environment& environment,
                    TextMeasurer& measurer);

}  // namespace platform::ui
