#include "platform/keychain/SessionFile.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"
#include "testing/FolderOpens.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace platform::keychain {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class SessionFileTest : public ::testing::Test {
 protected:
  platform::testing::TemporaryDirectory temporary;
  fs::path folder = temporary.path() / "data" / "keychain";
  SessionFile file{folder, "sb-project-auth-token"};
};

TEST_F(SessionFileTest, KeepsTheTextOwnerOnlyAndReplacesItWhole) {
  EXPECT_EQ(file.load(), std::nullopt);
  file.save(R"({"first":1})");
  file.save(R"({"second":2})");
  EXPECT_EQ(file.load(), R"({"second":2})");
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(file.path()), 0600u);
  // Nothing but the file itself: no temporary left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  file.remove();
  EXPECT_EQ(file.load(), std::nullopt);
  file.remove();  // nothing there is no failure
}

TEST_F(SessionFileTest, ConditionalWritesActOnWhatIsStoredUnderALockOtherHoldersRespect) {
  const SessionFile other(folder, "sb-project-auth-token");  // another holder of the file
  const auto holds = [](std::optional<std::string> text) {
    return [text](const std::optional<std::string>& stored) { return stored == text; };
  };
  EXPECT_FALSE(file.saveIf("A", holds("old")));
  EXPECT_FALSE(file.removeIf(holds(std::nullopt)));  // nothing stored: nothing to remove
  EXPECT_EQ(file.load(), std::nullopt);
  EXPECT_TRUE(file.saveIf("A", holds(std::nullopt)));
  other.save("B");
  EXPECT_FALSE(file.removeIf(holds("A")));
  EXPECT_FALSE(file.saveIf("C", holds("A")));
  EXPECT_EQ(file.load(), "B");
  EXPECT_TRUE(file.saveIf("C", holds("B")));
  EXPECT_TRUE(file.removeIf(holds("C")));
  EXPECT_EQ(other.load(), std::nullopt);

  // Another process's write holds the folder's lock: a write here waits for it to end, in
  // sleeps (no thread blocks in flock), and a change is had only once it has ended.
  other.save("D");
  auto otherWrite = std::make_optional(FolderLock::tryLock(folder));
  ASSERT_TRUE(otherWrite->held());
  EXPECT_FALSE(file.tryChange(false));
  platform::testing::FolderOpens attempts(folder);
  std::atomic<bool> removed = false;
  std::thread writer([&] { removed = file.removeIf(holds("D")); });
  EXPECT_TRUE(attempts.await(2)) << "the write did not try the lock again";
  EXPECT_FALSE(removed);
  EXPECT_EQ(other.load(), "D");
  otherWrite.reset();
  writer.join();
  EXPECT_TRUE(removed);
  EXPECT_EQ(other.load(), std::nullopt);
}

