#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/DisplayNode.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// Our own drawings of the system symbols views ask for by name, sized from the font (about 1 em).
// The size is nullopt for a name we do not draw.
std::optional<Size> symbolSize(std::string_view name, const Font& font);
// The symbol's shapes filling `in`, painted in `color`.
std::vector<DisplayNode> symbolShapes(std::string_view name, const Rect& in, const Font& font,
                                      Color color);

}  // namespace platform::ui
