#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace sample {

// Small records shaped like the kit's: a string enum, an integer enum, nested lists, optionals,
// named defaults and both kinds of identifiers and dates.
enum class Kind { prefix, root };
std::string_view rawValue(Kind kind) { return kind == Kind::prefix ? "prefix" : "root"; }
std::optional<Kind> fromRawValue(std::type_identity<Kind>, std::string_view raw) {
  if (raw == "prefix") return Kind::prefix;
  if (raw == "root") return Kind::root;
  return std::nullopt;
}

enum class Phase { fresh = 0, learning = 1 };
std::int64_t rawValue(Phase phase) { return static_cast<std::int64_t>(phase); }
std::optional<Phase> fromRawValue(std::type_identity<Phase>, std::int64_t raw) {
  if (raw == 0 || raw == 1) return static_cast<Phase>(raw);
  return std::nullopt;
}

struct Sense {
  std::string pos;
  Kind kind = Kind::prefix;
  std::optional<std::string> note;
  friend bool operator==(const Sense&, const Sense&) = default;

  static Sense fromJSON(const platform::json::Object& o) {
    return {o.required<std::string>("pos"), o.required<Kind>("kind"),
            o.optional<std::string>("note")};
  }
  void toJSON(platform::json::Writer& w) const {
    w.field("pos", pos);
    w.field("kind", kind);
    w.field("note", note);
  }
};

struct Entry {
  platform::Uuid id;
  std::string text;
  std::optional<std::string> gist;
  std::vector<Sense> senses;
  std::vector<Sense> extras;   // missing or null reads as empty
  Phase phase = Phase::fresh;  // missing or null reads as fresh
  std::int64_t count = 0;
  double ease = 0;
  bool done = false;
  std::optional<platform::Date> seenAt;
  platform::Date createdAt;
  friend bool operator==(const Entry&, const Entry&) = default;

  static Entry fromJSON(const platform::json::Object& o) {
    return {o.required<platform::Uuid>("id"),
            o.required<std::string>("text"),
            o.optional<std::string>("gist"),
            o.required<std::vector<Sense>>("senses"),
            o.listOrEmpty<Sense>("extras"),
            o.valueOr("phase", Phase::fresh),
            o.required<std::int64_t>("count"),
            o.required<double>("ease"),
            o.required<bool>("done"),
            o.optional<platform::Date>("seen_at"),
            o.required<platform::Date>("created_at")};
  }
  void toJSON(platform::json::Writer& w) const {
    w.field("id", id);
    w.field("text", text);
    w.field("gist", gist);
    w.field("senses", senses);
    w.field("extras", extras);
    w.field("phase", phase);
    w.field("count", count);
    w.field("ease", ease);
    w.field("done", done);
    w.field("seen_at", seenAt);
    w.field("created_at", createdAt);
  }
};

}  // namespace sample

