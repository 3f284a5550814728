#pragma once

#include "platform/foundation/Json.h"

#include <optional>
#include <string>

namespace vorn {

// The body sent to the edge function "explain-word": the word and, optionally, the sentence it
// stands in, both exactly as the caller gave them. Keys "word" and "sentence" (left out when
// absent, never null).
struct ExplainWordRequest {
  std::string word;
  std::optional<std::string> sentence;

  ExplainWordRequest(std::string word, std::optional<std::string> sentence)
      : word(std::move(word)), sentence(std::move(sentence)) {}

  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
