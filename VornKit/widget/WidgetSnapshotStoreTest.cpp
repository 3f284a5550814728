#include "VornKit/widget/WidgetSnapshotStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "VornKit/widget/AppGroupTestContainer.h"
#include "VornKit/widget/VornAppGroup.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Json.h"

namespace vorn {
namespace {

using FocusWord = WidgetSnapshot::FocusWord;
using platform::Date;
using platform::DiagnosticCapture;
using testing::AppGroupTestContainer;
namespace fs = std::filesystem;

constexpr std::string_view kReadLine = "[WidgetSnapshotStore] 读取/解码失败: ";
constexpr std::string_view kWriteLine = "[WidgetSnapshotStore] 写入失败: ";

WidgetSnapshot sampleSnapshot() {
  return WidgetSnapshot(3, 12, 2, 5,
                        FocusWord("ephemeral", "/ɪˈfem(ə)rəl/", std::nullopt, "短暂的",
                                  {FocusWord::Sense("adj.", "短暂的")},
                                  {FocusWord::Example("Fame is ephemeral.", "名声是短暂的。")}),
                        Date{737000000.5});
}

class WidgetSnapshotStoreTest : public ::testing::Test {
 protected:
  AppGroupTestContainer group;
  WidgetSnapshotStore store{AppGroupTestContainer::groupID};
};

TEST_F(WidgetSnapshotStoreTest, WrittenSnapshotReadsBackEqual) {
  DiagnosticCapture capture;
  ASSERT_TRUE(store.write(sampleSnapshot()));
  EXPECT_EQ(store.read(), sampleSnapshot());
  // A second write replaces the file whole.
  ASSERT_TRUE(store.write(WidgetSnapshot::empty(Date{1})));
  EXPECT_EQ(store.read(), WidgetSnapshot::empty(Date{1}));
  EXPECT_EQ(
      group.readSnapshotFile(),
      R"({"todayDueCount":0,"streakDays":0,"todayReviewed":0,"todayTotal":0,"generatedAt":1})");
  EXPECT_TRUE(capture.lines().empty());
  // Only the snapshot file is left in the container: no temporary files.
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(group.container())) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<fs::path>{"widget_snapshot.json"});
}

TEST_F(WidgetSnapshotStoreTest, AWriteRemovesTheTemporariesOfEarlierWritesOnly) {
  const auto stale = group.container() / ".widget_snapshot.json.tmp-Ab12Cd";
  const auto foreign = group.container() / ".widget_snapshot.json.tmp-Ab12Cd.bak";
  std::ofstream(stale) << "{";
  std::ofstream(foreign) << "{";
  // Reading is the widget's part, and the widget writes nothing.
  store.read();
  EXPECT_TRUE(fs::exists(stale));
  ASSERT_TRUE(store.write(sampleSnapshot()));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(WidgetSnapshotStoreTest, MissingFileReadsAsNothingSilently) {
  DiagnosticCapture capture;
  EXPECT_EQ(store.read(), std::nullopt);
  // Neither does a link to nothing, nor a link that loops.
  fs::create_symlink(group.container() / "gone.json", group.snapshotFile());
  EXPECT_EQ(store.read(), std::nullopt);
  fs::remove(group.snapshotFile());
  fs::create_symlink(group.snapshotFile(), group.snapshotFile());
  EXPECT_EQ(store.read(), std::nullopt);
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(WidgetSnapshotStoreTest, UnreadableFilesReadAsNothingWithOneLine) {
  const std::string valid =
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})";
  const std::string cases[] = {
      "", "not json", valid.substr(0, valid.size() / 2),  // truncated
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"generatedAt":1})",
      R"({"todayDueCount":"1","streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1})",
      R"({"todayDueCount":1,"streakDays":1,"todayReviewed":1,"todayTotal":1,"generatedAt":1,)"
      "\"focusWord\":{\"text\":\"\xff\xfe\",\"gloss\":\"\",\"senses\":[],\"examples\":[]}}",  // bad
                                                                                              // UTF-8
      std::string(WidgetSnapshotStore::maxFileSize + 1, ' '),  // too large to read
  };
  for (const auto& bytes : cases) {
    group.writeSnapshotFile(bytes);
    DiagnosticCapture capture;
    EXPECT_EQ(store.read(), std::nullopt);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << bytes.substr(0, 80);
    EXPECT_EQ(lines[0].substr(0, kReadLine.size()), kReadLine);
    EXPECT_GT(lines[0].size(), kReadLine.size()) << "the line names the error";
    EXPECT_EQ(group.readSnapshotFile(), bytes) << "the file is left as it was";
  }
}