namespace {

using namespace platform::json;
using Kind = DecodingError::Kind;
using platform::Date;
using platform::Uuid;

constexpr auto iso = DateForm::iso8601;
constexpr auto seconds = DateForm::secondsSince2001;

const Uuid sampleId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

sample::Entry sampleEntry() {
  return {sampleId,
          "run",
          std::nullopt,
          {{"verb", sample::Kind::root, "跑"}, {"noun", sample::Kind::prefix, std::nullopt}},
          {},
          sample::Phase::learning,
          42,
          2.5,
          true,
          Date{731000000.125},
          Date{730000000.5}};
}

// A minimal valid entry in the ISO form, with `patch` spliced in before the closing brace
// (a later duplicate key does not replace the first, so patches that change a key remove it).
std::string entryJson(const std::string& fields) { return "{" + fields + "}"; }
const std::string baseFields =
    R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","text":"run","senses":[{"pos":"verb","kind":"root"}],)"
    R"("count":1,"ease":2.5,"done":false,"created_at":"2024-03-05T07:08:09.123Z")";

std::string withField(const std::string& key, const std::string& value) {
  // Drop the key from the base (if it is there), then add the given value.
  std::string fields = baseFields;
  const std::string needle = "\"" + key + "\":";
  if (auto start = fields.find(needle); start != std::string::npos) {
    std::size_t end = start + needle.size();
    int depth = 0;
    bool inString = false;
    for (; end < fields.size(); ++end) {
      const char c = fields[end];
      if (inString) {
        if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    fields.erase(start, end - start + (end < fields.size() ? 1 : 0));
    if (!fields.empty() && fields.back() == ',') fields.pop_back();
  }
  if (value.empty()) return entryJson(fields);
  return entryJson(fields + ",\"" + key + "\":" + value);
}

DecodingError decodeFailure(const std::string& json, DateForm form = iso) {
  try {
    (void)decode<sample::Entry>(json, form);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded without error: " << json;
  return DecodingError(Kind::dataCorrupted, "", "none");
}

TEST(Json, RecordRoundTripsInBothDateForms) {
  for (DateForm form : {iso, seconds}) {
    const sample::Entry entry = sampleEntry();
    EXPECT_EQ(decode<sample::Entry>(encode(entry, form), form), entry);
  }
}

TEST(Json, EncodesCompactlyInFieldOrderLeavingAbsentOptionalsOut) {
  EXPECT_EQ(encode(sampleEntry(), seconds),
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"run",)"
            R"("senses":[{"pos":"verb","kind":"root","note":"跑"},{"pos":"noun","kind":"prefix"}],)"
            R"("extras":[],"phase":1,"count":42,"ease":2.5,"done":true,"seen_at":731000000.125,)"
            R"("created_at":730000000.5})");
  EXPECT_EQ(encode(Date{0.5}, iso), R"("2001-01-01T00:00:00.500Z")");
}

TEST(Json, FieldOrNullWritesNullForAbsentValue) {
  Writer w(iso);
  w.beginObject();
  w.fieldOrNull("input", std::optional<std::string>{});
  w.fieldOrNull("ms", std::optional<std::int64_t>{7});
  w.field("skipped", std::optional<std::int64_t>{});
  w.endObject();
  EXPECT_EQ(w.text(), R"({"input":null,"ms":7})");
}

TEST(Json, DecodesBaseEntryIgnoringUnknownKeysAndApplyingDefaults) {
  const auto entry =
      decode<sample::Entry>(withField("unknown", R"({"deep":[1,2,{"x":null}]})"), iso);
  EXPECT_EQ(entry.id, sampleId);  // read from lower-case text
  EXPECT_FALSE(entry.gist);
  EXPECT_TRUE(entry.extras.empty());
  EXPECT_EQ(entry.phase, sample::Phase::fresh);
  EXPECT_FALSE(entry.seenAt);
  EXPECT_EQ(entry.createdAt, *platform::parseIso8601("2024-03-05T07:08:09.123Z"));
  // Null reads like missing for optionals and named defaults.
  const auto nulls = decode<sample::Entry>(
      entryJson(baseFields + R"(,"gist":null,"extras":null,"phase":null,"seen_at":null)"), iso);
  EXPECT_EQ(nulls, entry);
}

struct FailureCase {
  std::string key;
  std::string value;  // empty: the key is removed
  Kind kind;
  std::string message;  // the whole description
  DateForm form = iso;
};

class JsonFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(JsonFailure, NamesTheKeyPathAndKind) {
  const FailureCase& c = GetParam();
  const DecodingError error = decodeFailure(withField(c.key, c.value), c.form);
  EXPECT_EQ(error.kind(), c.kind);
  EXPECT_EQ(error.description(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFailure,
    testing::Values(
        // Required keys: missing, null, each kind of wrong JSON type.
        FailureCase{"text", "", Kind::keyNotFound, "text: key not found"},
        FailureCase{"text", "null", Kind::valueNotFound, "text: value is null"},
        FailureCase{"text", "1", Kind::typeMismatch, "text: expected a string, found an integer"},
        FailureCase{"text", "[]", Kind::typeMismatch, "text: expected a string, found an array"},
        FailureCase{"done", "\"true\"", Kind::typeMismatch,
                    "done: expected a boolean, found a string"},
        FailureCase{"done", "0", Kind::typeMismatch, "done: expected a boolean, found an integer"},
        FailureCase{"count", "\"1\"", Kind::typeMismatch,
                    "count: expected an integer, found a string"},
        FailureCase{"count", "true", Kind::typeMismatch,
                    "count: expected an integer, found a boolean"},
        FailureCase{"count", "1.5", Kind::typeMismatch,
                    "count: expected an integer, found a fraction"},
        FailureCase{"ease", "{}", Kind::typeMismatch, "ease: expected a number, found an object"},
        FailureCase{"senses", "{}", Kind::typeMismatch,
                    "senses: expected an array, found an object"},
        FailureCase{"senses", "[\"verb\"]", Kind::typeMismatch,
                    "senses[0]: expected an object, found a string"},
        FailureCase{"senses", "[{\"pos\":\"a\",\"kind\":\"root\"},{\"kind\":\"root\"}]",
                    Kind::keyNotFound, "senses[1].pos: key not found"},
        FailureCase{"senses", "[{\"pos\":\"a\",\"kind\":\"root\",\"note\":5}]", Kind::typeMismatch,
                    "senses[0].note: expected a string, found an integer"},
        FailureCase{"senses", "[null]", Kind::valueNotFound,
                    "senses[0]: expected an object, found null"},
        // Optionals and defaults: present with the wrong type still fails.
        FailureCase{"gist", "false", Kind::typeMismatch,
                    "gist: expected a string, found a boolean"},
        FailureCase{"extras", "\"\"", Kind::typeMismatch,
                    "extras: expected an array, found a string"},
        FailureCase{"phase", "\"1\"", Kind::typeMismatch,
                    "phase: expected an integer, found a string"},
        // Raw values match exactly.
        FailureCase{"senses", "[{\"pos\":\"a\",\"kind\":\"Root\"}]", Kind::dataCorrupted,
                    "senses[0].kind: unknown raw value \"Root\""},
        FailureCase{"phase", "4", Kind::dataCorrupted, "phase: unknown raw value 4"},
        // Identifiers and dates.
        FailureCase{"id", "\"e621e1f8c36c495a93fc0c247a3e6e5f\"", Kind::dataCorrupted,
                    "id: expected a UUID, found \"e621e1f8c36c495a93fc0c247a3e6e5f\""},
        FailureCase{"id", "7", Kind::typeMismatch, "id: expected a string, found an integer"},
        FailureCase{"created_at", "\"2024-03-05\"", Kind::dataCorrupted,
                    "created_at: expected an ISO 8601 date, found \"2024-03-05\""},
        FailureCase{"created_at", "730000000", Kind::typeMismatch,
                    "created_at: expected a string, found an integer"},
        FailureCase{"created_at", "\"2024-03-05T07:08:09Z\"", Kind::typeMismatch,
                    "created_at: expected a number, found a string", seconds},
        // Integers beyond 64 bits.
        FailureCase{"count", "9223372036854775808", Kind::typeMismatch,
                    "count: number 9223372036854775808 does not fit a 64-bit integer"},
        FailureCase{"count", "1e19", Kind::typeMismatch,
                    "count: number does not fit a 64-bit integer"}));

TEST(Json, IntegersAcceptTheFull64BitRangeAndIntegralDoubles) {
  EXPECT_EQ(decode<std::int64_t>("9223372036854775807", iso),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(decode<std::int64_t>("-9223372036854775808", iso),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(decode<std::int64_t>("3.0", iso), 3);
  EXPECT_EQ(decode<std::int64_t>("1e3", iso), 1000);
  EXPECT_EQ(decode<int>("2147483647", iso), 2147483647);
  EXPECT_THROW((void)decode<int>("2147483648", iso), DecodingError);
  EXPECT_THROW((void)decode<std::uint32_t>("-1", iso), DecodingError);
  EXPECT_EQ(encode(std::numeric_limits<std::int64_t>::min(), iso), "-9223372036854775808");
  // An integral double is still an integer, and doubles read integers.
  EXPECT_EQ(decode<double>("9007199254740993", iso), 9007199254740992.0);
}

TEST(Json, DoublesAreWrittenShortestAndRoundTripExactly) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {2.5, "2.5"},
      {100.0, "100"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {731000000.125, "731000000.125"},
      {0x1p62, "4611686018427387904"},
      {0x1p70, "1.1805916207174113e+21"},
      {-0x1p64, "-1.8446744073709552e+19"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(encode(value, iso), text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decode<double>(text, iso)),
              std::bit_cast<std::uint64_t>(value));
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decode<double>(encode(value, iso), iso)),
              std::bit_cast<std::uint64_t>(value));
  }
}

TEST(Json, NegativeZeroIsWrittenAsZeroSoItsTextReadsBackAsWritten) {
  // "-0" reads as the integer 0, so writing negative zero as "-0" would change the text on the
  // next write; these all read as a zero of either sign.
  for (const char* text : {"-0", "-0.0", "-0e7", "-1e-400", "-2e-324", "0.0", "1e-400"}) {
    const double read = decode<double>(text, iso);
    EXPECT_EQ(read, 0.0) << text;
    EXPECT_EQ(encode(read, iso), "0") << text;
    EXPECT_EQ(encode(Date{read}, seconds), "0") << text;
  }
  EXPECT_EQ(encode(std::vector<double>{-0.0, -5e-324}, iso), "[0,-5e-324]");
}

TEST(Json, NonFiniteNumbersAndDatesAreEncodingErrors) {
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW((void)encode(value, iso), EncodingError);
    EXPECT_THROW((void)encode(Date{value}, iso), EncodingError);
    EXPECT_THROW((void)encode(Date{value}, seconds), EncodingError);
  }
}

TEST(Json, StringsEscapeAndRoundTrip) {
  const std::string text = std::string("q\"b\\s/\n\r\t\b\f") + '\0' + "\x01\x1f\x7f é 中文 😀";
  const std::string encoded = encode(text, iso);
  EXPECT_EQ(encoded, std::string(R"("q\"b\\s/\n\r\t\b\f\u0000\u0001\u001f)") + "\x7f é 中文 😀\"");
  EXPECT_EQ(decode<std::string>(encoded, iso), text);
  // Escapes that other writers use decode to the same text, surrogate pairs included.
  EXPECT_EQ(decode<std::string>(R"("\u00e9\ud83d\ude00\/")", iso), "é😀/");
}

TEST(Json, IllFormedUtf8IsWrittenAsReplacementCharactersSoItReadsBack) {
  const std::string captured = std::string("caf\xC3") + "\xFF\"x";
  const std::string encoded = encode(captured, iso);
  EXPECT_EQ(encoded, "\"caf\uFFFD\uFFFD\\\"x\"");
  EXPECT_EQ(decode<std::string>(encoded, iso), "caf\uFFFD\uFFFD\"x");
}

TEST(Json, MalformedInputFailsAtTheTopLevel) {
  const std::string valid = encode(sampleEntry(), iso);
  for (const std::string& json : {std::string("\"\xff\""), std::string("\"\xc3\""),
                                  std::string("\"\xed\xa0\x80\""),  // encoded surrogate
                                  valid.substr(0, valid.size() / 2), std::string(""),
                                  std::string("{\"a\":1} x"), std::string("[1,]")}) {
    try {
      (void)decode<std::vector<sample::Entry>>(json, iso);
      ADD_FAILURE() << "decoded: " << json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), Kind::dataCorrupted) << json;
      EXPECT_EQ(error.path(), "");
    }
  }
}

// `levels` arrays or objects inside one another around `inner`.
std::string nested(std::size_t levels, bool objects, const std::string& inner) {
  std::string json;
  for (std::size_t i = 0; i < levels; ++i) json += objects ? "{\"k\":" : "[";
  json += inner;
  for (std::size_t i = 0; i < levels; ++i) json += objects ? '}' : ']';
  return json;
}

TEST(Json, NestingUpToTheLimitParsesAndDeeperFailsAtTheTopLevel) {
  struct Case {
    std::string json;
    bool parses;
  };
  const Case cases[] = {
      {nested(maxDepth, false, "1"), true},
      {nested(maxDepth, true, "1"), true},
      {nested(maxDepth, false, ""), true},
      {nested(maxDepth - 1, true, "{}"), true},
      {nested(maxDepth - 1, false, "[1,[]]"), false},  // the empty array is one level too deep
      {nested(maxDepth + 1, false, ""), false},
      {nested(maxDepth, true, "{}"), false},
      {nested(maxDepth + 1, false, "1"), false},
      {nested(maxDepth + 1, true, "1"), false},
      {nested(maxDepth * 4, false, ""), false},
  };
  for (const auto& c : cases) {
    try {
      read(c.json, iso, [](const Value&) {});
      EXPECT_TRUE(c.parses) << c.json;
    } catch (const DecodingError& error) {
      EXPECT_FALSE(c.parses) << c.json;
      EXPECT_EQ(error.kind(), Kind::dataCorrupted);
      EXPECT_EQ(error.path(), "");
    }
  }
}

TEST(Json, TopLevelArraysAndPaths) {
  const std::vector<sample::Entry> entries{sampleEntry(), sampleEntry()};
  const std::string json = encode(entries, seconds);
  EXPECT_EQ(decode<std::vector<sample::Entry>>(json, seconds), entries);
  EXPECT_EQ(encode(std::vector<sample::Entry>{}, iso), "[]");

  const std::string broken = "[" + withField("done", "") + "," + withField("ease", "null") + "]";
  try {
    (void)decode<std::vector<sample::Entry>>(broken, iso);
    FAIL();
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.description(), "[0].done: key not found");
  }
  try {
    (void)decode<sample::Entry>("[]", iso);
    FAIL();
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.description(), "expected an object, found an array");
  }
}

