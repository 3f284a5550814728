#include "platform/foundation/Directories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/AppGroup.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DirectoriesTest, FollowsXdgConventions) {
  ScopedEnv home("HOME", "/home/learner");
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", "");
    EXPECT_EQ(dataDirectory(), fs::path("/home/learner/.local/share"));
    EXPECT_EQ(applicationSupportDirectory(), dataDirectory());
    EXPECT_EQ(cachesDirectory(), fs::path("/home/learner/.cache"));
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "/srv/data");
    ScopedEnv cache("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
    EXPECT_EQ(applicationSupportDirectory(), fs::path("/srv/data"));
    EXPECT_EQ(cachesDirectory(), fs::path("/home/learner/.cache"));
  }
}

TEST(AppGroupTest, ContainerExistsOnlyWhenItsFolderDoes) {
  std::string pattern = (fs::temp_directory_path() / "vorn-groups-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "group.app.vorn");
  {
    ScopedEnv data("XDG_DATA_HOME", root.c_str());
    fs::create_directories(root / "group-containers" / "group.default");
    EXPECT_EQ(containerForAppGroup("group.default"), root / "group-containers" / "group.default");
    EXPECT_FALSE(containerForAppGroup("group.app.vorn"));
  }
  {
    ScopedAppGroupRoot scoped(root);
    EXPECT_EQ(containerForAppGroup("group.app.vorn"), root / "group.app.vorn");
    EXPECT_FALSE(containerForAppGroup("group.other"));
    for (const char* bad : {"", ".", "..", "../group.app.vorn", "a/b", ".hidden"}) {
      EXPECT_FALSE(containerForAppGroup(bad)) << bad;
    }
  }
  EXPECT_NE(appGroupRoot(), root);
  fs::remove_all(root);
}

}  // namespace
}  // namespace platform
