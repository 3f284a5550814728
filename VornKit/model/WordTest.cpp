#include "VornKit/model/Word.h"

#include "VornKit/model/JsonObjectText.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace vorn {
namespace {

using platform::json::DateForm;
using platform::json::DecodingError;
using testing::JsonObjectText;

// A fully enriched row in the backend's form, keys in field order, ids upper case and times
// at millisecond precision: it encodes back to exactly this text.
const JsonObjectText fullRow{
    {"id", R"("0F6E8C2A-7B1D-4E5F-9A3B-2C4D6E8F0A1B")"},
    {"user_id", R"("5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D")"},
    {"text", R"("postpone")"},
    {"raw_text", R"("Postpone")"},
    {"original_sentence", R"("We had to postpone the meeting.")"},
    {"source_url", R"("https://example.org/a?b=1")"},
    {"source_app", R"("Browser")"},
    {"gist", R"("推迟，延期")"},
    {"ipa_uk", R"("/pəˈspəʊn/")"},
    {"ipa_us", R"("/poʊstˈpoʊn/")"},
    {"audio_url", R"("words/postpone.mp3")"},
    {"meanings", R"([{"pos":"verb","zh":"推迟","en":"to arrange for something to happen later"}])"},
    {"collocations", R"([{"en":"postpone a meeting","zh":"推迟会议"}])"},
    {"example_sentences",
     R"([{"en":"They postponed the trip.","zh":"他们推迟了旅行。","audio_url":"ex/1.mp3"},{"en":"Don't postpone it.","zh":"别拖延。"}])"},
    {"morphemes",
     R"([{"text":"post","type":"prefix","gloss":"after","root_key":"post"},{"text":"pon","type":"root","gloss":"put"}])"},
    {"ai_provider", R"("gpt-x")"},
    {"ai_generated_at", R"("2024-03-05T07:08:09.123Z")"},
    {"status", R"("ready")"},
    {"created_at", R"("2024-03-01T00:00:00.000Z")"},
    {"updated_at", R"("2024-03-05T07:08:10.500Z")"},
};

Word decodeRow(const JsonObjectText& row, DateForm form = DateForm::iso8601) {
  return platform::json::decode<Word>(row.text(), form);
}

TEST(Word, EncodesAFullRowBackToTheSameKeysInFieldOrder) {
  const Word word = decodeRow(fullRow);
  EXPECT_EQ(platform::json::encode(word, DateForm::iso8601), fullRow.text());
  ASSERT_EQ(word.morphemes.size(), 2u);
  EXPECT_EQ(word.morphemes[1].type, MorphemeType::root);
  EXPECT_FALSE(word.morphemes[1].rootKey.has_value());
  EXPECT_FALSE(word.exampleSentences[1].audioUrl.has_value());
}

TEST(Word, RoundTripsThroughBothDateForms) {
  const Word word = decodeRow(fullRow);
  for (DateForm form : {DateForm::iso8601, DateForm::secondsSince2001}) {
    const std::string text = platform::json::encode(word, form);
    EXPECT_EQ(platform::json::decode<Word>(text, form), word) << text;
  }
  // The local files' form keeps sub-millisecond fractions exactly.
  Word precise = word;
  precise.updatedAt = platform::Date{731000000.123456789};
  const auto text = platform::json::encode(precise, DateForm::secondsSince2001);
  EXPECT_EQ(platform::json::decode<Word>(text, DateForm::secondsSince2001), precise);
}

TEST(Word, MissingOrNullOptionalsAndDefaultedListsReadAsAbsentOrEmpty) {
  JsonObjectText bare = fullRow, nulled = fullRow;
  for (const char* key :
       {"original_sentence", "source_url", "source_app", "gist", "ipa_uk", "ipa_us", "audio_url",
        "collocations", "morphemes", "ai_provider", "ai_generated_at"}) {
    bare = bare.without(key);
    nulled = nulled.with(key, "null");
  }
  const Word fromMissing = decodeRow(bare);
  const Word fromNull = decodeRow(nulled.with("unknown_key", R"({"nested":[1,2]})"));
  EXPECT_EQ(fromMissing, fromNull);
  EXPECT_TRUE(fromMissing.collocations.empty());
  EXPECT_TRUE(fromMissing.morphemes.empty());
  EXPECT_FALSE(fromMissing.gist.has_value());
  EXPECT_FALSE(fromMissing.aiGeneratedAt.has_value());

  // Absent optionals are left out; the four lists are always written.
  const std::string encoded = platform::json::encode(fromNull, DateForm::iso8601);
  EXPECT_EQ(encoded.find("\"gist\""), std::string::npos);
  EXPECT_EQ(encoded.find("\"ai_generated_at\""), std::string::npos);
  EXPECT_EQ(encoded.find("null"), std::string::npos);
  EXPECT_NE(encoded.find(R"("collocations":[])"), std::string::npos);
  EXPECT_NE(encoded.find(R"("morphemes":[])"), std::string::npos);
}

struct DecodingCase {
  const char* what;
  JsonObjectText row;
  const char* failingPath;
  DecodingError::Kind kind;
};

TEST(Word, DecodingFailsOnTheFirstBrokenKeyAndNamesIt) {
  using Kind = DecodingError::Kind;
  const DecodingCase cases[] = {
      {"missing meanings", fullRow.without("meanings"), "meanings", Kind::keyNotFound},
      {"null example_sentences", fullRow.with("example_sentences", "null"), "example_sentences",
       Kind::valueNotFound},
      {"missing id", fullRow.without("id"), "id", Kind::keyNotFound},
      {"id not a uuid", fullRow.with("id", R"("not-a-uuid")"), "id", Kind::dataCorrupted},
      {"text a number", fullRow.with("text", "1"), "text", Kind::typeMismatch},
      {"optional of wrong type", fullRow.with("ipa_uk", "5"), "ipa_uk", Kind::typeMismatch},
      {"defaulted list of wrong type", fullRow.with("collocations", R"({"en":"x"})"),
       "collocations", Kind::typeMismatch},
      {"status in other capitals", fullRow.with("status", R"("Ready")"), "status",
       Kind::dataCorrupted},
      {"status with a trailing space", fullRow.with("status", R"("ready ")"), "status",
       Kind::dataCorrupted},
      {"status as the case name", fullRow.with("status", R"("pendingAI")"), "status",
       Kind::dataCorrupted},
      {"unknown morpheme type",
       fullRow.with("morphemes", R"([{"text":"x","type":"Root","gloss":"g"}])"),
       "morphemes[0].type", Kind::dataCorrupted},
      {"meaning without en", fullRow.with("meanings", R"([{"pos":"n","zh":"z"}])"),
       "meanings[0].en", Kind::keyNotFound},
      {"example audio of wrong type",
       fullRow.with("example_sentences", R"([{"en":"a","zh":"b","audio_url":false}])"),
       "example_sentences[0].audio_url", Kind::typeMismatch},
      {"bad date text", fullRow.with("created_at", R"("yesterday")"), "created_at",
       Kind::dataCorrupted},
      {"two faults: the earlier key is reported",
       fullRow.without("user_id").with("status", R"("x")"), "user_id", Kind::keyNotFound},
  };
  for (const auto& c : cases) {
    try {
      decodeRow(c.row);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.path(), c.failingPath) << c.what << ": " << e.what();
      EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
    }
  }
}

TEST(Word, HostileInputFailsCleanly) {
  std::string deep = "[";
  for (int i = 0; i < 5000; ++i) deep += "[";
  const std::string inputs[] = {
      fullRow.with("text", "\"\xC3\x28\"").text(),  // invalid UTF-8
      fullRow.with("meanings", deep).text(),        // deep and unterminated
      fullRow.with("created_at", "1e400").text(),   // out of double range, seconds form
      fullRow.text().substr(0, 100),                // truncated
      "[]",
      "",
  };
  for (const auto& input : inputs) {
    EXPECT_THROW(platform::json::decode<Word>(input, DateForm::secondsSince2001), DecodingError)
        << input.substr(0, 40);
  }
}

TEST(Word, AudioPathsListTheWordsThenTheExamplesAudioInOrder) {
  Word word = decodeRow(fullRow);
  word.audioUrl.reset();
  word.exampleSentences = {
      {"a", "b", "same.mp3"}, {"c", "d", std::nullopt}, {"e", "f", "same.mp3"}};
  EXPECT_EQ(word.audioPaths(), (std::vector<std::string>{"same.mp3", "same.mp3"}));
  word.audioUrl = "";
  EXPECT_EQ(word.audioPaths(), (std::vector<std::string>{"", "same.mp3", "same.mp3"}));
  word.exampleSentences.clear();
  word.audioUrl.reset();
  EXPECT_TRUE(word.audioPaths().empty());
}

TEST(Word, EqualityIsByValueWithCanonicallyEquivalentTexts) {
  const Word a = decodeRow(fullRow);
  Word b = decodeRow(fullRow);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<Word>{}(a), std::hash<Word>{}(b));

  // "café" precomposed against "cafe" + combining acute, in a text and inside a part.
  Word nfc = a, nfd = a;
  nfc.text = "caf\u00e9";
  nfd.text = "cafe\u0301";
  nfc.meanings[0].zh = "caf\u00e9";
  nfd.meanings[0].zh = "cafe\u0301";
  EXPECT_EQ(nfc, nfd);
  EXPECT_EQ(std::hash<Word>{}(nfc), std::hash<Word>{}(nfd));

  b.updatedAt = b.updatedAt + 1;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id, b.id);

  Word c = a;
  c.gist.reset();
  EXPECT_NE(a, c);
  Word d = a;
  d.morphemes[1].rootKey = "";
  EXPECT_NE(a, d);  // absent is not the empty text

  const std::unordered_set<Word> set{a, nfc, nfd};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace vorn
