#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Date.h"
#include "platform/ui/WidgetFamily.h"
#include "platform/widgetkit/WidgetFamily.h"

namespace platform::widgetkit {

// The questions the widget host's command line can ask.
enum class HostRequest { help, describe, placeholder, snapshot, timeline, render };

enum class ImageFormat { png, svg };

// One command line of the host, read and checked; every value is resolved (the moments in the
// time zone given, or the current one). Nothing here knows a widget: "every family" is resolved
// against the widget asked for when the request is served.
struct WidgetHostOptions {
  HostRequest request = HostRequest::help;
  // The folder holding the app-group containers; nothing for the default.
  std::optional<std::filesystem::path> containerRoot;
  // The moment the host asks at; nothing for the system clock.
  std::optional<Date> now;
  // render: the moment whose entry is drawn; nothing for `now`.
  std::optional<Date> at;
  // The zone of the current calendar while serving; nothing for the system's.
  std::optional<std::string> timeZone;
  // The widget asked for; nothing for the bundle's first (describe: every widget).
  std::optional<std::string> kind;
  // The family of the request's context, or the one to render; nothing for "every family the
  // widget supports" when rendering and for the small family otherwise.
  std::optional<WidgetFamily> family;
  // render: the scheme to draw; nothing for light and dark.
  std::optional<ui::ColorScheme> scheme;
  ImageFormat format = ImageFormat::png;
  // render: where the pictures go (created when missing).
  std::filesystem::path outputDirectory = ".";

  bool operator==(const WidgetHostOptions&) const = default;
};

// What was wrong with a command line, as one sentence for the user.
struct HostUsageError {
  std::string message;
  bool operator==(const HostUsageError&) const = default;
};

// Reads the arguments after the program name: one request word and options, each as
// "--name value" or "--name=value", none twice. "--help" (or "-h") anywhere asks for help.
std::variant<WidgetHostOptions, HostUsageError> parseWidgetHostOptions(
    std::span<const std::string> arguments);

// The text of --help, naming the program as `programName`.
std::string widgetHostHelp(std::string_view programName);

// The family named on the command line: "small", "medium", "large", "extra-large", or a name as
// widgetFamilyName spells it.
std::optional<WidgetFamily> hostFamilyNamed(std::string_view name);

// The layout environment's family for a host family.
ui::WidgetFamily uiFamily(WidgetFamily family);
std::string_view colorSchemeName(ui::ColorScheme scheme);

}  // namespace platform::widgetkit
