#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgetkit/WidgetConfiguration.h"
#include "platform/widgetkit/WidgetHostOptions.h"

namespace platform::widgetkit {

// Our stand-in for the system's widget host: it serves one request of its command line
// (WidgetHostOptions) for the widgets of one bundle and exits. While it serves, the app-group
// root, the current time zone and the host clock are those the options name; the diagnostic lines
// the widget prints go to the error stream, so the answer on the output stream stays pure JSON.
// Main thread only (the renderer's text measurer is).
class WidgetHost {
 public:
  explicit WidgetHost(std::vector<WidgetConfiguration> widgets);

  // Serves the request of `arguments` (without the program name). Answers go to `out`, which is
  // flushed; usage errors, failures and diagnostics to `err`, failures naming `programName`.
  // Gives the exit status: 0 answered, 1 the request failed (the answer could not be written
  // whole included), 2 a bad command line.
  int run(std::string_view programName, std::span<const std::string> arguments, std::ostream& out,
          std::ostream& err) const;

 private:
  // The answer's text.
  std::string serve(const WidgetHostOptions& options) const;
  const WidgetConfiguration& widget(const WidgetHostOptions& options) const;

  std::vector<WidgetConfiguration> widgets_;
};

// Runs the host over `widgets` with the process's command line and standard streams.
int runWidgetHost(std::vector<WidgetConfiguration> widgets, int argc, char** argv);

}  // namespace platform::widgetkit
