#pragma once

#include <cstdint>

namespace platform::ui {

// The size class a widget is drawn for; part of the view environment so views can read it.
enum class WidgetFamily : std::uint8_t {
  systemSmall,
  systemMedium,
  systemLarge,
  systemExtraLarge,
  accessoryCircular,
  accessoryRectangular,
  accessoryInline,
};

enum class ColorScheme : std::uint8_t { light, dark };

}  // namespace platform::ui
