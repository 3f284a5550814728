#include "VornWidgetUI/VornedProvider.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VornKit/widget/AppGroupTestContainer.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Json.h"

namespace vorn {
namespace {

namespace widgetkit = platform::widgetkit;
using platform::Date;
using platform::DiagnosticCapture;
using testing::AppGroupTestContainer;

Date at(const char* iso) { return *platform::parseIso8601(iso); }

class VornedProviderTest : public ::testing::Test {
 protected:
  void writeSnapshot(const WidgetSnapshot& snapshot) {
    group.writeSnapshotFile(
        platform::json::encode(snapshot, platform::json::DateForm::secondsSince2001));
  }

  widgetkit::Timeline<VornedEntry> timeline(
      Date now, widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall) {
    clock.set(now);
    std::vector<widgetkit::Timeline<VornedEntry>> answers;
    provider.getTimeline(widgetkit::contextFor(family), [&](widgetkit::Timeline<VornedEntry> t) {
      answers.push_back(std::move(t));
    });
    EXPECT_EQ(answers.size(), 1u) << "the completion handler is called exactly once";
    return answers.at(0);
  }

  VornedEntry snapshotEntry(Date now) {
    clock.set(now);
    std::vector<VornedEntry> answers;
    provider.getSnapshot(widgetkit::contextFor(widgetkit::WidgetFamily::systemMedium),
                         [&](VornedEntry e) { answers.push_back(std::move(e)); });
    EXPECT_EQ(answers.size(), 1u) << "the completion handler is called exactly once";
    return answers.at(0);
  }

  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  AppGroupTestContainer group;
  platform::SettableClock clock;
  VornedProvider provider{AppGroupTestContainer::groupID, clock};
};

TEST_F(VornedProviderTest, MorningTimelineAddsTheRiskEntryAndReloadsAfterMidnight) {
  const WidgetSnapshot today(5, 3, 2, 7, std::nullopt, at("2024-05-14T09:00:00+08:00"));
  writeSnapshot(today);
  const auto t = timeline(at("2024-05-14T10:00:00+08:00"));
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0],
            VornedEntry(at("2024-05-14T10:00:00+08:00"), today, WidgetState::progress));
  EXPECT_EQ(t.entries[1], VornedEntry(at("2024-05-14T21:00:00+08:00"), today, WidgetState::risk));
  EXPECT_EQ(t.entries[1].kickerText(), "墨迹正在淡去");
  EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(at("2024-05-15T00:00:00+08:00")));
}

TEST_F(VornedProviderTest, FromNineInTheEveningOnTheTimelineHoldsOneEntry) {
  writeSnapshot(WidgetSnapshot(5, 3, 0, 5, std::nullopt, at("2024-05-14T09:00:00+08:00")));
  for (const char* now :
       {"2024-05-14T21:00:00+08:00", "2024-05-14T22:30:00+08:00", "2024-05-14T23:59:59+08:00"}) {
    const auto t = timeline(at(now));
    ASSERT_EQ(t.entries.size(), 1u) << now;
    EXPECT_EQ(t.entries[0].date(), at(now));
    EXPECT_EQ(t.entries[0].state(), WidgetState::risk);
    EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(at("2024-05-15T00:00:00+08:00")));
  }
}

TEST_F(VornedProviderTest, WithoutAFileEachEntryIsTheEmptySnapshotOfItsOwnMoment) {
  DiagnosticCapture capture;
  const auto t = timeline(at("2024-05-14T10:00:00+08:00"));
  ASSERT_EQ(t.entries.size(), 2u);
  for (const auto& entry : t.entries) {
    EXPECT_EQ(entry.snapshot(), WidgetSnapshot::empty(entry.date()));
    EXPECT_EQ(entry.state(), WidgetState::done);
    EXPECT_FALSE(entry.isStale());
    EXPECT_EQ(entry.kickerText(), "今日已刻入");
  }
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(VornedProviderTest, UnreadableFileGivesTheEmptySnapshotAndOneLinePerRead) {
  group.writeSnapshotFile("{\"todayDueCount\":");
  DiagnosticCapture capture;
  const auto t = timeline(at("2024-05-14T10:00:00+08:00"));
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[1].snapshot(), WidgetSnapshot::empty(at("2024-05-14T21:00:00+08:00")));
  EXPECT_EQ(capture.lines().size(), 2u) << "the file is read once per entry";
  EXPECT_EQ(group.readSnapshotFile(), "{\"todayDueCount\":") << "the widget never writes the file";
}

TEST_F(VornedProviderTest, PlaceholderIsTheEmptyDueEntryAndNeverReadsTheFile) {
  group.writeSnapshotFile("corrupt");
  clock.set(at("2024-05-14T10:00:00+08:00"));
  DiagnosticCapture capture;
  const VornedEntry entry =
      provider.placeholder(widgetkit::contextFor(widgetkit::WidgetFamily::systemLarge));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(entry, VornedEntry(clock.now(), WidgetSnapshot::empty(clock.now()), WidgetState::due));
  EXPECT_EQ(entry.kickerText(), "今日待刻 · 0 词");
  EXPECT_EQ(entry.footChipText(), "0 词待刻");
}

TEST_F(VornedProviderTest, EachRequestReadsTheFileAfresh) {
  const Date now = at("2024-05-14T10:00:00+08:00");
  writeSnapshot(WidgetSnapshot(4, 1, 0, 4, std::nullopt, now - 60));
  EXPECT_EQ(snapshotEntry(now).state(), WidgetState::due);
  writeSnapshot(WidgetSnapshot(0, 2, 4, 4, std::nullopt, now));
  const auto entry = snapshotEntry(now);
  EXPECT_EQ(entry.snapshot().streakDays, 2);
  EXPECT_EQ(entry.state(), WidgetState::done);
}

