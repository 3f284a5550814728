#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace platform::widgetkit {

// The sizes a widget can be placed in on the desktop.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

// A size in points (the host renders at twice this in pixels).
struct DisplaySize {
  double width = 0;
  double height = 0;
  bool operator==(const DisplaySize&) const = default;
};

// Every family, smallest first.
std::span<const WidgetFamily> allWidgetFamilies();

// The point size the host gives a widget of `family`: 170x170, 364x170, 364x382, 748x382.
DisplaySize displaySize(WidgetFamily family);

// The family's name as the host's command line and JSON answers spell it ("systemSmall", ...).
std::string_view widgetFamilyName(WidgetFamily family);

// The family named `name` (exact spelling of widgetFamilyName), or nothing.
std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name);

}  // namespace platform::widgetkit
