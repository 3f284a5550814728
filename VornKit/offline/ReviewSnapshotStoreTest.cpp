#include "VornKit/offline/ReviewSnapshotStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VornKit/model/VornApplicationSupport.h"
#include "VornKit/offline/OfflineFixture.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"
#include "testing/FolderOpens.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using platform::DiagnosticCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using namespace vorn::testing;

constexpr auto kFiles = platform::json::DateForm::secondsSince2001;
constexpr auto kOwnerOnlyFolder = fs::perms::owner_all;
constexpr auto kOwnerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;
const std::string kUserFolder = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";

template <class Entry>
std::vector<platform::Uuid> ids(const std::vector<Entry>& queue) {
  std::vector<platform::Uuid> result;
  for (const auto& entry : queue) result.push_back(entry.id);
  return result;
}

fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

class ReviewSnapshotStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = folder_.path();
    dir = base / "offline_review" / kUserFolder;
    store = std::make_unique<ReviewSnapshotStore>(kUser, base, [this](const fs::path& file) {
      ++writes;
      if (failWrite && failWrite(file)) throw std::runtime_error("injected failure");
    });
  }

  void put(std::string_view name, std::string_view bytes) const {
    std::ofstream(dir / name) << bytes;
  }
  std::string contents(std::string_view name) const { return platform::readFile(dir / name); }
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir))
      result.push_back(entry.path().filename().string());
    return result;
  }

  const platform::testing::TemporaryDirectory folder_;
  fs::path base;
  fs::path dir;
  int writes = 0;
  std::function<bool(const fs::path&)> failWrite;
  std::unique_ptr<ReviewSnapshotStore> store;
  DiagnosticCapture lines;
};

TEST_F(ReviewSnapshotStoreTest, AFreshFolderHoldsNothingAndIsTheOwnersAlone) {
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(modeOf(dir), kOwnerOnlyFolder);
  EXPECT_EQ(modeOf(dir.parent_path()), kOwnerOnlyFolder);

  EXPECT_FALSE(store->loadSnapshot());
  EXPECT_THAT(store->loadProgressQueue(), IsEmpty());
  EXPECT_THAT(store->loadReviewQueue(), IsEmpty());
  EXPECT_EQ(store->pendingProgressCount(), 0);
  store->patchSnapshotProgress(kWordA, kUser, sampleUpdate());
  EXPECT_THAT(names(), IsEmpty());
  EXPECT_EQ(writes, 0);
  EXPECT_THAT(lines.lines(), IsEmpty());
}

TEST_F(ReviewSnapshotStoreTest, WithoutABaseTheFolderIsInTheKitsApplicationSupportFolder) {
  {
    const vorn::testing::ScopedDataHome dataHome(base);
    ReviewSnapshotStore defaulted(kUser);
  }

  EXPECT_EQ(VornApplicationSupport::directory().filename(), "com.vorn.vu");
  const fs::path expected = base / "com.vorn.vu" / "offline_review" / kUserFolder;
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(modeOf(expected), kOwnerOnlyFolder);
}

TEST_F(ReviewSnapshotStoreTest, EachFileReadsBackInANewStoreAndIsTheOwnersAlone) {
  ReviewSnapshot snapshot = sampleSnapshot();
  snapshot.settings = sampleSettings();
  store->saveSnapshot(snapshot);
  const PendingProgressWrite progress = progressWrite(kWordA);
  const PendingReviewWrite review = reviewWrite(kWordA);
  EXPECT_TRUE(store->enqueueProgress(progress));
  EXPECT_TRUE(store->enqueueReview(review));

  ReviewSnapshotStore restarted(kUser, base);
  const auto back = restarted.loadSnapshot();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->words, snapshot.words);
  EXPECT_EQ(back->progress, snapshot.progress);
  EXPECT_EQ(back->settings, snapshot.settings);
  EXPECT_EQ(back->capturedAt, snapshot.capturedAt);
  // Whole entries, bit for bit: the update has no equality of its own.
  EXPECT_EQ(platform::json::encode(restarted.loadProgressQueue(), kFiles),
            platform::json::encode(std::vector{progress}, kFiles));
  EXPECT_EQ(platform::json::encode(restarted.loadReviewQueue(), kFiles),
            platform::json::encode(std::vector{review}, kFiles));

  EXPECT_THAT(contents("progress_queue.json"),
              StartsWith("[{\"id\":\"" + progress.id.uuidString() + "\""));
  EXPECT_THAT(names(),
              UnorderedElementsAre("snapshot.json", "progress_queue.json", "reviews_queue.json"));
  for (const auto& name : names()) EXPECT_EQ(modeOf(dir / name), kOwnerOnlyFile) << name;
  EXPECT_THAT(lines.lines(), IsEmpty());
}