TEST(Json, DatesInBothForms) {
  EXPECT_EQ(decode<Date>("1.5", seconds), Date{1.5});
  EXPECT_EQ(decode<Date>("-3", seconds), Date{-3});
  EXPECT_EQ(decode<Date>(R"("2001-01-01T08:00:00.25+08:00")", iso), Date{0.25});
  EXPECT_EQ(encode(Date{-3}, seconds), "-3");
}

// ISO text outside the years 0000-9999 would not decode, so such a date is not encoded in that
// form; seconds since 2001 carry it.
TEST(Json, IsoDatesStayInTheFourDigitYears) {
  const Date lastMoment = decode<Date>(R"("9999-12-31T23:59:59.999Z")", iso);
  EXPECT_EQ(encode(lastMoment, iso), R"("9999-12-31T23:59:59.999Z")");
  EXPECT_THROW((void)encode(lastMoment + 0.001, iso), EncodingError);
  EXPECT_THROW((void)encode(Date{-1e17}, iso), EncodingError);
  EXPECT_EQ(decode<Date>(encode(Date{-1e17}, seconds), seconds), Date{-1e17});
  EXPECT_THROW((void)decode<Date>(R"("0000-01-01T00:00:00+14:00")", iso), DecodingError);
}

// A record that decodes or encodes another text while the outer one is under way must not
// disturb the outer one.
struct Wrapper {
  std::string inner;
  std::string after;
  void toJSON(Writer& w) const {
    w.field("json", encode(inner, iso));
    w.field("after", after);
  }
  static Wrapper fromJSON(const Object& o) {
    const auto source = o.required<std::string>("json");
    const auto inner = decode<std::string>(source, iso);
    return {inner, o.required<std::string>("after")};
  }
};

