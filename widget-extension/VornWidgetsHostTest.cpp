// The extension's program as the host drives it: the real bundle over a snapshot file in a
// temporary app-group container.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "VornKit/widget/VornAppGroup.h"
#include "VornKit/widget/WidgetSnapshot.h"
#include "VornWidgetUI/Palette.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Renderer.h"
#include "platform/widgetkit/WidgetHost.h"
#include "widget-extension/VornWidgetBundleMac.h"

// Cairo keeps pools of freed surfaces and fontconfig its configuration for the life of the process;
// the leak checker would report those caches, which are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook
  return "leak:libcairo.so\nleak:libfontconfig.so\n";
}

namespace vorn {
namespace {

class VornWidgetsHostTest : public ::testing::Test {
 protected:
  VornWidgetsHostTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-widgets-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(container());
  }
  ~VornWidgetsHostTest() override { std::filesystem::remove_all(root_); }

  std::filesystem::path container() const { return root_ / std::string(VornAppGroup::current); }

  // The sample snapshot as the app would write it at `generatedAt`.
  void writeSample(const char* generatedAt) const {
    std::ifstream in(std::filesystem::path(VORN_SOURCE_DIR) /
                     "resources/sample/widget_snapshot.json");
    const std::string sample((std::istreambuf_iterator<char>(in)), {});
    auto snapshot =
        platform::json::decode<WidgetSnapshot>(sample, platform::json::DateForm::secondsSince2001);
    snapshot.generatedAt = *platform::parseIso8601(generatedAt);
    writeFile(platform::json::encode(snapshot, platform::json::DateForm::secondsSince2001));
  }
  void writeFile(const std::string& bytes) const {
    std::ofstream(container() / "widget_snapshot.json") << bytes;
  }

  // A request at 10:00 on 14 March 2025 in Shanghai.
  int run(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--container-root", root_.string(), "--time-zone",
                                       "Asia/Shanghai", "--now", "2025-03-14T10:00"});
    out_.str("");
    err_.str("");
    return platform::widgetkit::WidgetHost(VornWidgetBundleMac().body())
        .run("VornWidgets", arguments, out_, err_);
  }
  bool answered(std::string_view text) const { return out_.str().find(text) != std::string::npos; }

  std::filesystem::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(VornWidgetsHostTest, MorningTimelineShowsProgressThenRiskAndReloadsAtMidnight) {
  writeSample("2025-03-14T09:00:00+08:00");
  ASSERT_EQ(run({"timeline"}), 0) << err_.str();
  EXPECT_TRUE(answered(
      R"({"kind":"VornedWordWidget","entries":[{"date":"2025-03-14T10:00:00+08:00",)"
      R"("state":"progress","displayState":"progress","fill":55,"isStale":false,"focusText":"ephemeral",)"
      R"("kickerText":"刻入中 · 还剩 7 词","footChipText":"已刻 5 / 12","snapshot":{"todayDueCount":7,)"))
      << out_.str();
  EXPECT_TRUE(answered(
      R"({"date":"2025-03-14T21:00:00+08:00","state":"risk","displayState":"risk","fill":14,)"
      R"("isStale":false,"focusText":"ephemeral","kickerText":"墨迹正在淡去","snapshot")"));
  EXPECT_TRUE(answered(R"("reloadPolicy":{"kind":"after","date":"2025-03-15T00:00:00+08:00"}})"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(VornWidgetsHostTest,
       MissingOrUnreadableFileGivesTheEmptyDoneSnapshotWithTheDiagnosticOnTheErrorStream) {
  std::filesystem::remove(container() / "widget_snapshot.json");
  ASSERT_EQ(run({"snapshot"}), 0);
  EXPECT_TRUE(answered(
      R"("state":"done","displayState":"done","fill":100,"isStale":false,"focusText":"Vorn",)"
      R"("kickerText":"今日已刻入","snapshot":{"todayDueCount":0,)"))
      << out_.str();
  EXPECT_EQ(err_.str(), "");

  writeFile("{");
  ASSERT_EQ(run({"snapshot"}), 0);
  EXPECT_TRUE(answered(R"("kickerText":"今日已刻入")"));
  EXPECT_EQ(err_.str().rfind("[WidgetSnapshotStore] 读取/解码失败: ", 0), 0u) << err_.str();
  EXPECT_EQ(out_.str().rfind("{\"kind\":", 0), 0u);  // nothing but the JSON answer on the output
}

TEST_F(VornWidgetsHostTest, RendersEachFamilyAt2xOnThePaperWithTheTapURL) {
  writeSample("2025-03-14T09:00:00+08:00");
  const auto pictures = root_ / "pictures";
  ASSERT_EQ(run({"render", "--scheme", "dark", "--out-dir", pictures.string()}), 0) << err_.str();
  const ui::Color paper = Palette::dark().paper;
  for (const auto family : platform::widgetkit::allWidgetFamilies()) {
    const auto name = "VornedWordWidget-" +
                      std::string(platform::widgetkit::widgetFamilyName(family)) + "-dark.png";
    const auto size = platform::widgetkit::displaySize(family);
    EXPECT_TRUE(answered(R"("file":")" + (pictures / name).string() +
                         R"(","format":"png","width":)" +
                         std::to_string(static_cast<int>(size.width * 2)) + R"(,"height":)" +
                         std::to_string(static_cast<int>(size.height * 2)) +
                         R"(,"widgetURL":"vorn://review/today"})"))
        << name;
    const ui::Bitmap bitmap = ui::readPNG(pictures / name, 2);
    ASSERT_EQ(bitmap.width, size.width * 2) << name;
    ASSERT_EQ(bitmap.height, size.height * 2) << name;
    const auto corner = bitmap.at(size.width - 0.5, size.height - 0.5);  // far from the glow
    EXPECT_NEAR(corner.r, paper.red * 255, 1) << name;
    EXPECT_NEAR(corner.g, paper.green * 255, 1) << name;
    EXPECT_NEAR(corner.b, paper.blue * 255, 1) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(pictures / "VornedWordWidget-systemSmall-light.png"));
}

}  // namespace
}  // namespace vorn
