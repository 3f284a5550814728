#include "platform/widgetkit/WidgetHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Renderer.h"
#include "platform/widgetkit/FakeWidget.h"

// Cairo keeps pools of freed surfaces and fontconfig its configuration for the life of the process;
// the leak checker would report those caches, which are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook
  return "leak:libcairo.so\nleak:libfontconfig.so\n";
}

namespace platform::widgetkit {
namespace {

class WidgetHostTest : public ::testing::Test {
 protected:
  WidgetHostTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-host-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~WidgetHostTest() override { std::filesystem::remove_all(folder_); }

  int run(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    return host_.run("host", arguments, out_, err_);
  }
  // A command at 10:00 in Shanghai, the fake widget's timeline then holding 10:00 and 11:00.
  int runAtTen(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(),
                     {"--time-zone", "Asia/Shanghai", "--now", "2025-03-14T10:00"});
    return run(std::move(arguments));
  }

  std::filesystem::path folder_;
  WidgetHost host_{{testing::fakeConfiguration()}};
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(WidgetHostTest, DescribesTheWidgetsForTheGallery) {
  ASSERT_EQ(run({"describe"}), 0) << err_.str();
  EXPECT_EQ(
      out_.str(),
      R"({"widgets":[{"kind":"FakeWidget","displayName":"Fake","description":"A widget for tests.",)"
      R"("supportedFamilies":["systemSmall","systemLarge"]}]})"
      "\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(WidgetHostTest, AnswersTimelineSnapshotAndPlaceholderInLocalTime) {
  ASSERT_EQ(runAtTen({"timeline"}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            R"({"kind":"FakeWidget","entries":[{"date":"2025-03-14T10:00:00+08:00","count":1},)"
            R"({"date":"2025-03-14T11:00:00+08:00","count":2}],)"
            R"("reloadPolicy":{"kind":"after","date":"2025-03-14T12:00:00+08:00"}})"
            "\n");

  ASSERT_EQ(runAtTen({"snapshot"}), 0);
  EXPECT_EQ(out_.str(),
            R"({"kind":"FakeWidget","entry":{"date":"2025-03-14T10:00:00+08:00","count":1}})"
            "\n");
  ASSERT_EQ(run({"placeholder", "--now", "2025-03-14T02:00:00Z", "--time-zone", "UTC"}), 0);
  EXPECT_EQ(out_.str(),
            R"({"kind":"FakeWidget","entry":{"date":"2025-03-14T02:00:00+00:00","count":0}})"
            "\n");
}

TEST_F(WidgetHostTest, RendersTheEntryCurrentAtTheMomentAt2x) {
  const struct {
    const char* at;
    ui::Bitmap::Pixel mark;
  } cases[] = {{"2025-03-14T10:59:59", {255, 0, 0, 255}}, {"2025-03-14T11:00", {0, 0, 255, 255}}};
  for (const auto& c : cases) {
    ASSERT_EQ(runAtTen({"render", "--family", "small", "--scheme", "dark", "--out-dir",
                        folder_.string(), "--at", c.at}),
              0)
        << err_.str();
    const auto file = folder_ / "FakeWidget-systemSmall-dark.png";
    EXPECT_NE(out_.str().find(R"("file":")" + file.string() +
                              R"(","format":"png","width":340,"height":340,)"
                              R"("widgetURL":"fake://tap"})"),
              std::string::npos)
        << out_.str();
    const ui::Bitmap bitmap = ui::readPNG(file, 2);
    EXPECT_EQ(bitmap.width, 340);
    EXPECT_EQ(bitmap.height, 340);
    EXPECT_EQ(bitmap.at(85, 85), c.mark) << c.at;
    EXPECT_EQ(bitmap.at(1, 1).r, bitmap.at(1, 1).b);  // the grey container, full-bleed
    EXPECT_NEAR(bitmap.at(1, 1).r, 128, 1);
  }
}

TEST_F(WidgetHostTest, RendersEverySupportedFamilyInBothSchemesByDefault) {
  ASSERT_EQ(runAtTen({"render", "--out-dir", (folder_ / "new").string(), "--format", "svg"}), 0)
      << err_.str();
  for (const char* name : {"FakeWidget-systemSmall-light.svg", "FakeWidget-systemSmall-dark.svg",
                           "FakeWidget-systemLarge-light.svg", "FakeWidget-systemLarge-dark.svg"}) {
    EXPECT_TRUE(std::filesystem::exists(folder_ / "new" / name)) << name;
  }
  EXPECT_NE(out_.str().find(R"("width":364,"height":382)"), std::string::npos);
  // Listed in the order asked for, though drawn largest first.
  std::size_t previous = 0;
  for (const char* render : {R"("family":"systemSmall","colorScheme":"light")",
                             R"("family":"systemSmall","colorScheme":"dark")",
                             R"("family":"systemLarge","colorScheme":"light")",
                             R"("family":"systemLarge","colorScheme":"dark")"}) {
    const std::size_t at = out_.str().find(render);
    ASSERT_NE(at, std::string::npos) << render;
    EXPECT_GT(at, previous) << render;
    previous = at;
  }
}

TEST_F(WidgetHostTest, RequestsItCannotAnswerFailWithAMessage) {
  std::ofstream(folder_ / "file") << "x";
  const struct {
    std::vector<std::string> line;
    int status;
    const char* message;
  } cases[] = {
      {{"render", "--at", "2025-03-14T09:59"},
       2,
       "lies before the timeline's first entry (2025-03-14T10:00:00+08:00)"},
      {{"render", "--at", "2025-03-14T12:00"}, 2, "lies after the timeline's reload date"},
      {{"render", "--family", "medium"}, 2, "does not offer the family systemMedium"},
      {{"timeline", "--kind", "Other"}, 2, "no widget of kind 'Other'"},
      {{"describe", "--kind", "Other"}, 2, "no widget of kind 'Other'"},
      {{"render", "--out-dir", (folder_ / "file" / "sub").string()}, 1, "cannot create the folder"},
      {{"render", "--colour", "dark"},
       2,
       "host: unknown option '--colour'\nTry 'host --help' for the options."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runAtTen(c.line), c.status) << c.message;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "") << c.message;
  }
}

// An output that takes the bytes and then cannot flush them, as stdout on a full disk does.
class UnflushableOutput : public std::stringbuf {
 protected:
  int sync() override { return -1; }
};

TEST_F(WidgetHostTest, AnAnswerThatCannotBeFlushedFailsTheRequestWithOneLine) {
  const std::vector<std::vector<std::string>> lines = {{"describe"},
                                                       {"placeholder"},
                                                       {"snapshot"},
                                                       {"timeline"},
                                                       {"render", "--out-dir", folder_.string()},
                                                       {"--help"}};
  for (const auto& line : lines) {
    UnflushableOutput buffer;
    std::ostream out(&buffer);
    err_.str("");
    EXPECT_EQ(host_.run("host", line, out, err_), 1) << line[0];
    EXPECT_EQ(err_.str(), "host: cannot write the answer\n") << line[0];
  }
}

TEST_F(WidgetHostTest, HelpNamesEveryRequestAndOption) {
  ASSERT_EQ(run({"--help"}), 0);
  for (const char* word : {"usage: host", "describe", "placeholder", "snapshot", "timeline",
                           "render", "--container-root", "--now", "--time-zone", "--family",
                           "--scheme", "--at", "--format", "--out-dir", "--kind"}) {
    EXPECT_NE(out_.str().find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace platform::widgetkit
