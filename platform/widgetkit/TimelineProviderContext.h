#pragma once

#include "platform/widgetkit/WidgetFamily.h"

namespace platform::widgetkit {

// What the host tells a provider about the widget it asks for. A provider may ignore it.
struct TimelineProviderContext {
  WidgetFamily family = WidgetFamily::systemSmall;
  DisplaySize displaySize = widgetkit::displaySize(WidgetFamily::systemSmall);
  // True when the widget gallery asks for its preview.
  bool isPreview = false;

  bool operator==(const TimelineProviderContext&) const = default;
};

// The context for a widget of `family` at the family's own size.
inline TimelineProviderContext contextFor(WidgetFamily family, bool isPreview = false) {
  return TimelineProviderContext{family, displaySize(family), isPreview};
}

}  // namespace platform::widgetkit
