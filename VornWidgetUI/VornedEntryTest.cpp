#include "VornWidgetUI/VornedEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Calendar.h"

namespace vorn {
namespace {

using FocusWord = WidgetSnapshot::FocusWord;
using platform::Date;

// 2024-05-14 10:00 in Asia/Shanghai.
const Date kMorning = *platform::parseIso8601("2024-05-14T10:00:00+08:00");

WidgetSnapshot counts(std::int64_t due, std::int64_t reviewed, std::int64_t total) {
  return WidgetSnapshot(due, 4, reviewed, total, std::nullopt, kMorning - 3600);
}

class VornedEntryTest : public ::testing::Test {
 protected:
  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
};

TEST_F(VornedEntryTest, KickerAndChipTextsPerState) {
  const struct {
    WidgetSnapshot snapshot;
    WidgetState state;
    const char* kicker;
    std::optional<std::string> chip;
  } cases[] = {
      {counts(3, 0, 3), WidgetState::due, "今日待刻 · 3 词", "3 词待刻"},
      {counts(0, 0, 0), WidgetState::due, "今日待刻 · 0 词", "0 词待刻"},
      {counts(-2, 0, 3), WidgetState::due, "今日待刻 · -2 词", "-2 词待刻"},
      {counts(12345, 0, 12345), WidgetState::due, "今日待刻 · 12345 词", "12345 词待刻"},
      {counts(3, 2, 5), WidgetState::progress, "刻入中 · 还剩 3 词", "已刻 2 / 5"},
      {counts(7, 1, 8), WidgetState::progress, "刻入中 · 还剩 7 词", "已刻 1 / 8"},
      {counts(2, 3, 5), WidgetState::progress, "刻入中 · 还剩 2 词", "已刻 3 / 5"},
      {counts(1, 4, 5), WidgetState::progress, "刻入中 · 还剩 1 词", "已刻 4 / 5"},
      {counts(-1, 1, 3), WidgetState::progress, "刻入中 · 还剩 1 词", "已刻 1 / 3"},
      {counts(0, 9, 5), WidgetState::progress, "刻入中 · 还剩 1 词", "已刻 9 / 5"},
      {counts(0, 5, 5), WidgetState::done, "今日已刻入", std::nullopt},
      {counts(2, 3, 5), WidgetState::risk, "墨迹正在淡去", std::nullopt},
  };
  for (const auto& c : cases) {
    const VornedEntry entry(kMorning, c.snapshot, c.state);
    EXPECT_FALSE(entry.isStale());
    EXPECT_EQ(entry.displayState(), c.state);
    EXPECT_EQ(entry.kickerText(), c.kicker);
    EXPECT_EQ(entry.footChipText(), c.chip) << c.kicker;
  }
}

TEST_F(VornedEntryTest, TextsUseTheMiddleDotAndAsciiSpacesExactly) {
  const VornedEntry entry(kMorning, counts(3, 0, 3), WidgetState::due);
  EXPECT_EQ(entry.kickerText(), "\u4eca\u65e5\u5f85\u523b \u00b7 3 \u8bcd");
  const VornedEntry progress(kMorning, counts(3, 2, 5), WidgetState::progress);
  EXPECT_EQ(progress.footChipText(), "\u5df2\u523b 2 / 5");
}

TEST_F(VornedEntryTest, SnapshotFromAnotherDayIsStaleWhateverTheState) {
  const Date lateYesterday = *platform::parseIso8601("2024-05-13T23:59:00+08:00");
  const Date justAfterMidnight = *platform::parseIso8601("2024-05-14T00:01:00+08:00");
  for (const auto state :
       {WidgetState::due, WidgetState::progress, WidgetState::done, WidgetState::risk}) {
    const VornedEntry entry(justAfterMidnight,
                            WidgetSnapshot(3, 1, 2, 5, std::nullopt, lateYesterday), state);
    EXPECT_TRUE(entry.isStale());
    EXPECT_EQ(entry.displayState(), WidgetState::due);
    EXPECT_EQ(entry.state(), state) << "the derived state is kept";
    EXPECT_EQ(entry.kickerText(), "打开 Vorn · 查看今日");
    EXPECT_EQ(entry.footChipText(), std::nullopt);
  }
  // A snapshot from later the same day is not stale.
  EXPECT_FALSE(
      VornedEntry(justAfterMidnight, WidgetSnapshot::empty(lateYesterday + 3600), WidgetState::done)
          .isStale());
}

TEST_F(VornedEntryTest, StalenessFollowsTheCurrentCalendarAtEachAccess) {
  // 23:30 and 00:30 Shanghai time are different days there but the same day in London.
  const VornedEntry entry(
      *platform::parseIso8601("2024-05-14T00:30:00+08:00"),
      WidgetSnapshot::empty(*platform::parseIso8601("2024-05-13T23:30:00+08:00")),
      WidgetState::done);
  EXPECT_TRUE(entry.isStale());
  platform::ScopedCurrentTimeZone london("Europe/London");
  EXPECT_FALSE(entry.isStale());
  EXPECT_EQ(entry.kickerText(), "今日已刻入");
}

TEST_F(VornedEntryTest, FocusTextFallsBackToTheProductName) {
  EXPECT_EQ(VornedEntry(kMorning, counts(1, 0, 1), WidgetState::due).focusText(), "Vorn");
  auto withWord = counts(1, 0, 1);
  withWord.focusWord = FocusWord("", std::nullopt, std::nullopt, "g", {}, {});
  EXPECT_EQ(VornedEntry(kMorning, withWord, WidgetState::due).focusText(), "");
  withWord.focusWord->text = "ephemeral";
  EXPECT_EQ(VornedEntry(kMorning, withWord, WidgetState::due).focusText(), "ephemeral");
}

}  // namespace
}  // namespace vorn
