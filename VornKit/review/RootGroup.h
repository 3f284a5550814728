#pragma once

#include "VornKit/model/RecordFields.h"
#include "VornKit/model/Word.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vorn {

// The words that share one morpheme root, labelled with the gloss most often given to it.
// Identified by `rootKey`. No JSON form.
struct RootGroup {
  std::string rootKey;      // exactly as stored in the morphemes
  std::string gloss;        // the most frequent non-empty gloss, or empty when none was given
  std::vector<Word> words;  // in input order, each input entry once

  RootGroup(std::string rootKey, std::string gloss, std::vector<Word> words)
      : rootKey(std::move(rootKey)), gloss(std::move(gloss)), words(std::move(words)) {}

  const std::string& id() const { return rootKey; }
  std::int64_t count() const { return static_cast<std::int64_t>(words.size()); }

  auto fields() const { return std::tie(rootKey, gloss, words); }
  friend bool operator==(const RootGroup& a, const RootGroup& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

// rootKey, gloss, the number of words, then each word.
template <>
struct std::hash<vorn::RootGroup> {
  std::size_t operator()(const vorn::RootGroup& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
