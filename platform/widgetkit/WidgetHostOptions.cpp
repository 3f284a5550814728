#include "platform/widgetkit/WidgetHostOptions.h"

#include <array>
#include <charconv>
#include <map>
#include <system_error>

#include "platform/foundation/Calendar.h"

namespace platform::widgetkit {

namespace {

struct RequestName {
  std::string_view name;
  HostRequest request;
};
constexpr std::array<RequestName, 5> kRequests{{{"describe", HostRequest::describe},
                                                {"placeholder", HostRequest::placeholder},
                                                {"snapshot", HostRequest::snapshot},
                                                {"timeline", HostRequest::timeline},
                                                {"render", HostRequest::render}}};

struct OptionSpec {
  std::string_view name;
  bool renderOnly;
};
constexpr std::array<OptionSpec, 9> kOptions{{{"--container-root", false},
                                              {"--now", false},
                                              {"--time-zone", false},
                                              {"--kind", false},
                                              {"--family", false},
                                              {"--at", true},
                                              {"--scheme", true},
                                              {"--format", true},
                                              {"--out-dir", true}}};

const OptionSpec* optionNamed(std::string_view name) {
  for (const auto& spec : kOptions) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads exactly `width` digits at `at`.
bool readDigits(std::string_view text, std::size_t at, std::size_t width, int& value) {
  if (at + width > text.size()) return false;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return std::from_chars(text.data() + at, text.data() + at + width, value).ec == std::errc{};
}

// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS", a wall-clock time of `calendar`'s zone.
std::optional<Date> parseWallClock(std::string_view text, const Calendar& calendar) {
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  DateComponents c;
  if (!readDigits(text, 0, 4, c.year) || text[4] != '-' || !readDigits(text, 5, 2, c.month) ||
      text[7] != '-' || !readDigits(text, 8, 2, c.day) || text[10] != 'T' ||
      !readDigits(text, 11, 2, c.hour) || text[13] != ':' || !readDigits(text, 14, 2, c.minute)) {
    return std::nullopt;
  }
  if (text.size() == 19 && (text[16] != ':' || !readDigits(text, 17, 2, c.second)))
    return std::nullopt;
  // The calendar carries fields over leniently; a typed date must name a real day and time.
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > civil::daysInMonth(c.year, c.month) ||
      c.hour > 23 || c.minute > 59 || c.second > 59) {
    return std::nullopt;
  }
  return calendar.date(c);
}

// ISO 8601 with a zone designator, to the second or to the minute ("2025-03-14T10:00+08:00"),
// with an offset in hours and minutes or in hours alone ("+08"): brought to the full form that
// parseIso8601 reads, so the one reader checks every field.
std::optional<Date> parseZonedMoment(std::string_view text) {
  constexpr std::size_t minuteEnd = 16;  // "YYYY-MM-DDTHH:MM"
  if (text.size() <= minuteEnd) return std::nullopt;
  std::string full(text);
  if (full[minuteEnd] == 'Z' || full[minuteEnd] == '+' || full[minuteEnd] == '-')
    full.insert(minuteEnd, ":00");
  const auto sign = full.find_last_of("+-");
  if (sign != std::string::npos && sign >= minuteEnd + 3 && full.size() - sign == 3) full += ":00";
  return parseIso8601(full);
}

std::optional<Date> parseMoment(std::string_view text, const Calendar& calendar) {
  if (auto date = parseZonedMoment(text)) return date;
  return parseWallClock(text, calendar);
}

std::optional<ui::ColorScheme> schemeNamed(std::string_view name) {
  if (name == "light") return ui::ColorScheme::light;
  if (name == "dark") return ui::ColorScheme::dark;
  return std::nullopt;
}

constexpr std::string_view kMomentForms =
    "use 2025-03-14T10:00:00+08:00, 2025-03-14T02:00:00Z, or a wall-clock time 2025-03-14T10:00 of "
    "--time-zone";

// Turns the collected option texts into values; the first bad one gives the error.
std::variant<WidgetHostOptions, HostUsageError> resolve(
    HostRequest request, const std::map<std::string, std::string, std::less<>>& given) {
  WidgetHostOptions options;
  options.request = request;
  auto value = [&given](std::string_view name) -> const std::string* {
    const auto found = given.find(name);
    return found == given.end() ? nullptr : &found->second;
  };

  std::optional<Calendar> calendar;
  if (const auto* zone = value("--time-zone")) {
    calendar = Calendar::gregorian(*zone);
    if (!calendar)
      return HostUsageError{"unknown time zone " + inQuotes(*zone) +
                            " (use an IANA name such as Asia/Shanghai)"};
    options.timeZone = *zone;
  } else {
    calendar = Calendar::current();
  }
  if (const auto* root = value("--container-root")) {
    std::error_code error;
    if (root->empty() || !std::filesystem::is_directory(*root, error)) {
      return HostUsageError{"--container-root: no folder at " + inQuotes(*root)};
    }
    options.containerRoot = std::filesystem::path(*root);
  }
  for (const auto* name : {"--now", "--at"}) {
    const auto* text = value(name);
    if (!text) continue;
    const auto moment = parseMoment(*text, *calendar);
    if (!moment)
      return HostUsageError{std::string(name) + ": cannot read the moment " + inQuotes(*text) +
                            " (" + std::string(kMomentForms) + ")"};
    (std::string_view(name) == "--now" ? options.now : options.at) = moment;
  }
  if (const auto* kind = value("--kind")) options.kind = *kind;
  if (const auto* family = value("--family"); family && *family != "all") {
    options.family = hostFamilyNamed(*family);
    if (!options.family) {
      return HostUsageError{"unknown family " + inQuotes(*family) +
                            " (use small, medium, large, extra-large or all)"};
    }
  }
  if (const auto* scheme = value("--scheme"); scheme && *scheme != "all") {
    options.scheme = schemeNamed(*scheme);
    if (!options.scheme)
      return HostUsageError{"unknown colour scheme " + inQuotes(*scheme) +
                            " (use light, dark or all)"};
  }
  if (const auto* format = value("--format")) {
    if (*format == "png") {
      options.format = ImageFormat::png;
    } else if (*format == "svg") {
      options.format = ImageFormat::svg;
    } else {
      return HostUsageError{"unknown picture format " + inQuotes(*format) + " (use png or svg)"};
    }
  }
  if (const auto* folder = value("--out-dir")) {
    if (folder->empty()) return HostUsageError{"--out-dir needs a folder"};
    options.outputDirectory = *folder;
  }
  return options;
}

}  // namespace

std::variant<WidgetHostOptions, HostUsageError> parseWidgetHostOptions(
    std::span<const std::string> arguments) {
  for (const auto& argument : arguments) {
    if (argument == "--help" || argument == "-h") return WidgetHostOptions{};
  }
  std::optional<HostRequest> request;
  std::map<std::string, std::string, std::less<>> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("-")) {
      if (request)
        return HostUsageError{"unexpected argument " + inQuotes(argument) + " after the request"};
      for (const auto& candidate : kRequests) {
        if (candidate.name == argument) request = candidate.request;
      }
      if (!request) {
        return HostUsageError{"unknown request " + inQuotes(argument) +
                              " (use describe, placeholder, snapshot, timeline or render)"};
      }
      continue;
    }
    const auto equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (!optionNamed(name)) return HostUsageError{"unknown option " + inQuotes(name)};
    std::string text;
    if (equals != std::string_view::npos) {
      text = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      text = arguments[++i];
    } else {
      return HostUsageError{"option " + std::string(name) + " needs a value"};
    }
    if (!given.emplace(std::string(name), std::move(text)).second) {
      return HostUsageError{"option " + std::string(name) + " is given twice"};
    }
  }
  if (!request)
    return HostUsageError{
        "no request given (use describe, placeholder, snapshot, timeline or render)"};
  if (*request != HostRequest::render) {
    for (const auto& [name, text] : given) {
      if (optionNamed(name)->renderOnly)
        return HostUsageError{"option " + name + " applies to render only"};
    }
  }
  return resolve(*request, given);
}

