#pragma once

#include "platform/widgetkit/WidgetBundle.h"
#include "platform/widgetkit/WidgetHost.h"

namespace platform::widgetkit {

// The extension's whole program: builds the bundle's widgets and serves the host's request from
// the command line. Gives the process's exit status.
template <WidgetBundle B>
int widgetBundleMain(int argc, char** argv) {
  return runWidgetHost(B().body(), argc, argv);
}

}  // namespace platform::widgetkit
