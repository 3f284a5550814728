#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "VornKit/model/RecordFields.h"
#include "VornKit/model/Word.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vorn {

// The day's review summary the app hands to the widget: the one input the widget has. The app
// builds it and stores it with WidgetSnapshotStore; the widget only reads it.
//
// JSON form ("widget_snapshot.json"): one compact object, keys as the field names in field
// order, "generatedAt" as seconds since 2001-01-01T00:00:00Z, absent optionals left out and
// empty lists written as []. Reading takes the keys in any order, ignores unknown keys, reads a
// missing or null optional as absent, and fails on a missing required key or a wrong JSON type.
// Code it with `platform::json::DateForm::secondsSince2001`.
//
// Equality covers every field in declaration order (texts by canonical equivalence, dates as
// instants); hashing feeds the same fields.
struct WidgetSnapshot {
  // The word the widget draws, kept small: a headword, two pronunciations, one gloss line,
  // meaning lines and example sentences.
  struct FocusWord {
    // One meaning line: part of speech and the Chinese meaning. Keys "pos", "zh".
    struct Sense {
      std::string pos;
      std::string zh;

      Sense(std::string pos, std::string zh);

      static Sense fromJSON(const platform::json::Object& object);
      void toJSON(platform::json::Writer& writer) const;

      auto fields() const { return std::tie(pos, zh); }
      friend bool operator==(const Sense& a, const Sense& b) {
        return record::sameFields(a.fields(), b.fields());
      }
    };

    // One example sentence and its Chinese translation. Keys "en", "zh". Unlike the word
    // record's Example it carries no audio reference.
    struct Example {
      std::string en;
      std::string zh;

      Example(std::string en, std::string zh);

      static Example fromJSON(const platform::json::Object& object);
      void toJSON(platform::json::Writer& writer) const;

      auto fields() const { return std::tie(en, zh); }
      friend bool operator==(const Example& a, const Example& b) {
        return record::sameFields(a.fields(), b.fields());
      }
    };

    std::string text;
    std::optional<std::string> ipaUk;
    std::optional<std::string> ipaUs;
    std::string gloss;
    std::vector<Sense> senses;
    std::vector<Example> examples;

    FocusWord(std::string text, std::optional<std::string> ipaUk, std::optional<std::string> ipaUs,
              std::string gloss, std::vector<Sense> senses, std::vector<Example> examples);

    // The focus word for a saved word: its stored headword and both transcriptions as they
    // are; as gloss the gist when it has at least one character, else the first meaning's
    // Chinese text, else the empty text; the first two meanings as senses and the first two
    // example sentences as examples, in order. Nothing else of the word is carried over.
    explicit FocusWord(const Word& word);

    // Required: "text", "gloss", "senses", "examples".
    static FocusWord fromJSON(const platform::json::Object& object);
    void toJSON(platform::json::Writer& writer) const;

    auto fields() const { return std::tie(text, ipaUk, ipaUs, gloss, senses, examples); }
    friend bool operator==(const FocusWord& a, const FocusWord& b) {
      return record::sameFields(a.fields(), b.fields());
    }
  };

  std::int64_t todayDueCount;  // words due today still to be reviewed
  std::int64_t streakDays;     // consecutive review days
  std::int64_t todayReviewed;  // words reviewed today
  std::int64_t todayTotal;     // the day's total number of words
  std::optional<FocusWord> focusWord;
  platform::Date generatedAt;  // when the app built this snapshot

  WidgetSnapshot(std::int64_t todayDueCount, std::int64_t streakDays, std::int64_t todayReviewed,
                 std::int64_t todayTotal, std::optional<FocusWord> focusWord,
                 platform::Date generatedAt);

  // The snapshot for a moment with nothing to show: all counts 0, no focus word, generated at
  // `at`.
  static WidgetSnapshot empty(platform::Date at);

  // Required: the four counts and "generatedAt".
  static WidgetSnapshot fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(todayDueCount, streakDays, todayReviewed, todayTotal, focusWord, generatedAt);
  }
  friend bool operator==(const WidgetSnapshot& a, const WidgetSnapshot& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::WidgetSnapshot::FocusWord::Sense> {
  std::size_t operator()(const vorn::WidgetSnapshot::FocusWord::Sense& value) const {
    return vorn::record::hashFields(value.fields());
  }
};

template <>
struct std::hash<vorn::WidgetSnapshot::FocusWord::Example> {
  std::size_t operator()(const vorn::WidgetSnapshot::FocusWord::Example& value) const {
    return vorn::record::hashFields(value.fields());
  }
};

template <>
struct std::hash<vorn::WidgetSnapshot::FocusWord> {
  std::size_t operator()(const vorn::WidgetSnapshot::FocusWord& value) const {
    return vorn::record::hashFields(value.fields());
  }
};

template <>
struct std::hash<vorn::WidgetSnapshot> {
  std::size_t operator()(const vorn::WidgetSnapshot& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
