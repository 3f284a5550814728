#include "platform/widgetkit/WidgetHost.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/foundation/AppGroup.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/ui/PNGRenderQueue.h"
#include "platform/ui/Renderer.h"
#include "platform/widgetkit/HostClock.h"
#include "platform/widgetkit/HostHeap.h"

namespace platform::widgetkit {

namespace {

// A request the command line asked for that the bundle cannot answer (an unknown kind, a family
// the widget does not offer, a moment outside the timeline): reported like a usage error.
class RequestUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr double renderScale = 2;

// "2025-03-14T10:00:00+08:00": the wall-clock time of `calendar` with its offset, easier to read
// than UTC when checking a timeline against local midnight and 21:00.
std::string localDateText(Date date, const Calendar& calendar) {
  const auto fields = calendar.components(date);
  if (!fields) return iso8601String(date);
  const int offset = calendar.utcOffsetSeconds(date);
  const int magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", fields->year,
                fields->month, fields->day, fields->hour, fields->minute, fields->second,
                offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
  return text;
}

void writeEntry(json::Writer& writer, const WidgetEntry& entry, const Calendar& calendar) {
  writer.beginObject();
  writer.field("date", localDateText(entry.date(), calendar));
  entry.writeFields(writer);
  writer.endObject();
}

void writeFamilies(json::Writer& writer, const std::vector<WidgetFamily>& families) {
  writer.beginArray();
  for (const auto family : families) writer.string(widgetFamilyName(family));
  writer.endArray();
}

void writeReloadPolicy(json::Writer& writer, const TimelineReloadPolicy& policy,
                       const Calendar& calendar) {
  writer.beginObject();
  switch (policy.kind()) {
    case TimelineReloadPolicy::Kind::atEnd: writer.field("kind", "atEnd"); break;
    case TimelineReloadPolicy::Kind::never: writer.field("kind", "never"); break;
    case TimelineReloadPolicy::Kind::after:
      writer.field("kind", "after");
      if (const auto date = policy.date()) writer.field("date", localDateText(*date, calendar));
      break;
  }
  writer.endObject();
}

// The entry the host shows at `at`: the last one whose date is not later.
const WidgetEntry& entryShownAt(const Timeline<WidgetEntry>& timeline, Date at,
                                const Calendar& calendar) {
  if (timeline.entries.empty())
    throw std::runtime_error("the provider gave a timeline without entries");
  if (at < timeline.entries.front().date()) {
    throw RequestUsageError("--at " + localDateText(at, calendar) +
                            " lies before the timeline's first entry (" +
                            localDateText(timeline.entries.front().date(), calendar) + ")");
  }
  if (timeline.policy.kind() == TimelineReloadPolicy::Kind::after && timeline.policy.date() &&
      at >= *timeline.policy.date()) {
    throw RequestUsageError("--at " + localDateText(at, calendar) +
                            " lies after the timeline's reload date (" +
                            localDateText(*timeline.policy.date(), calendar) +
                            "), when the host asks again: give that moment as --now instead");
  }
  const WidgetEntry* shown = &timeline.entries.front();
  for (const auto& entry : timeline.entries) {
    if (entry.date() <= at) shown = &entry;
  }
  return *shown;
}

struct Picture {
  WidgetFamily family;
  ui::ColorScheme scheme;
  std::filesystem::path file;
  double width;
  double height;
  std::optional<std::string> widgetURL;
};

// Lays the picture out and draws it: PNG through `pngs`, which writes it later; SVG at once.
void renderPicture(const WidgetEntry& entry, Picture& picture, ImageFormat format,
                   ui::PNGRenderQueue& pngs) {
  ui::Environment environment;
  environment.colorScheme = picture.scheme;
  environment.widgetFamily = uiFamily(picture.family);
  const DisplaySize size = displaySize(picture.family);
  // Content margins are 0: the view is offered the widget's whole size.
  const ui::LayoutResult layout =
      ui::layoutForRendering(entry.view(), ui::Size{size.width, size.height}, environment);
  picture.widgetURL = layout.widgetURL;
  if (format == ImageFormat::png) {
    pngs.add(layout, picture.file);
  } else {
    ui::renderSVG(layout, picture.file);
  }
}

void writeRender(json::Writer& writer, const WidgetConfiguration& widget,
                 const Timeline<WidgetEntry>& timeline, const WidgetHostOptions& options,
                 const Calendar& calendar) {
  const WidgetEntry& entry =
      entryShownAt(timeline, options.at.value_or(timeline.entries.front().date()), calendar);
  const std::vector<WidgetFamily> families =
      options.family ? std::vector<WidgetFamily>{*options.family} : widget.supportedFamilies();
  const std::vector<ui::ColorScheme> schemes =
      options.scheme ? std::vector<ui::ColorScheme>{*options.scheme}
                     : std::vector<ui::ColorScheme>{ui::ColorScheme::light, ui::ColorScheme::dark};

  std::error_code error;
  std::filesystem::create_directories(options.outputDirectory, error);
  if (error)
    throw std::runtime_error("cannot create the folder " + options.outputDirectory.string() + ": " +
                             error.message());

  const bool png = options.format == ImageFormat::png;
  const double scale = png ? renderScale : 1;
  std::vector<Picture> pictures;
  for (const auto family : families) {
    for (const auto scheme : schemes) {
      const std::string name = widget.kind() + "-" + std::string(widgetFamilyName(family)) + "-" +
                               std::string(colorSchemeName(scheme)) + (png ? ".png" : ".svg");
      const DisplaySize size = displaySize(family);
      pictures.push_back({family, scheme, std::filesystem::absolute(options.outputDirectory / name),
                          size.width * scale, size.height * scale, std::nullopt});
    }
  }
  // A render killed mid-write leaves the temporary it was writing; the next render of those
  // pictures clears them away.
  removeStaleTemporaries(options.outputDirectory, [&](std::string_view name) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [&](const Picture& picture) { return picture.file.filename() == name; });
  });
  // Drawn from the largest down (see PNGRenderQueue), listed in the order asked for.
  std::vector<Picture*> drawingOrder;
  for (auto& picture : pictures) drawingOrder.push_back(&picture);
  std::stable_sort(drawingOrder.begin(), drawingOrder.end(),
                   [](const Picture* a, const Picture* b) {
                     return a->width * a->height > b->width * b->height;
                   });
  ui::PNGRenderQueue pngs(renderScale);
  for (Picture* picture : drawingOrder) renderPicture(entry, *picture, options.format, pngs);
  pngs.finish();

