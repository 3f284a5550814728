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

// The answer of the edge function "explain-word": the AI enrichment of one word. Decode-only.
// Every key is required and non-null ("gist", "ipa_uk", "ipa_us", "meanings", "collocations",
// "examples", "ai_provider") except "morphemes", which reads as an empty list when missing or
// null; the list elements decode in their own forms, so one bad element fails the whole answer.
// Other keys are ignored. Equality and hashing cover the eight fields in order.
struct AIResult {
  std::string gist;
  std::string ipaUk;
  std::string ipaUs;
  std::vector<Meaning> meanings;
  std::vector<Collocation> collocations;
  std::vector<Example> examples;
  std::vector<Morpheme> morphemes;
  std::string aiProvider;

  static AIResult fromJSON(const platform::json::Object& object);

  auto fields() const {
    return std::tie(gist, ipaUk, ipaUs, meanings, collocations, examples, morphemes, aiProvider);
  }
  friend bool operator==(const AIResult& a, const AIResult& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::AIResult> {
  std::size_t operator()(const vorn::AIResult& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
