#include "platform/foundation/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorn-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const fs::path& path, const std::string& contents) { std::ofstream(path) << contents; }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir_))
      result.push_back(entry.path().filename().string());
    return result;
  }

  fs::path dir_;
};

TEST_F(FilesTest, ReadsWholeFilesUpToTheCap) {
  put(dir_ / "a.json", "{\"k\":1}");
  const std::string contents = readFile(dir_ / "a.json");
  EXPECT_EQ(contents, "{\"k\":1}");
  EXPECT_GE(contents.capacity() - contents.size(), readFileSpareCapacity);  // decoded in place
  try {
    readFile(dir_ / "a.json", 3);
    FAIL() << "a file over the cap was read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
  try {
    readFile(dir_ / "missing.json");
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(error.what()).find("missing.json"), std::string::npos);
  }
  EXPECT_THROW(readFile(dir_), FileError);
}

TEST_F(FilesTest, ANamedPipeIsRefusedWithoutBlocking) {
  // With no writer on the other end, a blocking open would never return.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
  EXPECT_THROW(readFile(dir_ / "fifo.json"), FileError);
}

TEST_F(FilesTest, AtomicWriteReplacesAndSetsTheMode) {
  put(dir_ / "snapshot.json", "old");
  writeFileAtomically(dir_ / "snapshot.json", "new contents",
                      fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(dir_ / "snapshot.json"), "new contents");
  EXPECT_EQ(fs::status(dir_ / "snapshot.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  writeFileAtomically(dir_ / "fresh.json", "");
  EXPECT_EQ(readFile(dir_ / "fresh.json"), "");
  EXPECT_THAT(names(), UnorderedElementsAre("snapshot.json", "fresh.json"));
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFileAndLeavesNoTemporary) {
  put(dir_ / "queue.json", "old queue");
  // A file-size limit stops the write half way, even for root.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(writeFileAtomically(dir_ / "queue.json", std::string(4096, 'x')), FileError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(readFile(dir_ / "queue.json"), "old queue");
  EXPECT_THAT(names(), UnorderedElementsAre("queue.json"));

  // A directory in the file's place cannot be replaced.
  fs::create_directory(dir_ / "taken");
  put(dir_ / "taken" / "inside", "kept");
  EXPECT_THROW(writeFileAtomically(dir_ / "taken", "data"), FileError);
  EXPECT_EQ(readFile(dir_ / "taken" / "inside"), "kept");
  EXPECT_THAT(names(), UnorderedElementsAre("queue.json", "taken"));

  EXPECT_THROW(writeFileAtomically(dir_ / "no-such-folder" / "f", "data"), FileError);
}

TEST_F(FilesTest, FailureJustBeforeTheReplaceKeepsTheOldFile) {
  put(dir_ / "queue.json", "old queue");
  std::string seen;
  auto failing = [&](const fs::path& temporary) {
    seen = readFile(temporary);
    throw std::runtime_error("power cut");
  };
  EXPECT_THROW(writeFileAtomically(dir_ / "queue.json", "new queue", std::nullopt, failing),
               std::runtime_error);
  EXPECT_EQ(seen, "new queue");
  EXPECT_EQ(readFile(dir_ / "queue.json"), "old queue");
  EXPECT_THAT(names(), UnorderedElementsAre("queue.json"));

  writeFileAtomically(dir_ / "queue.json", "new queue", std::nullopt, [](const fs::path&) {});
  EXPECT_EQ(readFile(dir_ / "queue.json"), "new queue");
}

TEST_F(FilesTest, RemovesOnlyStaleTemporariesOfTheNamesItOwns) {
  put(dir_ / "queue.json", "kept");
  const std::vector<std::string> stale = {".queue.json.tmp-Ab12Cd", ".snap.json.tmp-ZZZZ00"};
  const std::vector<std::string> foreign = {
      ".other.json.tmp-Ab12Cd", ".queue.json.tmp-Ab12C",   ".queue.json.tmp-Ab12Cd7",
      ".queue.json.tmp-Ab1-Cd", "queue.json.tmp-Ab12Cd",   ".queue.json.tmp-Ab12Cd.corrupt",
      ".queue.jsonXtmp-Ab12Cd", "..queue.json.tmp-Ab12Cd", ".queue.json.corrupt"};
  for (const auto& name : stale) put(dir_ / name, "half a write");
  for (const auto& name : foreign) put(dir_ / name, "someone else's");
  // Named like temporaries of ours, but no regular files: neither they nor what a link leads to
  // may go.
  const fs::path target = dir_ / "target";
  put(target, "linked");
  fs::create_symlink(target, dir_ / ".queue.json.tmp-Link00");
  fs::create_directory(dir_ / ".queue.json.tmp-Dir000");

  const auto owned = [](std::string_view name) {
    return name == "queue.json" || name == "snap.json";
  };
  EXPECT_EQ(removeStaleTemporaries(dir_, owned), stale.size());
  std::vector<std::string> left = foreign;
  left.insert(left.end(),
              {"queue.json", "target", ".queue.json.tmp-Link00", ".queue.json.tmp-Dir000"});
  EXPECT_THAT(names(), ::testing::UnorderedElementsAreArray(left));
  EXPECT_EQ(readFile(target), "linked");
  EXPECT_EQ(removeStaleTemporaries(dir_ / "missing-folder" / "queue.json"), 0u);
}

TEST_F(FilesTest, ATemporaryWhoseWriteIsUnderWayIsNotStale) {
  put(dir_ / "queue.json", "old");
  writeFileAtomically(dir_ / "queue.json", "new", std::nullopt, [&](const fs::path& temporary) {
    EXPECT_TRUE(isAtomicWriteTemporaryOf(temporary.filename().string(), "queue.json"));
    EXPECT_FALSE(isAtomicWriteTemporaryOf(temporary.filename().string(), "queue"));
    EXPECT_EQ(removeStaleTemporaries(dir_ / "queue.json"), 0u);
  });
  EXPECT_EQ(readFile(dir_ / "queue.json"), "new");
  EXPECT_THAT(names(), UnorderedElementsAre("queue.json"));
}

TEST_F(FilesTest, MovesAsideAndRemovesOnlyFiles) {
  put(dir_ / "snapshot.json", "bad");
  put(dir_ / "snapshot.json.corrupt", "older");
  moveFile(dir_ / "snapshot.json", dir_ / "snapshot.json.corrupt");
  EXPECT_EQ(readFile(dir_ / "snapshot.json.corrupt"), "bad");
  EXPECT_FALSE(fileExists(dir_ / "snapshot.json"));
  EXPECT_THROW(moveFile(dir_ / "snapshot.json", dir_ / "x"), FileError);

  fs::create_directory(dir_ / "folder");
  try {
    removeFile(dir_ / "folder");
    FAIL() << "a directory was removed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
  }
  EXPECT_TRUE(isDirectory(dir_ / "folder"));
  fs::create_symlink(dir_ / "folder", dir_ / "link");
  removeFile(dir_ / "link");
  EXPECT_TRUE(isDirectory(dir_ / "folder"));
  removeFile(dir_ / "snapshot.json.corrupt");
  EXPECT_THROW(removeFile(dir_ / "snapshot.json.corrupt"), FileError);
}

TEST_F(FilesTest, RemovingADirectoryNeverDescends) {
  const fs::path store = dir_ / "store";
  createDirectories(store / "nested" / "deeper");
  put(store / "a.json", "a");
  put(store / ".hidden", "h");
  put(store / "nested" / "keep.json", "k");
  EXPECT_THROW(removeDirectoryAndFiles(store), FileError);
  EXPECT_FALSE(fileExists(store / "a.json"));
  EXPECT_FALSE(fileExists(store / ".hidden"));
  EXPECT_EQ(readFile(store / "nested" / "keep.json"), "k");

  const fs::path flat = dir_ / "flat";
  createDirectories(flat);
  createDirectories(flat);  // existing: no failure
  put(flat / "x", "x");
  removeDirectoryAndFiles(flat);
  EXPECT_FALSE(fileExists(flat));
  EXPECT_THROW(removeDirectoryAndFiles(flat), FileError);
}

TEST_F(FilesTest, ListsEntriesWithSizesAndDates) {
  put(dir_ / "one", "12345");
  put(dir_ / ".dot", "");
  fs::create_directory(dir_ / "sub");
  const Date stamp = Date::fromUnixTime(1700000000.25);
  setModificationDate(dir_ / "one", stamp);
  EXPECT_NEAR(modificationDate(dir_ / "one").secondsSinceReferenceDate,
              stamp.secondsSinceReferenceDate, 1e-6);

  const auto entries = listDirectory(dir_);
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& entry : entries) {
    const std::string name = entry.path.filename().string();
    if (name == "one") {
      EXPECT_EQ(entry.size, 5u);
      ASSERT_TRUE(entry.modificationDate);
      EXPECT_NEAR(entry.modificationDate->secondsSinceReferenceDate,
                  stamp.secondsSinceReferenceDate, 1e-6);
    } else if (name == ".dot") {
      EXPECT_EQ(entry.size, 0u);
    } else {
      EXPECT_EQ(name, "sub");
      EXPECT_FALSE(entry.size);
    }
  }
  EXPECT_THROW(listDirectory(dir_ / "missing"), FileError);
  EXPECT_THROW(setModificationDate(dir_ / "missing", stamp), FileError);
}

}  // namespace
}  // namespace platform
