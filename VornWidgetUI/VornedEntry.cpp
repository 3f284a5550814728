#include "VornWidgetUI/VornedEntry.h"

#include <utility>

#include "platform/foundation/Calendar.h"

namespace vorn {

namespace {

constexpr std::string_view kProductName = "Vorn";

std::string decimal(std::int64_t value) { return std::to_string(value); }

}  // namespace

VornedEntry::VornedEntry(platform::Date date, WidgetSnapshot snapshot, WidgetState state)
    : date_(date), snapshot_(std::move(snapshot)), state_(state) {}

std::string VornedEntry::focusText() const {
  if (snapshot_.focusWord) return snapshot_.focusWord->text;
  return std::string(kProductName);
}

bool VornedEntry::isStale() const {
  return !platform::Calendar::current().isDateInSameDay(snapshot_.generatedAt, date_);
}

WidgetState VornedEntry::displayState() const { return isStale() ? WidgetState::due : state_; }

std::string VornedEntry::kickerText() const {
  if (isStale()) return "打开 Vorn · 查看今日";
  const std::int64_t due = snapshot_.todayDueCount;
  switch (state_.value()) {
    case WidgetState::due: return "今日待刻 · " + decimal(due) + " 词";
    case WidgetState::progress:
      // "还剩 0 词" would contradict the progress state; at least one word is left.
      return "刻入中 · 还剩 " + decimal(due >= 2 ? due : 1) + " 词";
    case WidgetState::done: return "今日已刻入";
    case WidgetState::risk: return "墨迹正在淡去";
  }
  return {};
}

std::optional<std::string> VornedEntry::footChipText() const {
  if (isStale()) return std::nullopt;
  switch (state_.value()) {
    case WidgetState::due: return decimal(snapshot_.todayDueCount) + " 词待刻";
    case WidgetState::progress:
      return "已刻 " + decimal(snapshot_.todayReviewed) + " / " + decimal(snapshot_.todayTotal);
    case WidgetState::done:
    case WidgetState::risk: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vorn