  writer.beginObject();
  writer.field("kind", widget.kind());
  writer.key("entry");
  writeEntry(writer, entry, calendar);
  writer.key("renders");
  writer.beginArray();
  for (const auto& picture : pictures) {
    writer.beginObject();
    writer.field("family", widgetFamilyName(picture.family));
    writer.field("colorScheme", colorSchemeName(picture.scheme));
    writer.field("file", picture.file.string());
    writer.field("format", png ? "png" : "svg");
    writer.field("width", picture.width);
    writer.field("height", picture.height);
    writer.fieldOrNull("widgetURL", picture.widgetURL);
    writer.endObject();
  }
  writer.endArray();
  writer.endObject();
}

void writeDescription(json::Writer& writer, const WidgetConfiguration& widget) {
  writer.beginObject();
  writer.field("kind", widget.kind());
  writer.field("displayName", widget.configurationDisplayName().resolved());
  writer.field("description", widget.description().resolved());
  writer.key("supportedFamilies");
  writeFamilies(writer, widget.supportedFamilies());
  writer.endObject();
}

// Writes the answer and flushes it. An answer that did not reach the output (a full disk, a
// closed descriptor, a reader that went away) fails the request: the host must not take the
// exit status for an answer it never got.
int deliverAnswer(std::string_view programName, std::string_view answer, std::ostream& out,
                  std::ostream& err) {
  errno = 0;
  out.write(answer.data(), static_cast<std::streamsize>(answer.size()));
  out.flush();
  if (out) return 0;
  const int error = errno;  // the standard output's, when it failed in the C library beneath
  err << programName << ": cannot write the answer";
  if (error != 0) err << ": " << std::strerror(error);
  err << '\n';
  return 1;
}

// A standard descriptor the caller closed would go to the next file opened (a font, a picture
// being written), and the answer or a library's warning would land in it. /dev/null opened
// read-only takes its place: reading it gives nothing, writing to it fails as on a closed one.
void holdClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // open() takes the lowest free descriptor, which is `fd` while the lower ones are open.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDONLY);
  }
}

}  // namespace