std::optional<WidgetFamily> hostFamilyNamed(std::string_view name) {
  if (name == "small") return WidgetFamily::systemSmall;
  if (name == "medium") return WidgetFamily::systemMedium;
  if (name == "large") return WidgetFamily::systemLarge;
  if (name == "extra-large") return WidgetFamily::systemExtraLarge;
  return widgetFamilyNamed(name);
}

ui::WidgetFamily uiFamily(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemSmall: return ui::WidgetFamily::systemSmall;
    case WidgetFamily::systemMedium: return ui::WidgetFamily::systemMedium;
    case WidgetFamily::systemLarge: return ui::WidgetFamily::systemLarge;
    case WidgetFamily::systemExtraLarge: return ui::WidgetFamily::systemExtraLarge;
  }
  return ui::WidgetFamily::systemSmall;
}

std::string_view colorSchemeName(ui::ColorScheme scheme) {
  return scheme == ui::ColorScheme::dark ? "dark" : "light";
}

std::string widgetHostHelp(std::string_view programName) {
  std::string program(programName);
  return "usage: " + program +
         " <request> [options]\n"
         "\n"
         "Answers the widget host's requests for the widgets of this extension.\n"
         "\n"
         "Requests:\n"
         "  describe      the widgets: kind, display name, description, supported families\n"
         "  placeholder   the entry shown before the widget has data (the file is not read)\n"
         "  snapshot      one entry for now, read from the snapshot file\n"
         "  timeline      the entries from now on and the date after which to ask again\n"
         "  render        draw the entry current at --at to PNG or SVG (PNG at 2x) and report\n"
         "                the picture files and the widget's tap URL\n"
         "Answers are JSON on standard output; dates in them are ISO 8601 in the time zone in "
         "use.\n"
         "\n"
         "Options (as --name value or --name=value):\n"
         "  --container-root DIR  the folder holding the app-group containers\n"
         "                        (default: ${XDG_DATA_HOME:-~/.local/share}/group-containers)\n"
         "  --now MOMENT          the moment the host asks at (default: the system clock)\n"
         "  --time-zone ZONE      the IANA time zone of the current calendar, e.g. Asia/Shanghai\n"
         "                        (default: the system's)\n"
         "  --kind KIND           the widget asked for (default: the first; describe: all)\n"
         "  --family FAMILY       small, medium, large, extra-large (or systemSmall...) or all;\n"
         "                        render default: all the widget supports, otherwise small\n"
         "  --at MOMENT           render: the moment whose entry is drawn (default: --now)\n"
         "  --scheme SCHEME       render: light, dark or all (default: all)\n"
         "  --format FORMAT       render: png or svg (default: png)\n"
         "  --out-dir DIR         render: the folder for the pictures, created when missing\n"
         "                        (default: .); files are named KIND-FAMILY-SCHEME.FORMAT\n"
         "  -h, --help            show this text\n"
         "\n"
         "MOMENT is ISO 8601 with an offset, to the minute or the second\n"
         "(2025-03-14T10:00+08:00, 2025-03-14T02:00:00Z), or a wall-clock time of the time zone\n"
         "in use (2025-03-14T10:00 or 2025-03-14T10:00:00).\n"
         "\n"
         "Exit status: 0 when answered, 1 when the request failed, 2 for a bad command line.\n";
}

}  // namespace platform::widgetkit
