#pragma once

#include "VornKit/model/Collocation.h"
#include "VornKit/model/Example.h"
#include "VornKit/model/Meaning.h"
#include "VornKit/model/Morpheme.h"
#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {

// One ready-made word of a starter pack: a saved word's enrichment without its identity, owner,
// status or times. Made only by decoding the packs' resource, where all ten keys are required
// and non-null, the four lists included (an empty list is accepted).
struct StarterWord {
  std::string text;
  std::string rawText;
  std::string originalSentence;
  std::string gist;
  std::string ipaUk;
  std::string ipaUs;
  std::vector<Meaning> meanings;
  std::vector<Collocation> collocations;
  std::vector<Example> exampleSentences;
  std::vector<Morpheme> morphemes;

  static StarterWord fromJSON(const platform::json::Object& object);

  auto fields() const {
    return std::tie(text, rawText, originalSentence, gist, ipaUk, ipaUs, meanings, collocations,
                    exampleSentences, morphemes);
  }
  friend bool operator==(const StarterWord& a, const StarterWord& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::StarterWord> {
  std::size_t operator()(const vorn::StarterWord& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