TEST_F(SessionFileTest, TightensAnExistingFolderOfOurs) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  file.save("{}");
  EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(SessionFileTest, AFileThatIsNotOursIsNoSessionAndStays) {
  file.save("{}");
  const fs::path elsewhere = temporary.path() / "elsewhere.json";
  std::ofstream(elsewhere) << "secret of another file";
  // Each plants what the file's place must not be; false when this user cannot plant it.
  struct Case {
    const char* name;
    std::function<bool()> plant;
  };
  const std::vector<Case> cases = {
      {"a link",
       [&] {
         fs::remove(file.path());
         fs::create_symlink(elsewhere, file.path());
         return true;
       }},
      {"a folder",
       [&] {
         fs::remove(file.path());
         fs::create_directory(file.path());
         return true;
       }},
      {"another owner",
       [&] {
         fs::remove(file.path());
         std::ofstream(file.path()) << "{}";
         return ::chown(file.path().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file.path());
    if (!c.plant()) continue;  // only root can give a file away
    EXPECT_EQ(file.load(), std::nullopt);
    file.remove();
    EXPECT_TRUE(fs::exists(fs::symlink_status(file.path())));
  }
  // Saving replaces a planted link instead of writing through it.
  fs::remove_all(file.path());
  fs::create_symlink(elsewhere, file.path());
  file.save("{}");
  EXPECT_EQ(file.load(), "{}");
  std::ifstream in(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret of another file");
}

TEST_F(SessionFileTest, AFileOthersCanReadIsTightenedBeforeItIsRead) {
  file.save("{}");
  fs::permissions(file.path(), fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(file.load(), "{}");
  EXPECT_EQ(modeOf(file.path()), 0600u);
}

TEST_F(SessionFileTest, AFolderThatIsALinkHoldsNoSession) {
  const fs::path real = temporary.path() / "real";
  SessionFile(real, "sb-project-auth-token").save("{}");
  fs::create_directories(folder.parent_path());
  fs::create_directory_symlink(real, folder);
  EXPECT_EQ(file.load(), std::nullopt);
  EXPECT_THROW(file.save("{}"), FileError);
  EXPECT_TRUE(fs::is_regular_file(real / "sb-project-auth-token.json"));
}

TEST_F(SessionFileTest, TemporariesOfInterruptedSavesGoWhenMadeAndAtRemoval) {
  file.save("{}");
  const auto plant = [&](const std::string& name) {
    std::ofstream(folder / name) << "tokens";
    return folder / name;
  };
  const auto stale = ".sb-project-auth-token.json.tmp-Ab12Cd";
  const auto foreign = {plant(".sb-project-auth-token.json.tmp-Ab12C"),
                        plant(".sb-other-auth-token.json.tmp-Ab12Cd")};
  plant(stale);
  const SessionFile again(folder, "sb-project-auth-token");
  EXPECT_FALSE(fs::exists(folder / stale));
  plant(stale);
  again.remove();
  EXPECT_FALSE(fs::exists(folder / stale));
  EXPECT_FALSE(fs::exists(again.path()));
  for (const auto& path : foreign) EXPECT_TRUE(fs::exists(path)) << path;
}

// A holder stalled inside its change keeps the lock and lands its write late: what was written
// aside meanwhile stays beside the file, read with it, until a change under the lock removes it.
TEST_F(SessionFileTest, TextsWrittenAsideOutlastTheFilesWritersAndAreReadWithIt) {
  file.save("A");
  auto stalled = std::make_optional(FolderLock::tryLock(folder));
  ASSERT_TRUE(stalled->held());
  file.unguardedChange(true).saveAside("B");
  writeFileAtomically(file.path(), "C");  // the stalled holder's rename
  // Not asides of this file: another key's, and a link in the form of one.
  std::ofstream(folder / "sb-other-auth-token.json.aside-1") << "other";
  fs::create_symlink(file.path(), folder / "sb-project-auth-token.json.aside-link");
  const auto contents = file.contents();
  ASSERT_EQ(contents.asides.size(), 1u);
  EXPECT_EQ(contents.asides[0].text, "B");
  EXPECT_EQ(contents.text, "C");
  const auto aside = folder / contents.asides[0].name;
  EXPECT_TRUE(contents.asides[0].name.starts_with("sb-project-auth-token.json.aside-"));
  EXPECT_EQ(modeOf(aside), 0600u);
  // The temporaries of an interrupted aside hold tokens too.
  const auto stale = folder / ("." + contents.asides[0].name + ".tmp-Ab12Cd");
  std::ofstream(stale) << "tokens";
  const SessionFile again(folder, "sb-project-auth-token");
  EXPECT_FALSE(fs::exists(stale));

  stalled.reset();
  const auto change = again.tryChange(false);
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->removeAside(contents.asides[0].name));
  EXPECT_FALSE(change->removeAside("sb-project-auth-token.json.aside-link"));
  EXPECT_TRUE(change->contents().asides.empty());
  EXPECT_TRUE(fs::is_symlink(folder / "sb-project-auth-token.json.aside-link"));
}

TEST(SessionFileKeyTest, RefusesKeysThatAreNoPlainFileName) {
  for (const char* key : {"", ".hidden", "a/b", "../up"}) {
    EXPECT_THROW(SessionFile("/tmp", key), std::invalid_argument) << key;
  }
}

}  // namespace
}  // namespace platform::keychain
