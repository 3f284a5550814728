#include "VornKit/model/WordAIUpdate.h"
#include "VornKit/model/WordInsert.h"
#include "VornKit/model/WordStatusUpdate.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;

TEST(WordInsert, LowerCasesThenTrimsTheTextAndKeepsTheRawArgument) {
  struct Case {
    std::string argument;
    std::string text;
  };
  const Case cases[] = {
      {"  Hello World\n", "hello world"},
      {"\u00a0Café\u00a0", "café"},      // non-breaking spaces trimmed too
      {"take\noff", "take\noff"},        // inner line break kept
      {" \t\r\n\u2028 ", ""},            // white space only
      {"\u0130", "i\u0307"},             // full mapping, not the Turkish locale
      {"\u2003Straße\u3000", "straße"},  // em space and ideographic space
  };
  for (const auto& c : cases) {
    const WordInsert insert(c.argument);
    EXPECT_EQ(insert.text, c.text) << c.argument;
    EXPECT_EQ(insert.rawText, c.argument);
  }
  const WordInsert given("Word", "", "A Word here.", "https://x", "App");
  EXPECT_EQ(given.rawText, "");
  EXPECT_EQ(given.originalSentence, "A Word here.");
}

TEST(WordInsert, EncodesOnlyPresentSourcesAndDecodesWithoutNormalising) {
  EXPECT_EQ(platform::json::encode(WordInsert("Hello "), DateForm::iso8601),
            R"({"text":"hello","raw_text":"Hello "})");
  const WordInsert full("x", "X", "s", "u", "a");
  EXPECT_EQ(
      platform::json::encode(full, DateForm::iso8601),
      R"({"text":"x","raw_text":"X","original_sentence":"s","source_url":"u","source_app":"a"})");
  const auto decoded = platform::json::decode<WordInsert>(
      R"({"text":" MiXed ","raw_text":"r","source_app":null})", DateForm::iso8601);
  EXPECT_EQ(decoded.text, " MiXed ");
  EXPECT_FALSE(decoded.sourceApp.has_value());
  EXPECT_THROW(platform::json::decode<WordInsert>(R"({"text":"t"})", DateForm::iso8601),
               DecodingError);
}

TEST(WordAIUpdate, WritesEveryListAndLeavesAbsentIpaOut) {
  WordAIUpdate update{
      .gist = std::nullopt,
      .ipaUk = std::nullopt,
      .ipaUs = "/x/",
      .meanings = {{"noun", "书", "a book"}},
      .collocations = {},
      .exampleSentences = {{"A book.", "一本书。", std::nullopt}},
      .morphemes = {},
      .aiProvider = "model",
      .aiGeneratedAt = platform::Date{0.5},
      .status = WordStatus::ready,
  };
  const std::string text = platform::json::encode(update, DateForm::secondsSince2001);
  EXPECT_EQ(
      text,
      R"({"ipa_us":"/x/","meanings":[{"pos":"noun","zh":"书","en":"a book"}],"collocations":[],)"
      R"("example_sentences":[{"en":"A book.","zh":"一本书。"}],"morphemes":[],"ai_provider":"model",)"
      R"("ai_generated_at":0.5,"status":"ready"})");
  const auto back = platform::json::decode<WordAIUpdate>(text, DateForm::secondsSince2001);
  EXPECT_EQ(back.meanings, update.meanings);
  EXPECT_EQ(back.aiGeneratedAt, update.aiGeneratedAt);
}

TEST(WordAIUpdate, RequiresEveryListUnlikeAWord) {
  const std::string withoutCollocations =
      R"({"meanings":[],"example_sentences":[],"morphemes":[],"ai_provider":"m","ai_generated_at":0,"status":"ready"})";
  try {
    platform::json::decode<WordAIUpdate>(withoutCollocations, DateForm::secondsSince2001);
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.path(), "collocations");
  }
}

TEST(WordStatusUpdate, EncodesTheSingleStatusKey) {
  EXPECT_EQ(platform::json::encode(WordStatusUpdate{WordStatus::aiFailed}, DateForm::iso8601),
            R"({"status":"ai_failed"})");
  EXPECT_EQ(
      platform::json::decode<WordStatusUpdate>(R"({"status":"pending_ai"})", DateForm::iso8601)
          .status,
      WordStatus::pendingAI);
  EXPECT_THROW(platform::json::decode<WordStatusUpdate>(R"({"status":"done"})", DateForm::iso8601),
               DecodingError);
}

}  // namespace
}  // namespace vorn
