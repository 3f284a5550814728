#include "VornKit/services/AudioCacheFileName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

TEST(AudioCacheFileNameTest, AStoragePathAndItsSignedURLNameTheSameDecodedFile) {
  const struct {
    const char* reference;
    const char* name;
  } cases[] = {
      {"user-1/word.mp3", "word.mp3"},
      {"word.mp3", "word.mp3"},
      {"https://x.test/storage/v1/object/sign/audio/user-1/word.mp3?token=abc.def#t=1", "word.mp3"},
      {"user-1/word one.mp3", "word one.mp3"},
      {"https://x.test/storage/v1/object/sign/audio/user-1/word%20one.mp3?token=t", "word one.mp3"},
      {"http://127.0.0.1:8080/a/%E4%BD%A0.mp3", "\xE4\xBD\xA0.mp3"},
      {"a/100%zz.mp3", "100%zz.mp3"},  // not an escape: kept as it stands
      {"a/x..mp3", "x..mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(audioCacheFileName(c.reference), std::optional<std::string>(c.name)) << c.reference;
  }
  EXPECT_EQ(audioCacheFileName("a/" + std::string(255, 'n')), std::string(255, 'n'));
}

TEST(AudioCacheFileNameTest, ReferencesThatCouldNameAnythingButAPlainFileNameNone) {
  const std::string tooLong = "a/" + std::string(256, 'n');
  for (const std::string& reference : std::vector<std::string>{
           "",
           "http://[",
           "https://[::1/a.mp3",  // not URLs
           "http://host",
           "http://host/",
           "user-1/",
           "user-1/?x=a.mp3",  // no last component
           ".",
           "..",
           "a/..",
           "%2E%2E",
           "a/%2e",
           "https://h/a/%2E%2E?token=t",
           "a%2Fb.mp3",
           "a%2fb.mp3",
           "a%5Cb.mp3",
           "a\\b.mp3",
           "a%00b.mp3",
           ".hidden",
           "a/.tmp-1234",
           "a/%2Ehidden",
           tooLong,
       }) {
    EXPECT_FALSE(audioCacheFileName(reference).has_value()) << reference;
  }
}

}  // namespace
}  // namespace vorn
