#pragma once

#include "VornKit/model/Collocation.h"
#include "VornKit/model/Example.h"
#include "VornKit/model/Meaning.h"
#include "VornKit/model/Morpheme.h"
#include "VornKit/model/RecordFields.h"
#include "VornKit/model/WordStatus.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {

// A learner's saved English word with its AI enrichment: one row of the backend table "words".
// Words come into being by decoding a row or a local file; `id` is the identity lists and
// views key them by (id, userId and createdAt are fixed once the row exists). Equality and
// hashing cover all twenty fields in order, texts by canonical equivalence.
struct Word {
  platform::Uuid id;
  platform::Uuid userId;
  std::string text;     // the headword as stored (lower-cased and trimmed at capture)
  std::string rawText;  // the text as the learner captured it
  std::optional<std::string> originalSentence;
  std::optional<std::string> sourceUrl;  // kept as plain text, never parsed
  std::optional<std::string> sourceApp;
  std::optional<std::string> gist;
  std::optional<std::string> ipaUk;
  std::optional<std::string> ipaUs;
  std::optional<std::string> audioUrl;
  std::vector<Meaning> meanings;
  std::vector<Collocation> collocations;
  std::vector<Example> exampleSentences;
  std::vector<Morpheme> morphemes;
  std::optional<std::string> aiProvider;
  std::optional<platform::Date> aiGeneratedAt;
  WordStatus status = WordStatus::pendingAI;
  platform::Date createdAt{};
  platform::Date updatedAt{};

  // The word's own audio reference, then each example's, in order; duplicates and empty texts
  // kept, nothing validated. Computed on each call.
  std::vector<std::string> audioPaths() const;

  // Required: id, user_id, text, raw_text, meanings, example_sentences, status, created_at,
  // updated_at. A missing or null "collocations" or "morphemes" is the empty list.
  static Word fromJSON(const platform::json::Object& object);
  // Keys in field order; absent optionals left out, lists always written.
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const {
    return std::tie(id, userId, text, rawText, originalSentence, sourceUrl, sourceApp, gist, ipaUk,
                    ipaUs, audioUrl, meanings, collocations, exampleSentences, morphemes,
                    aiProvider, aiGeneratedAt, status, createdAt, updatedAt);
  }
  friend bool operator==(const Word& a, const Word& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Word> {
  std::size_t operator()(const vorn::Word& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
