#include "platform/widgetkit/WidgetHostOptions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Calendar.h"

namespace platform::widgetkit {
namespace {

std::variant<WidgetHostOptions, HostUsageError> parse(std::vector<std::string> arguments) {
  return parseWidgetHostOptions(arguments);
}

WidgetHostOptions parsed(std::vector<std::string> arguments) {
  auto result = parse(arguments);
  if (auto* error = std::get_if<HostUsageError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<WidgetHostOptions>(result);
}

const Date tenInShanghai = *parseIso8601("2025-03-14T02:00:00Z");

TEST(WidgetHostOptions, MomentsReadInEveryFormAndTheZoneGivenAnywhere) {
  const std::vector<std::vector<std::string>> lines = {
      {"timeline", "--now", "2025-03-14T10:00:00+08:00"},
      {"timeline", "--now=2025-03-14T02:00:00Z"},
      {"timeline", "--now", "2025-03-14T10:00+08:00"},
      {"timeline", "--now", "2025-03-14T02:00Z"},
      {"timeline", "--now", "2025-03-14T10:00+08"},
      {"timeline", "--now", "2025-03-13T21:30-04:30"},
      {"timeline", "--time-zone", "America/New_York", "--now", "2025-03-14T10:00:00.000+08:00"},
      {"timeline", "--time-zone", "Asia/Shanghai", "--now", "2025-03-14T10:00"},
      {"--now", "2025-03-14T10:00:00", "timeline", "--time-zone=Asia/Shanghai"},
  };
  for (const auto& line : lines) EXPECT_EQ(parsed(line).now, tenInShanghai) << line.back();

  // A wall-clock time that a spring-forward day skips is pushed on by the gap, as the calendar
  // does.
  const auto skipped =
      parsed({"timeline", "--time-zone", "America/New_York", "--now", "2025-03-09T02:30"});
  EXPECT_EQ(skipped.now, parseIso8601("2025-03-09T03:30:00-04:00"));
}

TEST(WidgetHostOptions, RenderOptionsAndDefaults) {
  const auto defaults = parsed({"render"});
  EXPECT_EQ(defaults.request, HostRequest::render);
  EXPECT_EQ(defaults.family, std::nullopt);
  EXPECT_EQ(defaults.scheme, std::nullopt);
  EXPECT_EQ(defaults.format, ImageFormat::png);
  EXPECT_EQ(defaults.outputDirectory, ".");
  EXPECT_EQ(defaults.now, std::nullopt);

  const auto root = std::filesystem::temp_directory_path().string();
  const auto all = parsed({"render", "--family", "extra-large", "--scheme", "dark", "--format",
                           "svg", "--out-dir", "pictures", "--at", "2025-03-14T02:00:00Z", "--kind",
                           "K", "--container-root", root});
  EXPECT_EQ(all.family, WidgetFamily::systemExtraLarge);
  EXPECT_EQ(all.scheme, ui::ColorScheme::dark);
  EXPECT_EQ(all.format, ImageFormat::svg);
  EXPECT_EQ(all.outputDirectory, "pictures");
  EXPECT_EQ(all.at, tenInShanghai);
  EXPECT_EQ(all.kind, "K");
  EXPECT_EQ(all.containerRoot, std::filesystem::path(root));

  EXPECT_EQ(parsed({"snapshot", "--family", "systemMedium"}).family, WidgetFamily::systemMedium);
  EXPECT_EQ(parsed({"render", "--family", "all", "--scheme", "all"}).family, std::nullopt);
  EXPECT_EQ(parsed({"render", "--bad", "-h"}).request, HostRequest::help);
  EXPECT_EQ(parsed({"--help"}).request, HostRequest::help);
}

TEST(WidgetHostOptions, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> line;
    const char* message;
  } cases[] = {
      {{}, "no request given"},
      {{"draw"}, "unknown request 'draw'"},
      {{"render", "timeline"}, "unexpected argument 'timeline'"},
      {{"render", "--colour", "dark"}, "unknown option '--colour'"},
      {{"render", "--family"}, "option --family needs a value"},
      {{"render", "--family", "tiny"}, "unknown family 'tiny'"},
      {{"render", "--scheme", "sepia"}, "unknown colour scheme 'sepia'"},
      {{"render", "--format", "jpeg"}, "unknown picture format 'jpeg'"},
      {{"render", "--out-dir="}, "--out-dir needs a folder"},
      {{"timeline", "--time-zone", "Mars/Olympus"}, "unknown time zone 'Mars/Olympus'"},
      {{"timeline", "--now", "tomorrow"}, "--now: cannot read the moment 'tomorrow'"},
      {{"timeline", "--now", "2025-02-30T10:00"},
       "--now: cannot read the moment '2025-02-30T10:00'"},
      {{"timeline", "--now", "2025-03-14T24:00"}, "cannot read the moment"},
      {{"render", "--at", "2025-03-14"}, "--at: cannot read the moment"},
      // Offsets and fractions only where ISO 8601 puts them, with every field in range.
      {{"timeline", "--now", "2025-03-14T10:00.5Z"}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10:00+8"}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10:00+0800"}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10:00+24:00"}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10:60Z"}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10:00Z "}, "cannot read the moment"},
      {{"timeline", "--now", "2025-03-14T10Z"}, "cannot read the moment"},
      {{"timeline", "--container-root", "/nonexistent/vorn"},
       "--container-root: no folder at '/nonexistent/vorn'"},
      {{"timeline", "--scheme", "dark"}, "option --scheme applies to render only"},
      {{"describe", "--out-dir", "x"}, "option --out-dir applies to render only"},
      {{"timeline", "--now", "2025-03-14T10:00", "--now=2025-03-14T11:00"},
       "option --now is given twice"},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.line);
    const auto* error = std::get_if<HostUsageError>(&result);
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
  }
}

TEST(WidgetHostOptions, FamilyNamesAndTheLayoutFamily) {
  EXPECT_EQ(hostFamilyNamed("small"), WidgetFamily::systemSmall);
  EXPECT_EQ(hostFamilyNamed("medium"), WidgetFamily::systemMedium);
  EXPECT_EQ(hostFamilyNamed("large"), WidgetFamily::systemLarge);
  EXPECT_EQ(hostFamilyNamed("systemExtraLarge"), WidgetFamily::systemExtraLarge);
  EXPECT_EQ(hostFamilyNamed("Small"), std::nullopt);
  for (const auto family : allWidgetFamilies()) {
    EXPECT_EQ(static_cast<int>(uiFamily(family)), static_cast<int>(family));
  }
}

}  // namespace
}  // namespace platform::widgetkit
