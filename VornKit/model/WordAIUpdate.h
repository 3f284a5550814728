#pragma once

#include "VornKit/model/Collocation.h"
#include "VornKit/model/Example.h"
#include "VornKit/model/Meaning.h"
#include "VornKit/model/Morpheme.h"
#include "VornKit/model/WordStatus.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn {

// A word's AI enrichment together with its new status: the body of an update of a word row.
// Unlike a Word, every list is required when decoding, and so are the provider and the time.
// No equality or hashing.
struct WordAIUpdate {
  std::optional<std::string> gist;
  std::optional<std::string> ipaUk;
  std::optional<std::string> ipaUs;
  std::vector<Meaning> meanings;
  std::vector<Collocation> collocations;
  std::vector<Example> exampleSentences;
  std::vector<Morpheme> morphemes;
  std::string aiProvider;
  platform::Date aiGeneratedAt{};
  WordStatus status = WordStatus::ready;

  static WordAIUpdate fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
