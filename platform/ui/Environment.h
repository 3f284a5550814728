#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/WidgetFamily.h"

namespace platform::ui {

// Values that flow down the view tree during layout; a modifier on a container sets them for every
// view inside it unless a view sets its own.
struct Environment {
  ColorScheme colorScheme = ColorScheme::light;
  WidgetFamily widgetFamily = WidgetFamily::systemSmall;
  std::optional<Font> font{};
  std::optional<Color> foregroundColor{};
  std::optional<int> lineLimit{};
  double minimumScaleFactor = 1;

  // The colour of text and symbols when no foreground colour is set: black in light, white in dark.
  Color primaryColor() const;
  Font resolvedFont() const { return font.value_or(Font::body()); }
};

}  // namespace platform::ui
