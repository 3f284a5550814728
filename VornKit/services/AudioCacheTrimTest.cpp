#include "VornKit/services/AudioCacheTrim.h"

#include "VornKit/services/AudioCacheFolder.h"
#include "VornKit/services/LocalAudioCache.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using platform::Date;

TrimEntry entry(const char* name, std::int64_t size, std::optional<double> modified) {
  return {name, size, modified ? std::optional<Date>(Date{*modified}) : std::nullopt};
}

TEST(AudioCacheTrimTest, PlanRemovesTheEarliestUntilWithinTheLimit) {
  const struct {
    const char* name;
    std::vector<TrimEntry> entries;
    std::int64_t limit;
    std::vector<std::size_t> removed;
  } cases[] = {
      {"empty", {}, 10, {}},
      {"exactly the limit stays", {entry("a", 6, 1), entry("b", 4, 2)}, 10, {}},
      {"one byte over removes the earliest", {entry("a", 6, 2), entry("b", 5, 1)}, 10, {1}},
      {"removes as many as needed, earliest first",
       {entry("a", 4, 3), entry("b", 4, 1), entry("c", 4, 2), entry("d", 4, 4)},
       5,
       {1, 2, 0}},
      {"no date goes first",
       {entry("a", 4, 1), entry("b", 4, std::nullopt), entry("c", 4, 2)},
       9,
       {1}},
      {"equal dates keep listing order",
       {entry("a", 4, 5), entry("b", 4, 5), entry("c", 4, 5)},
       5,
       {0, 1}},
      {"a big file can free room alone",
       {entry("a", 1, 1), entry("b", 100, 2), entry("c", 1, 3)},
       50,
       {0, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planTrim(c.entries, c.limit), c.removed) << c.name;
  }
}

TEST(AudioCacheTrimTest, TrimsTheFolderOfRegularFilesOnlyAndNeverDescends) {
  testing::AudioCacheFolder folder;
  const auto mib70 = std::uintmax_t{70} << 20;
  const auto oldest = folder.putSparse("oldest.mp3", mib70, Date{100});
  const auto middle = folder.putSparse("middle.mp3", mib70, Date{200});
  const auto newest = folder.putSparse("newest.mp3", mib70, Date{300});
  // Neither counts nor goes: a folder (with a big file inside) and a link to a file.
  fs::create_directories(folder.cache() / "nested");
  folder.putSparse("nested/inside.mp3", mib70, Date{1});
  fs::create_symlink(newest, folder.cache() / "link.mp3");

  trimDirectory(folder.cache(), LocalAudioCache::sizeLimitBytes);

  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_TRUE(fs::exists(middle));
  EXPECT_TRUE(fs::exists(newest));
  EXPECT_TRUE(fs::exists(folder.cache() / "nested" / "inside.mp3"));
  EXPECT_TRUE(fs::is_symlink(folder.cache() / "link.mp3"));
}

TEST(AudioCacheTrimTest, AMissingFolderIsNoFailure) {
  EXPECT_NO_THROW(trimDirectory("/nonexistent/vorn-audio-cache", 0));
}

}  // namespace
}  // namespace vorn
