#pragma once

#include "VornKit/model/RawValueEnum.h"
#include "VornKit/model/WordProgress.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn {

// Where a word stands in learning: new until its progress row has been reviewed once, then
// learning, and mastered once its interval reaches masteredIntervalDays. No JSON form.
enum class WordLifecycle { new_, learning, mastered };

template <>
struct RawValueTable<WordLifecycle> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<WordLifecycle, Raw>, 3> entries{{
      {WordLifecycle::new_, "new"},
      {WordLifecycle::learning, "learning"},
      {WordLifecycle::mastered, "mastered"},
  }};
  static constexpr bool listsAllCases = true;
};

// A reviewed row with an interval of this many days or more is mastered; the statistics and
// the milestone metrics count mastered words by the same threshold.
inline constexpr std::int64_t masteredIntervalDays = 21;

// The identity lists key a lifecycle by: its raw value.
constexpr std::string_view id(WordLifecycle lifecycle) { return rawValue(lifecycle); }

// "生词", "学习中", "已掌握".
constexpr std::string_view label(WordLifecycle lifecycle) {
  switch (lifecycle) {
    case WordLifecycle::new_: return "生词";
    case WordLifecycle::learning: return "学习中";
    case WordLifecycle::mastered: return "已掌握";
  }
  return {};
}

// The lifecycle of a word with the given progress row (none: new).
WordLifecycle wordLifecycleOf(const WordProgress* progress);
WordLifecycle wordLifecycleOf(const std::optional<WordProgress>& progress);

}  // namespace vorn