TEST_F(WidgetSnapshotStoreTest, DirectoryInPlaceOfTheFileFailsBothWays) {
  fs::create_directory(group.snapshotFile());
  DiagnosticCapture capture;
  EXPECT_EQ(store.read(), std::nullopt);
  EXPECT_FALSE(store.write(sampleSnapshot()));
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, kReadLine.size()), kReadLine);
  EXPECT_EQ(lines[1].substr(0, kWriteLine.size()), kWriteLine);
  EXPECT_TRUE(fs::is_directory(group.snapshotFile()));
}

// The sample snapshot with a gloss that makes its file `size` bytes long.
WidgetSnapshot snapshotOfFileSize(std::size_t size) {
  auto snapshot = sampleSnapshot();
  snapshot.focusWord->gloss.clear();
  const auto bare = platform::json::encode(snapshot, platform::json::DateForm::secondsSince2001);
  snapshot.focusWord->gloss.assign(size - bare.size(), 'x');
  return snapshot;
}

TEST_F(WidgetSnapshotStoreTest, AWriteThatFailsOrThatNoReadWouldTakeKeepsTheOldFile) {
  ASSERT_TRUE(store.write(sampleSnapshot()));
  const std::string before = group.readSnapshotFile();
  auto unencodable = sampleSnapshot();
  unencodable.generatedAt = Date{std::numeric_limits<double>::infinity()};
  for (const auto& refused : {unencodable, snapshotOfFileSize(WidgetSnapshotStore::maxFileSize + 1),
                              snapshotOfFileSize(10 * WidgetSnapshotStore::maxFileSize)}) {
    DiagnosticCapture capture;
    EXPECT_FALSE(store.write(refused));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, kWriteLine.size()), kWriteLine);
    EXPECT_EQ(group.readSnapshotFile(), before);
  }
  // The largest file a read takes is written.
  const auto largest = snapshotOfFileSize(WidgetSnapshotStore::maxFileSize);
  ASSERT_TRUE(store.write(largest));
  EXPECT_EQ(store.read(), largest);
}

TEST_F(WidgetSnapshotStoreTest, WithoutContainerWriteNamesTheGroupAndReadIsSilent) {
  const WidgetSnapshotStore other("NOSUCHTEAM.com.vorn.vu");
  DiagnosticCapture capture;
  EXPECT_FALSE(other.write(sampleSnapshot()));
  EXPECT_EQ(other.read(), std::nullopt);
  EXPECT_EQ(capture.lines(),
            std::vector<std::string>{
                "[WidgetSnapshotStore] App Group 容器不可用（NOSUCHTEAM.com.vorn.vu）"
                "—— 快照未写入，检查 entitlement。"});
  EXPECT_FALSE(fs::exists(group.root() / "NOSUCHTEAM.com.vorn.vu"));
}

TEST_F(WidgetSnapshotStoreTest, ANewFileIsSeenAtTheNextRead) {
  const WidgetSnapshotStore copy = store;
  ASSERT_TRUE(store.write(sampleSnapshot()));
  EXPECT_EQ(copy.read(), sampleSnapshot());
  group.writeSnapshotFile(
      R"({"todayDueCount":9,"streakDays":0,"todayReviewed":0,"todayTotal":9,"generatedAt":5})");
  EXPECT_EQ(copy.read(), WidgetSnapshot(9, 0, 0, 9, std::nullopt, Date{5}));
}

TEST(VornAppGroupTest, IdentifiersHaveTheirForms) {
  EXPECT_EQ(VornAppGroup::identifier.size(), 17u);
  EXPECT_EQ(VornAppGroup::macIdentifier.size(), 22u);
  EXPECT_EQ(VornAppGroup::current, VornAppGroup::macIdentifier);
  // Both forms name the same product after their prefixes.
  EXPECT_EQ(VornAppGroup::identifier.substr(6), VornAppGroup::macIdentifier.substr(11));
  EXPECT_EQ(VornAppGroup::identifier.substr(0, 6), "group.");
  EXPECT_EQ(VornAppGroup::macIdentifier[10], '.');
}

}  // namespace
}  // namespace vorn