TEST_F(ReviewSnapshotStoreTest, ANewStoreRemovesOnlyTheTemporariesOfItsOwnFiles) {
  const std::vector<std::string> stale = {".snapshot.json.tmp-Ab12Cd",
                                          ".progress_queue.json.tmp-000000",
                                          ".reviews_queue.json.tmp-zzzzzz"};
  const std::vector<std::string> foreign = {
      ".reviews_queue.json.tmp-Ab12C", ".settings.json.tmp-Ab12Cd", "reviews_queue.json.tmp-Ab12Cd",
      ".snapshot.json.corrupt"};
  for (const auto& name : stale) put(name, "[]");
  for (const auto& name : foreign) put(name, "[]");
  put("reviews_queue.json", "[]");
  const ReviewSnapshotStore again(kUser, base);
  std::vector<std::string> left = foreign;
  left.push_back("reviews_queue.json");
  EXPECT_THAT(names(), ::testing::UnorderedElementsAreArray(left));
}

TEST_F(ReviewSnapshotStoreTest, TheProgressQueueKeepsEachWordsLatestWriteLastWrittenLast) {
  const auto a = progressWrite(kWordA, kAnswered);
  const auto b = progressWrite(kWordB, kAnswered + 1);
  const auto a2 = progressWrite(kWordA, kAnswered + 2);
  for (const auto& write : {a, b, a2}) EXPECT_TRUE(store->enqueueProgress(write));
  EXPECT_THAT(ids(store->loadProgressQueue()), ElementsAre(b.id, a2.id));
  EXPECT_EQ(store->pendingProgressCount(), 2);
  // Another process's older save of the word, queued after the newer one, is superseded by it:
  // the queue keeps the newer and is not rewritten.
  const std::string queued = contents("progress_queue.json");
  EXPECT_TRUE(store->enqueueProgress(progressWrite(kWordA, kAnswered + 1)));
  EXPECT_EQ(contents("progress_queue.json"), queued);

  const auto first = reviewWrite(kWordA, "ephemral");
  const auto second = reviewWrite(kWordA, "ephemeral");
  EXPECT_TRUE(store->enqueueReview(first));
  EXPECT_TRUE(store->enqueueReview(second));
  EXPECT_THAT(ids(store->loadReviewQueue()), ElementsAre(first.id, second.id));
  EXPECT_EQ(store->pendingProgressCount(), 2);  // reviews are not counted

  // A replace writes the list as given, with no merging by word.
  store->replaceProgressQueue({a, a2});
  EXPECT_THAT(ids(store->loadProgressQueue()), ElementsAre(a.id, a2.id));
}

TEST_F(ReviewSnapshotStoreTest, RemovalGoesByEntryId) {
  const auto a = progressWrite(kWordA);
  const auto b = progressWrite(kWordB);
  store->replaceProgressQueue({a, b});
  // A newer write of the word arrives while the older one is being sent: removing the sent
  // entry must not take the newer one with it.
  const auto a2 = progressWrite(kWordA, kAnswered + 5);
  store->enqueueProgress(a2);
  store->removeProgressItems({a.id, b.id});
  EXPECT_THAT(ids(store->loadProgressQueue()), ElementsAre(a2.id));

  const auto r1 = reviewWrite(kWordA);
  const auto r2 = reviewWrite(kWordB);
  store->replaceReviewQueue({r1, r2});
  store->removeReviewItems({r1.id, platform::Uuid::random()});
  EXPECT_THAT(ids(store->loadReviewQueue()), ElementsAre(r2.id));
}

