#include "platform/foundation/FolderLock.h"

#include "testing/BlockedFlock.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;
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

// A waiter that gets the lock of a folder removed and made again meanwhile must end up holding
// the new folder's lock, or it would exclude nobody who locks the folder from now on.
TEST_F(FolderLockTest, AWaiterOnAFolderMadeAgainHoldsTheNewFolder) {
  const fs::path folder = dir_ / "user";
  fs::create_directory(folder);
  auto first = std::make_unique<FolderLock>(FolderLock::lock(folder));
  std::optional<FolderLock> waiter;
  std::thread waiting([&] { waiter.emplace(FolderLock::lock(folder)); });
  ASSERT_TRUE(testing::awaitBlockedFlock());
  fs::remove(folder);
  fs::create_directory(folder);
  first.reset();
  waiting.join();
  ASSERT_TRUE(waiter && waiter->held());
  EXPECT_EQ(FolderLock::tryLock(folder).status(), Status::busy);
}

}  // namespace
}  // namespace platform
