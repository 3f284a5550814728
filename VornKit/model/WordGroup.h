#pragma once

#include "VornKit/model/RawValueEnum.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

#include <optional>
#include <string_view>

namespace vorn {

// The groups the app filters a learner's word list by. No JSON form.
enum class WordGroup { today, new_, all };

template <>
struct RawValueTable<WordGroup> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<WordGroup, Raw>, 3> entries{{
      {WordGroup::today, "today"},
      {WordGroup::new_, "new"},
      {WordGroup::all, "all"},
  }};
  static constexpr bool listsAllCases = true;
};

constexpr std::string_view id(WordGroup group) { return rawValue(group); }

// "今日复习", "生词", "全部".
constexpr std::string_view label(WordGroup group) {
  switch (group) {
    case WordGroup::today: return "今日复习";
    case WordGroup::new_: return "生词";
    case WordGroup::all: return "全部";
  }
  return {};
}

// The system symbol shown beside the label.
constexpr std::string_view systemImage(WordGroup group) {
  switch (group) {
    case WordGroup::today: return "calendar.badge.clock";
    case WordGroup::new_: return "sparkles";
    case WordGroup::all: return "tray.full";
  }
  return {};
}

// Whether a word belongs to the group; only its progress row (none: nullptr) decides.
// all: always; new: no row, or a row never reviewed; today: no row, or a row due today by
// DueWindow at `now` in `calendar`.
bool matches(WordGroup group, const Word& word, const WordProgress* progress, platform::Date now,
             const platform::Calendar& calendar);

// The same at the system clock's moment in the current calendar, both read at the call.
bool matches(WordGroup group, const Word& word, const WordProgress* progress);
bool matches(WordGroup group, const Word& word, const std::optional<WordProgress>& progress);

}  // namespace vorn