// Two threads enqueueing at once through one store, or through two stores on one folder (as
// two processes of the app do): no enqueue may undo another's.
TEST_F(ReviewSnapshotStoreTest, CallsFromSeveralThreadsAndStoresNeverUndoEachOthersChanges) {
  constexpr int perThread = 40;
  const struct {
    const char* name;
    bool ownStore;
  } cases[] = {{"one store", false}, {"two stores on one folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->clear();
    ReviewSnapshotStore other(kUser, base);
    auto enqueue = [&](ReviewSnapshotStore& into) {
      for (int i = 0; i < perThread; ++i) {
        into.enqueueReview(reviewWrite(kWordA));
        into.enqueueProgress(progressWrite(platform::Uuid::random()));
      }
    };
    std::thread second([&] { enqueue(c.ownStore ? other : *store); });
    enqueue(*store);
    second.join();
    EXPECT_EQ(store->loadReviewQueue().size(), 2u * perThread);
    EXPECT_EQ(store->pendingProgressCount(), 2 * perThread);
  }
}

TEST_F(ReviewSnapshotStoreTest, RemovingTouchesNoFileForAnEmptySetAndWritesOtherwise) {
  store->removeProgressItems({});
  store->removeReviewItems({});
  EXPECT_THAT(names(), IsEmpty());

  put("progress_queue.json", "not json");
  store->removeProgressItems({});
  EXPECT_EQ(contents("progress_queue.json"), "not json");
  EXPECT_THAT(lines.lines(), IsEmpty());

  store->removeReviewItems({platform::Uuid::random()});
  EXPECT_EQ(contents("reviews_queue.json"), "[]");
}

// Each file's loader, and what it gives for a file that is absent or unreadable.
struct FileCase {
  const char* name;
  std::function<bool(ReviewSnapshotStore&)> loadsNothing;
};

const std::vector<FileCase> fileCases = {
    {"snapshot.json", [](ReviewSnapshotStore& s) { return !s.loadSnapshot(); }},
    {"progress_queue.json", [](ReviewSnapshotStore& s) { return s.loadProgressQueue().empty(); }},
    {"reviews_queue.json", [](ReviewSnapshotStore& s) { return s.loadReviewQueue().empty(); }},
    {"progress_queue.json", [](ReviewSnapshotStore& s) { return s.pendingProgressCount() == 0; }},
};

TEST_F(ReviewSnapshotStoreTest, AnUnreadableFileIsMovedAsideOnce) {
  for (const auto& c : fileCases) {
    SCOPED_TRACE(c.name);
    DiagnosticCapture captured;
    put(std::string(c.name) + ".corrupt", "an older copy");
    put(c.name, R"({"words":[)");
    EXPECT_TRUE(c.loadsNothing(*store));
    ASSERT_EQ(captured.lines().size(), 1u);
    const std::string line = captured.lines()[0];
    EXPECT_THAT(line,
                StartsWith("[ReviewSnapshotStore] " + std::string(c.name) + " 读取/解码失败: "));
    EXPECT_TRUE(line.ends_with(" —— 备份为 .corrupt。")) << line;
    EXPECT_FALSE(fs::exists(dir / c.name));
    EXPECT_EQ(contents(std::string(c.name) + ".corrupt"), R"({"words":[)");

    EXPECT_TRUE(c.loadsNothing(*store));
    EXPECT_EQ(captured.lines().size(), 1u);  // the second read finds no file
    store->clear();
  }
}

// Another store (of another process, whose change lock is held here) replaces an unreadable
// file while a load has just read it: the load must not move the new file aside.
TEST_F(ReviewSnapshotStoreTest, AnUnreadableFileReplacedMeanwhileIsReadAgainNotMovedAside) {
  put("snapshot.json", "not json");
  auto otherStore = std::make_optional(platform::FolderLock::tryLock(base / "offline_review"));
  ASSERT_TRUE(otherStore->held());
  platform::testing::FolderOpens attempts(base / "offline_review");
  std::optional<ReviewSnapshot> loaded;
  std::thread loading([&] { loaded = store->loadSnapshot(); });
  const bool loadWaits = attempts.await(2);  // it has tried the change lock again
  if (loadWaits) {
    platform::writeFileAtomically(dir / "snapshot.json",
                                  platform::json::encode(sampleSnapshot(), kFiles));
  }
  otherStore.reset();
  loading.join();
  ASSERT_TRUE(loadWaits) << "the load did not wait for the change lock";
  EXPECT_TRUE(loaded);
  EXPECT_THAT(names(), ElementsAre("snapshot.json"));
  EXPECT_THAT(lines.lines(), IsEmpty());
}

TEST_F(ReviewSnapshotStoreTest, AFileOverTheSizeLimitIsUnreadableAndMovedAsideUnread) {
  for (const auto& c : fileCases) {
    SCOPED_TRACE(c.name);
    DiagnosticCapture captured;
    put(c.name, "[");
    fs::resize_file(dir / c.name, ReviewSnapshotStore::maxFileSize + 1);  // sparse: cheap to make
    EXPECT_TRUE(c.loadsNothing(*store));
    EXPECT_THAT(captured.lines(),
                ElementsAre(StartsWith("[ReviewSnapshotStore] " + std::string(c.name) +
                                       " 读取/解码失败: refusing to read ")));
    EXPECT_FALSE(fs::exists(dir / c.name));
    EXPECT_EQ(fs::file_size(dir / (std::string(c.name) + ".corrupt")),
              ReviewSnapshotStore::maxFileSize + 1);
    store->clear();
  }
}

TEST_F(ReviewSnapshotStoreTest, AWriteOverTheSizeLimitFailsAndKeepsThePreviousFile) {
  ASSERT_TRUE(store->enqueueReview(reviewWrite(kWordA)));
  const std::string before = contents("reviews_queue.json");
  // The store never writes a file that its next read would have to throw away.
  EXPECT_FALSE(store->enqueueReview(
      reviewWrite(kWordB, std::string(ReviewSnapshotStore::maxFileSize, 'a'))));
  EXPECT_EQ(contents("reviews_queue.json"), before);
  EXPECT_THAT(lines.lines(),
              ElementsAre(StartsWith("[ReviewSnapshotStore] 写入失败 reviews_queue.json: ")));
  EXPECT_THAT(names(), UnorderedElementsAre("reviews_queue.json"));
}

TEST_F(ReviewSnapshotStoreTest, AWellFormedFileOfTheWrongShapeIsUnreadableToo) {
  put("snapshot.json", R"({"words":[],"progress":[]})");  // no capturedAt
  put("progress_queue.json", R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}])");
  EXPECT_FALSE(store->loadSnapshot());
  // The old queue leaves with its file; the new one starts from the new entry alone.
  const auto write = progressWrite(kWordA);
  EXPECT_TRUE(store->enqueueProgress(write));
  EXPECT_THAT(ids(store->loadProgressQueue()), ElementsAre(write.id));
  EXPECT_THAT(names(), UnorderedElementsAre("snapshot.json.corrupt", "progress_queue.json.corrupt",
                                            "progress_queue.json"));
  EXPECT_THAT(lines.lines(), ElementsAre(HasSubstr("snapshot.json 读取/解码失败: capturedAt"),
                                         HasSubstr("progress_queue.json 读取/解码失败: ")));
}

