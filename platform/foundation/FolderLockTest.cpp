#include "platform/foundation/FolderLock.h"

#include "testing/BlockedFlock.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Status = FolderLock::Status;

class FolderLockTest : public ::testing::Test {
 protected:
  const testing::TemporaryDirectory temporary_;
  const fs::path dir_ = temporary_.path();
};

TEST_F(FolderLockTest, TwoLocksOnOneFolderExcludeEachOtherUntilTheFirstGoes) {
  {
    const FolderLock first = FolderLock::lock(dir_);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(FolderLock::tryLock(dir_).status(), Status::busy);
    EXPECT_TRUE(FolderLock::tryLock(dir_ / "..").held()) << "another folder is not locked";
  }
  FolderLock again = FolderLock::tryLock(dir_);
  EXPECT_TRUE(again.held());
  FolderLock moved = std::move(again);
  EXPECT_TRUE(moved.held());
  EXPECT_EQ(FolderLock::tryLock(dir_).status(), Status::busy) << "a moved lock is still held";
}

TEST_F(FolderLockTest, WhatIsNoFolderCannotBeLocked) {
  std::ofstream(dir_ / "file") << "x";
  fs::create_directory_symlink(dir_, dir_ / "link");
  for (const char* name : {"missing", "file", "link"}) {
    EXPECT_EQ(FolderLock::lock(dir_ / name).status(), Status::unavailable) << name;
    EXPECT_EQ(FolderLock::tryLock(dir_ / name).status(), Status::unavailable) << name;
  }
}

// A waiter sleeps between attempts (no thread of the process blocks in flock) and gives up at its
// bound; one that gets the lock of a folder made again meanwhile holds the new folder's, and its
// descriptor is that folder, or it would exclude nobody who locks the folder from now on.
TEST_F(FolderLockTest, AWaitSleepsUntilItsBoundAndEndsHoldingTheFolderAtThePath) {
  const fs::path folder = dir_ / "user";
  fs::create_directory(folder);
  auto first = std::make_unique<FolderLock>(FolderLock::tryLock(folder));
  ASSERT_TRUE(first->held());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FolderLock::lock(folder, 200ms).status(), Status::busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

  std::optional<FolderLock> waiter;
  std::thread waiting([&] { waiter.emplace(FolderLock::lock(folder, 10s)); });
  EXPECT_FALSE(testing::awaitBlockedFlock(300ms)) << "a thread waits in flock";
  fs::remove(folder);
  fs::create_directory(folder);
  first.reset();
  waiting.join();
  ASSERT_TRUE(waiter && waiter->held());
  EXPECT_EQ(FolderLock::tryLock(folder).status(), Status::busy);
  struct stat locked {};
  struct stat named {};
  ASSERT_EQ(::fstat(waiter->descriptor(), &locked), 0);
  ASSERT_EQ(::lstat(folder.c_str(), &named), 0);
  EXPECT_EQ(locked.st_ino, named.st_ino);
}

}  // namespace
}  // namespace platform
