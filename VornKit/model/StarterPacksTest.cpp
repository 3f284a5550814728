#include "VornKit/model/StarterPacks.h"

#include "VornKit/model/JsonObjectText.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorn {
namespace {

using testing::JsonObjectText;

const JsonObjectText starterWord{
    {"text", R"("schedule")"},
    {"raw_text", R"("schedule")"},
    {"original_sentence", R"("Let's schedule a call for Monday.")"},
    {"gist", R"("安排；日程表")"},
    {"ipa_uk", R"("/ˈʃedjuːl/")"},
    {"ipa_us", R"("/ˈskedʒuːl/")"},
    {"meanings",
     R"([{"pos":"verb","zh":"安排，预定","en":"to arrange for something to happen at a time"}])"},
    {"collocations", R"([{"en":"on schedule","zh":"按时"}])"},
    {"example_sentences",
     R"([{"en":"The meeting is scheduled for 3 pm.","zh":"会议定在下午三点。"}])"},
    {"morphemes", R"([{"text":"sched","type":"root","gloss":"sheet, list","root_key":"sched"}])"},
};

std::string pack(const std::string& theme, const std::string& wordsJson) {
  return R"({"theme":")" + theme + R"(","subtitle":"副标题","words":)" + wordsJson + "}";
}

class StarterPacksFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("starter-packs-" + platform::Uuid::random().lowercaseString());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<StarterPack> loadText(const std::string& content) {
    const auto file = dir_ / "starter-packs.json";
    platform::writeFileAtomically(file, content);
    return StarterPacks::load(file);
  }

  std::filesystem::path dir_;
};

TEST_F(StarterPacksFile, ReadsEveryPackAndWordInFileOrder) {
  const std::string good = "[" + starterWord.text() + "]";
  const std::string emptyLists =
      "[" + starterWord.with("collocations", "[]").with("morphemes", "[]").text() + "]";
  const auto packs =
      loadText("[" + pack("职场", good) + "," + pack("职场", emptyLists) + "," +
               pack("旅行", "[]") + R"(,{"words":[],"theme":"t","subtitle":"s","extra":1}])");
  ASSERT_EQ(packs.size(), 4u);
  EXPECT_EQ(packs[0].id(), "职场");
  EXPECT_EQ(packs[1].theme, "职场");  // duplicate themes are both kept
  EXPECT_EQ(packs[0].subtitle, "副标题");
  ASSERT_EQ(packs[0].words.size(), 1u);
  const StarterWord& word = packs[0].words[0];
  EXPECT_EQ(word.ipaUs, "/ˈskedʒuːl/");
  EXPECT_EQ(word.morphemes[0].rootKey, "sched");
  EXPECT_FALSE(word.exampleSentences[0].audioUrl.has_value());
  EXPECT_TRUE(packs[1].words[0].collocations.empty());
  EXPECT_TRUE(packs[1].words[0].morphemes.empty());
  EXPECT_NE(packs[0], packs[1]);
  EXPECT_EQ(packs[0], loadText("[" + pack("职场", good) + "]")[0]);
}

TEST_F(StarterPacksFile, AnyFaultGivesAnEmptyListWithNoPartialResult) {
  const std::string first = pack("日常动词", "[" + starterWord.text() + "]");
  const std::string broken[] = {
      "[]",
      "{}",
      pack("a", "[]"),
      "[" + first + "," + pack("b", "[" + starterWord.without("gist").text() + "]") + "]",
      "[" + first + "," + pack("b", "[" + starterWord.with("collocations", "null").text() + "]") +
          "]",
      "[" + first + "," + pack("b", "[" + starterWord.without("morphemes").text() + "]") + "]",
      "[" + first + "," + pack("b", "[" + starterWord.with("ipa_uk", "null").text() + "]") + "]",
      "[" + first + R"(,{"theme":"b","words":[]}])",
      "[" + first + ",",
      "[" + first + "," + pack("b\xC3\x28", "[]") + "]",
      "",
  };
  for (const auto& content : broken) {
    EXPECT_TRUE(loadText(content).empty()) << content.substr(0, 80);
  }
  EXPECT_TRUE(StarterPacks::load(dir_ / "missing.json").empty());
  EXPECT_TRUE(StarterPacks::load(dir_).empty());  // a directory, not a file
}

TEST(StarterPacks, TheShippedResourceLoadsWholeWithEveryPackNonEmpty) {
  const std::filesystem::path shipped =
      std::filesystem::path(VORN_SOURCE_DIR) / "resources" / "starter-packs.json";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
  const auto packs = StarterPacks::load(shipped);
  ASSERT_FALSE(packs.empty()) << "the shipped starter packs do not decode";
  for (const auto& p : packs) {
    EXPECT_FALSE(p.words.empty()) << p.theme;
    for (const auto& word : p.words) {
      EXPECT_FALSE(word.text.empty()) << p.theme;
      EXPECT_FALSE(word.meanings.empty()) << word.text;
      EXPECT_FALSE(word.exampleSentences.empty()) << word.text;
    }
  }

  // The kit finds the same file on its own, reads it once and hands out one list.
  ASSERT_TRUE(StarterPacks::resourceLocation().has_value());
  const auto& all = StarterPacks::all();
  EXPECT_EQ(&all, &StarterPacks::all());
  EXPECT_EQ(all, packs);
}

}  // namespace
}  // namespace vorn