TEST_F(ReviewSnapshotStoreTest, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  const auto kept = progressWrite(kWordA);
  ASSERT_TRUE(store->enqueueProgress(kept));
  const std::string before = contents("progress_queue.json");

  auto notFinite = progressWrite(kWordB);
  notFinite.update.stability = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(store->enqueueProgress(notFinite));
  EXPECT_EQ(contents("progress_queue.json"), before);

  // Failing the second write from now, once its new content is whole but not yet in place.
  const int failAt = writes + 2;
  failWrite = [&](const fs::path&) { return writes == failAt; };
  EXPECT_TRUE(store->enqueueReview(reviewWrite(kWordA)));
  EXPECT_FALSE(store->enqueueProgress(progressWrite(kWordB)));
  EXPECT_EQ(contents("progress_queue.json"), before);
  EXPECT_THAT(names(), UnorderedElementsAre("progress_queue.json",
                                            "reviews_queue.json"));  // no temporary left

  const auto written = lines.lines();
  ASSERT_EQ(written.size(), 2u);
  for (const auto& line : written) {
    EXPECT_THAT(line, StartsWith("[ReviewSnapshotStore] 写入失败 progress_queue.json: "));
    EXPECT_TRUE(line.ends_with(" —— 该次离线数据可能丢失。")) << line;
  }
  EXPECT_THAT(written[1], HasSubstr("injected failure"));

  failWrite = [](const fs::path& file) { return file.filename() == "snapshot.json"; };
  store->saveSnapshot(sampleSnapshot());
  EXPECT_FALSE(fs::exists(dir / "snapshot.json"));
  EXPECT_THAT(lines.lines().back(), StartsWith("[ReviewSnapshotStore] 写入失败 snapshot.json: "));
  EXPECT_THAT(ids(store->loadProgressQueue()), ElementsAre(kept.id));
}

TEST_F(ReviewSnapshotStoreTest, APatchChangesOnlyTheWordsFirstRow) {
  ReviewSnapshot snapshot = sampleSnapshot();
  snapshot.progress.push_back(sampleRow(kWordA, kAnswered + 999));  // a second row of word A
  snapshot.settings = sampleSettings();
  store->saveSnapshot(snapshot);

  const platform::Uuid anyone = platform::Uuid::random();
  const WordProgressUpdate update = sampleUpdate(kAnswered + 30, std::nullopt);
  store->patchSnapshotProgress(kWordA, anyone, update);

  const auto patched = store->loadSnapshot();
  ASSERT_TRUE(patched);
  WordProgress expected = snapshot.progress[0];
  expected.easeFactor = 2.36;
  expected.intervalDays = 6;
  expected.repetitions = 2;
  expected.dueAt = update.dueAt;
  expected.lastReviewedAt = update.lastReviewedAt;
  expected.totalReviews = 3;
  expected.correctReviews = 2;
  expected.stability = std::nullopt;  // copied as they are: absent in the update, absent now
  expected.difficulty = std::nullopt;
  expected.fsrsState = FSRSCardState::review;
  expected.lapses = 1;
  expected.updatedAt = update.lastReviewedAt;
  EXPECT_THAT(patched->progress, ElementsAre(expected, snapshot.progress[1], snapshot.progress[2]));
  EXPECT_EQ(patched->words, snapshot.words);
  EXPECT_EQ(patched->settings, snapshot.settings);
  EXPECT_EQ(patched->capturedAt, snapshot.capturedAt);

  const int before = writes;
  store->patchSnapshotProgress(platform::Uuid::random(), kUser, update);
  EXPECT_EQ(writes, before);
}

