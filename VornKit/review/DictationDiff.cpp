#include "VornKit/review/DictationDiff.h"

#include <algorithm>
#include <utility>

#include "VornKit/model/RecordFields.h"
#include "VornKit/review/GradingText.h"
#include "platform/foundation/Text.h"

namespace vorn {

DictationDiffEntry DictationDiffEntry::match(std::string character) {
  return DictationDiffEntry(Kind::match, std::move(character), {});
}

DictationDiffEntry DictationDiffEntry::substitution(std::string target, std::string input) {
  return DictationDiffEntry(Kind::substitution, std::move(target), std::move(input));
}

DictationDiffEntry DictationDiffEntry::missing(std::string character) {
  return DictationDiffEntry(Kind::missing, std::move(character), {});
}

DictationDiffEntry DictationDiffEntry::extra(std::string character) {
  return DictationDiffEntry(Kind::extra, std::move(character), {});
}

bool operator==(const DictationDiffEntry& a, const DictationDiffEntry& b) {
  return a.kind_ == b.kind_ && platform::text::textEquals(a.first_, b.first_) &&
         platform::text::textEquals(a.second_, b.second_);
}

namespace {

// The full edit-distance table, rows by answer position and columns by headword position.
class DistanceTable {
 public:
  DistanceTable(const grading::CharacterSequence& answer,
                const grading::CharacterSequence& headword)
      : columns_(headword.size() + 1), cells_((answer.size() + 1) * columns_) {
    for (std::size_t i = 0; i <= answer.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= headword.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= answer.size(); ++i) {
      for (std::size_t j = 1; j <= headword.size(); ++j) {
        const std::size_t cost = answer.keys[i - 1] == headword.keys[j - 1] ? 0 : 1;
        at(i, j) = std::min({at(i - 1, j - 1) + cost, at(i, j - 1) + 1, at(i - 1, j) + 1});
      }
    }
  }

  std::size_t operator()(std::size_t i, std::size_t j) const { return cells_[i * columns_ + j]; }

 private:
  std::size_t& at(std::size_t i, std::size_t j) { return cells_[i * columns_ + j]; }

  std::size_t columns_;
  std::vector<std::size_t> cells_;
};

}  // namespace

std::vector<DictationDiffEntry> dictationDiff(std::string_view input, std::string_view target) {
  const grading::CharacterSequence a = grading::characterSequence(grading::normalised(input));
  const grading::CharacterSequence t = grading::characterSequence(grading::normalised(target));
  std::vector<DictationDiffEntry> entries;
  entries.reserve(std::max(a.size(), t.size()) + std::min(a.size(), t.size()));
  if (a.size() == 0) {
    for (const std::string& c : t.characters) entries.push_back(DictationDiffEntry::missing(c));
    return entries;
  }
  if (t.size() == 0) {
    for (const std::string& c : a.characters) entries.push_back(DictationDiffEntry::extra(c));
    return entries;
  }

  const DistanceTable d(a, t);
  std::size_t i = a.size();
  std::size_t j = t.size();
  // Walking back from the ends, the order of these tests decides between equally cheap
  // alignments: a missing letter is shown before a matched copy of it ("helo" against "hello").
  while (i > 0) {
    if (j > 0 && a.keys[i - 1] == t.keys[j - 1]) {
      entries.push_back(DictationDiffEntry::match(a.characters[i - 1]));
      --i;
      --j;
    } else if (j > 0 && d(i, j) == d(i - 1, j - 1) + 1) {
      entries.push_back(DictationDiffEntry::substitution(t.characters[j - 1], a.characters[i - 1]));
      --i;
      --j;
    } else if (d(i, j) == d(i - 1, j) + 1) {
      entries.push_back(DictationDiffEntry::extra(a.characters[i - 1]));
      --i;
    } else {
      entries.push_back(DictationDiffEntry::missing(t.characters[j - 1]));
      --j;
    }
  }
  for (; j > 0; --j) entries.push_back(DictationDiffEntry::missing(t.characters[j - 1]));
  std::reverse(entries.begin(), entries.end());
  return entries;
}

}  // namespace vorn

std::size_t std::hash<vorn::DictationDiffEntry>::operator()(
    const vorn::DictationDiffEntry& entry) const noexcept {
  // A substitution's target shares the slot of the other kinds' character.
  const vorn::DictationDiffEntry::Kind kind = entry.kind();
  return vorn::record::hashFields(std::tie(kind, entry.character(), entry.input()));
}