TEST_F(VornedProviderTest, YesterdaysSnapshotDrawsAsDue) {
  writeSnapshot(WidgetSnapshot(0, 9, 5, 5, std::nullopt, at("2024-05-13T20:00:00+08:00")));
  const auto t = timeline(at("2024-05-14T08:00:00+08:00"));
  ASSERT_EQ(t.entries.size(), 2u);
  for (const auto& entry : t.entries) {
    EXPECT_EQ(entry.state(), WidgetState::done);
    EXPECT_EQ(entry.displayState(), WidgetState::due);
    EXPECT_EQ(entry.kickerText(), "打开 Vorn · 查看今日");
  }
}

TEST_F(VornedProviderTest, EveryFamilyAndThePreviewGetTheSameAnswers) {
  writeSnapshot(WidgetSnapshot(5, 3, 2, 7, std::nullopt, at("2024-05-14T09:00:00+08:00")));
  const Date now = at("2024-05-14T10:00:00+08:00");
  const auto reference = timeline(now);
  for (const auto family : widgetkit::allWidgetFamilies()) {
    EXPECT_EQ(timeline(now, family), reference);
    std::optional<widgetkit::Timeline<VornedEntry>> preview;
    provider.getTimeline(widgetkit::contextFor(family, true),
                         [&](auto t) { preview = std::move(t); });
    EXPECT_EQ(preview, reference);
  }
}

// The host asks again at the start of the day after today's date, on days with a clock change
// too: where the change skips the evening's last hour (America/Nuuk, Saturday 23:00 to 00:00),
// Friday's timeline still reloads at Saturday's midnight, and where it skips midnight (Havana,
// Santiago), at the day's first moment, 01:00.
TEST(VornedProviderDaylightSaving, ReloadsAtTheStartOfTheDayAfterTodaysDate) {
  AppGroupTestContainer group;
  platform::SettableClock clock;
  const VornedProvider provider(AppGroupTestContainer::groupID, clock);
  const struct {
    const char* zone;
    const char* now;
    const char* riskEntry;
    const char* reload;
  } cases[] = {
      // Spring forward: 2024-03-10 has 23 hours.
      {"America/New_York", "2024-03-10T01:30:00-05:00", "2024-03-10T21:00:00-04:00",
       "2024-03-11T00:00:00-04:00"},
      {"America/New_York", "2024-03-10T10:00:00-04:00", "2024-03-10T21:00:00-04:00",
       "2024-03-11T00:00:00-04:00"},
      // Fall back: 2024-11-03 has 25 hours.
      {"America/New_York", "2024-11-03T01:30:00-04:00", "2024-11-03T21:00:00-05:00",
       "2024-11-04T00:00:00-05:00"},
      {"America/New_York", "2024-11-03T22:00:00-05:00", nullptr, "2024-11-04T00:00:00-05:00"},
      // 2024-03-30 skips 23:00 to 00:00; 2024-10-26 has 23:00 to 00:00 twice.
      {"America/Nuuk", "2024-03-29T23:30:00-02:00", nullptr, "2024-03-30T00:00:00-02:00"},
      {"America/Nuuk", "2024-03-30T10:00:00-02:00", "2024-03-30T21:00:00-02:00",
       "2024-03-31T00:00:00-01:00"},
      {"America/Nuuk", "2024-10-25T23:30:00-01:00", nullptr, "2024-10-26T00:00:00-01:00"},
      // 2024-03-10 has no midnight; on 2024-11-03 00:00 to 01:00 comes twice.
      {"America/Havana", "2024-03-09T23:30:00-05:00", nullptr, "2024-03-10T01:00:00-04:00"},
      {"America/Havana", "2024-03-10T10:00:00-04:00", "2024-03-10T21:00:00-04:00",
       "2024-03-11T00:00:00-04:00"},
      {"America/Havana", "2024-11-02T22:00:00-04:00", nullptr, "2024-11-03T00:00:00-04:00"},
      // 2024-09-08 has no midnight; 2024-04-06 has 23:00 to 00:00 twice.
      {"America/Santiago", "2024-09-07T23:30:00-04:00", nullptr, "2024-09-08T01:00:00-03:00"},
      {"America/Santiago", "2024-04-06T23:30:00-04:00", nullptr, "2024-04-07T00:00:00-04:00"},
  };
  for (const auto& c : cases) {
    const platform::ScopedCurrentTimeZone zone(c.zone);
    clock.set(at(c.now));
    std::optional<widgetkit::Timeline<VornedEntry>> answer;
    provider.getTimeline({}, [&](auto t) { answer = std::move(t); });
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->entries.size(), c.riskEntry ? 2u : 1u) << c.zone << " " << c.now;
    if (c.riskEntry) {
      EXPECT_EQ(answer->entries[1].date(), at(c.riskEntry)) << c.zone << " " << c.now;
    }
    EXPECT_EQ(answer->policy.date(), at(c.reload)) << c.zone << " " << c.now;
  }
}

TEST(VornedProviderFallback, ACalendarThatCannotAddADayUsesADayOfSeconds) {
  AppGroupTestContainer group;
  // Far beyond any date the calendar forms.
  platform::SettableClock clock(Date{1e300});
  const VornedProvider provider(AppGroupTestContainer::groupID, clock);
  std::optional<widgetkit::Timeline<VornedEntry>> answer;
  provider.getTimeline({}, [&](auto t) { answer = std::move(t); });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->entries.size(), 1u);
  EXPECT_EQ(answer->policy.date(), Date{1e300} + 86400);
}

}  // namespace
}  // namespace vorn
