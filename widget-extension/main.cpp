#include "platform/widgetkit/WidgetBundleMain.h"
#include "widget-extension/VornWidgetBundleMac.h"

// The extension's entry: everything runs in the widget bundle's main, which serves the host.
int main(int argc, char** argv) {
  return platform::widgetkit::widgetBundleMain<vorn::VornWidgetBundleMac>(argc, argv);
}
