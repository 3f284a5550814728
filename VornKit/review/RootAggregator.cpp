#include "VornKit/review/RootAggregator.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace vorn {
namespace {

using platform::text::TextEqual;
using platform::text::TextHash;

// One root key's words and gloss counts, the glosses in the order first met so that a tie
// goes the same way on every run.
struct Accumulator {
  std::string rootKey;
  std::vector<Word> words;
  std::vector<std::pair<std::string, std::size_t>> glossCounts;
  std::unordered_map<std::string, std::size_t, TextHash, TextEqual> glossIndex;

  void countGloss(const std::string& gloss) {
    auto [it, inserted] = glossIndex.try_emplace(gloss, glossCounts.size());
    if (inserted) glossCounts.emplace_back(gloss, 0);
    ++glossCounts[it->second].second;
  }

  std::string bestGloss() const {
    const std::pair<std::string, std::size_t>* best = nullptr;
    for (const auto& entry : glossCounts) {
      if (best == nullptr || entry.second > best->second) best = &entry;
    }
    return best != nullptr ? best->first : std::string();
  }
};

}  // namespace

std::vector<RootGroup> RootAggregator::aggregate(const std::vector<Word>& words) {
  std::vector<Accumulator> groups;
  std::unordered_map<std::string, std::size_t, TextHash, TextEqual> groupIndex;

  for (const Word& word : words) {
    std::vector<std::size_t> seenInWord;
    for (const Morpheme& morpheme : word.morphemes) {
      if (morpheme.type != MorphemeType::root || !morpheme.rootKey || morpheme.rootKey->empty())
        continue;
      auto [it, inserted] = groupIndex.try_emplace(*morpheme.rootKey, groups.size());
      if (inserted) {
        groups.emplace_back();
        groups.back().rootKey = *morpheme.rootKey;
      }
      Accumulator& group = groups[it->second];
      if (std::find(seenInWord.begin(), seenInWord.end(), it->second) == seenInWord.end()) {
        seenInWord.push_back(it->second);
        group.words.push_back(word);
      }
      if (!morpheme.gloss.empty()) group.countGloss(morpheme.gloss);
    }
  }

  std::vector<RootGroup> result;
  result.reserve(groups.size());
  for (Accumulator& group : groups) {
    std::string gloss = group.bestGloss();
    result.emplace_back(std::move(group.rootKey), std::move(gloss), std::move(group.words));
  }
  std::stable_sort(result.begin(), result.end(), [](const RootGroup& a, const RootGroup& b) {
    if (a.words.size() != b.words.size()) return a.words.size() > b.words.size();
    return platform::text::textLess(a.rootKey, b.rootKey);
  });
  return result;
}

}  // namespace vorn