TEST(Json, NestedDecodeAndEncodeKeepTheOuterDocument) {
  const auto wrapper = decode<Wrapper>(R"({"json":"\"inside\"","after":"outside"})", iso);
  EXPECT_EQ(wrapper.inner, "inside");
  EXPECT_EQ(wrapper.after, "outside");
  EXPECT_EQ(encode(wrapper, iso), R"({"json":"\"inside\"","after":"outside"})");
}

// Text held in a string is parsed where it lies when the string has room past its end: what
// lies there is never taken as part of the text.
TEST(Json, TextInAStringEndsWhereTheStringEnds) {
  std::string cut = "[1,2]" + std::string(100, ' ');
  cut.resize(4);
  EXPECT_THROW((void)decode<std::vector<int>>(cut, iso), DecodingError);
  std::string whole = "[1,2]" + std::string(100, '9');
  whole.resize(5);
  EXPECT_EQ(decode<std::vector<int>>(whole, iso), (std::vector<int>{1, 2}));
}

// A document larger than a thread's parser and output buffer serve gets its own, released
// afterwards: it reads and writes as a small one does, nested decodes and failures included,
// and the thread's own parser serves small ones still.
TEST(Json, LargeDocumentsCodeAsSmallOnesDo) {
  const std::vector<Wrapper> many(130'000, Wrapper{"inside", "outside"});
  const std::string json = encode(many, iso);
  ASSERT_GT(json.size(), 5'000'000u);
  const auto back = decode<std::vector<Wrapper>>(json, iso);
  ASSERT_EQ(back.size(), many.size());
  EXPECT_EQ(back.back().inner, "inside");
  EXPECT_EQ(back.back().after, "outside");
  EXPECT_EQ(encode(back, iso), json);

  std::string broken = json;
  broken.back() = ',';
  EXPECT_THROW((void)decode<std::vector<Wrapper>>(broken, iso), DecodingError);
  EXPECT_EQ(decode<Wrapper>(encode(many.front(), iso), iso).inner, "inside");
}

TEST(Json, DecodesOnManyThreadsAtOnce) {
  const std::string json = encode(std::vector<sample::Entry>(50, sampleEntry()), seconds);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (decode<std::vector<sample::Entry>>(json, seconds).size() == 50) ++good;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 200);
}

}  // namespace