WidgetHost::WidgetHost(std::vector<WidgetConfiguration> widgets) : widgets_(std::move(widgets)) {}

const WidgetConfiguration& WidgetHost::widget(const WidgetHostOptions& options) const {
  if (widgets_.empty()) throw std::runtime_error("the bundle offers no widget");
  if (!options.kind) return widgets_.front();
  for (const auto& widget : widgets_) {
    if (widget.kind() == *options.kind) return widget;
  }
  throw RequestUsageError("the bundle has no widget of kind '" + *options.kind + "'");
}

std::string WidgetHost::serve(const WidgetHostOptions& options) const {
  std::optional<ScopedCurrentTimeZone> zone;
  if (options.timeZone) zone.emplace(*options.timeZone);
  std::optional<ScopedAppGroupRoot> root;
  if (options.containerRoot) root.emplace(*options.containerRoot);
  const ScopedHostMoment moment(options.now);
  const Calendar calendar = Calendar::current();

  json::Writer writer(json::DateForm::secondsSince2001);
  if (options.request == HostRequest::describe) {
    writer.beginObject();
    writer.key("widgets");
    writer.beginArray();
    for (const auto& widget : widgets_) {
      if (!options.kind || widget.kind() == *options.kind) writeDescription(writer, widget);
    }
    writer.endArray();
    writer.endObject();
    if (options.kind) this->widget(options);  // an unknown kind is an error, not an empty list
    return writer.take() + '\n';
  }

  const WidgetConfiguration& widget = this->widget(options);
  if (options.family && !widget.supports(*options.family)) {
    throw RequestUsageError("the widget " + widget.kind() + " does not offer the family " +
                            std::string(widgetFamilyName(*options.family)));
  }
  const TimelineProviderContext context =
      contextFor(options.family.value_or(WidgetFamily::systemSmall));
  switch (options.request) {
    case HostRequest::placeholder:
    case HostRequest::snapshot: {
      const WidgetEntry entry = options.request == HostRequest::placeholder
                                    ? widget.placeholder(context)
                                    : widget.snapshot(context);
      writer.beginObject();
      writer.field("kind", widget.kind());
      writer.key("entry");
      writeEntry(writer, entry, calendar);
      writer.endObject();
      break;
    }
    case HostRequest::timeline: {
      const Timeline<WidgetEntry> timeline = widget.timeline(context);
      writer.beginObject();
      writer.field("kind", widget.kind());
      writer.key("entries");
      writer.beginArray();
      for (const auto& entry : timeline.entries) writeEntry(writer, entry, calendar);
      writer.endArray();
      writer.key("reloadPolicy");
      writeReloadPolicy(writer, timeline.policy, calendar);
      writer.endObject();
      break;
    }
    case HostRequest::render:
      writeRender(writer, widget, widget.timeline(context), options, calendar);
      break;
    case HostRequest::help:
    case HostRequest::describe: break;
  }
  return writer.take() + '\n';
}

int WidgetHost::run(std::string_view programName, std::span<const std::string> arguments,
                    std::ostream& out, std::ostream& err) const {
  const auto parsed = parseWidgetHostOptions(arguments);
  if (const auto* usage = std::get_if<HostUsageError>(&parsed)) {
    err << programName << ": " << usage->message << "\nTry '" << programName
        << " --help' for the options.\n";
    return 2;
  }
  const auto& options = std::get<WidgetHostOptions>(parsed);
  if (options.request == HostRequest::help)
    return deliverAnswer(programName, widgetHostHelp(programName), out, err);

  int status = 0;
  std::vector<std::string> diagnostics;
  {
    const DiagnosticCapture capture;
    try {
      const std::string answer = serve(options);
      status = deliverAnswer(programName, answer, out, err);
    } catch (const RequestUsageError& error) {
      err << programName << ": " << error.what() << '\n';
      status = 2;
    } catch (const std::exception& error) {
      err << programName << ": " << error.what() << '\n';
      status = 1;
    }
    diagnostics = capture.lines();
  }
  for (const auto& line : diagnostics) err << line << '\n';
  return status;
}

int runWidgetHost(std::vector<WidgetConfiguration> widgets, int argc, char** argv) {
  holdClosedStandardDescriptors();
  prepareHostHeap();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string program =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "widget-host";
  return WidgetHost(std::move(widgets)).run(program, arguments, std::cout, std::cerr);
}

}  // namespace platform::widgetkit