TEST_F(ReviewSnapshotStoreTest, ClearLeavesTheFolderEmptyAndWhatLinksPointToWhole) {
  store->saveSnapshot(sampleSnapshot());
  store->enqueueProgress(progressWrite(kWordA));
  put("reviews_queue.json", "broken");
  store->loadReviewQueue();
  put(".snapshot.json.tmp-abc123", "left by a crash");
  fs::create_directories(dir / "nested" / "deeper");
  put("nested/deeper/kept.json", "{}");
  const fs::path outside = base / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "note.txt") << "not the store's";
  fs::create_directory_symlink(outside, dir / "folder-link");
  fs::create_symlink(outside / "note.txt", dir / "file-link");

  store->clear();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(modeOf(dir), kOwnerOnlyFolder);
  EXPECT_THAT(names(), IsEmpty());
  EXPECT_FALSE(store->loadSnapshot());
  EXPECT_EQ(platform::readFile(outside / "note.txt"), "not the store's");
  EXPECT_EQ(lines.lines().size(), 1u);  // the broken queue's read line only

  // A user folder that is itself a link: the link goes, and a folder of the store's own comes.
  const fs::path linkedBase = base / "linked";
  const fs::path linkedDir = linkedBase / "offline_review" / kUserFolder;
  fs::create_directories(linkedDir.parent_path());
  fs::create_directory_symlink(outside, linkedDir);
  ReviewSnapshotStore linked(kUser, linkedBase);
  linked.clear();
  EXPECT_FALSE(fs::is_symlink(linkedDir));
  EXPECT_TRUE(fs::is_directory(linkedDir));
  EXPECT_TRUE(fs::is_empty(linkedDir));
  EXPECT_EQ(platform::readFile(outside / "note.txt"), "not the store's");
}

TEST_F(ReviewSnapshotStoreTest, AnExistingFolderWhoseModeCannotBeSetIsNoFailure) {
  // No one may change the mode of a process's folder in /proc, root included.
  const fs::path unchangeable = "/proc/self";
  std::error_code refused;
  fs::permissions(unchangeable, fs::status(unchangeable).permissions(), refused);
  if (!refused) GTEST_SKIP() << "the mode of " << unchangeable << " can be set here";
  const fs::path linkedBase = base / "linked";
  const fs::path linkedDir = linkedBase / "offline_review" / kUserFolder;
  fs::create_directories(linkedDir.parent_path());
  fs::create_directory_symlink(unchangeable, linkedDir);

  DiagnosticCapture captured;
  ReviewSnapshotStore existing(kUser, linkedBase);
  EXPECT_THAT(captured.lines(), IsEmpty());
}

TEST_F(ReviewSnapshotStoreTest, AFolderThatCannotBeMadeIsReportedAndWritesFailUntilAClearMakesIt) {
  const fs::path blocked = base / "blocked";
  std::ofstream(blocked) << "a file where a folder belongs";
  DiagnosticCapture captured;
  ReviewSnapshotStore stuck(kUser, blocked);
  ASSERT_EQ(captured.lines().size(), 1u);
  EXPECT_THAT(captured.lines()[0],
              StartsWith("[ReviewSnapshotStore] 无法创建离线目录 " +
                         (blocked / "offline_review" / kUserFolder).string() + ": "));

  EXPECT_FALSE(stuck.loadSnapshot());
  EXPECT_FALSE(stuck.enqueueReview(reviewWrite(kWordA)));
  EXPECT_THAT(captured.lines().back(),
              StartsWith("[ReviewSnapshotStore] 写入失败 reviews_queue.json: "));

  fs::remove(blocked);
  stuck.clear();
  EXPECT_TRUE(stuck.enqueueReview(reviewWrite(kWordA)));
  EXPECT_EQ(stuck.loadReviewQueue().size(), 1u);
}

}  // namespace
}  // namespace vorn
