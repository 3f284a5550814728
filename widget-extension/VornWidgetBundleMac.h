#pragma once

#include <vector>

#include "platform/widgetkit/WidgetConfiguration.h"

namespace vorn {

// The extension's widget bundle: the type the program's entry point hands to the host.
struct VornWidgetBundleMac {
  // Exactly one widget, VornedWordWidgetMac.
  std::vector<platform::widgetkit::WidgetConfiguration> body() const;
};

}  // namespace vorn
