#include "widget-extension/VornWidgetBundleMac.h"

#include "platform/widgetkit/WidgetBundle.h"
#include "widget-extension/VornedWordWidgetMac.h"

namespace vorn {

std::vector<platform::widgetkit::WidgetConfiguration> VornWidgetBundleMac::body() const {
  return platform::widgetkit::bundleBody(VornedWordWidgetMac{});
}

}  // namespace vorn
