#pragma once

// Test support (header only, not part of the library): a small widget whose provider reads the
// host clock, for the host's tests without any app.

#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/HostClock.h"
#include "platform/widgetkit/StaticConfiguration.h"
#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineProvider.h"

namespace platform::widgetkit::testing {

struct FakeEntry {
  Date moment;
  int count = 0;
  Date date() const { return moment; }
};

inline void writeHostFields(json::Writer& writer, const FakeEntry& entry) {
  writer.field("count", entry.count);
}

// Answers a timeline of two entries, now (count 1) and an hour on (count 2), reloading two hours
// on; `completionCalls` says how often it calls each completion (the contract is once).
struct FakeProvider {
  using Entry = FakeEntry;
  int completionCalls = 1;

  FakeEntry placeholder(const TimelineProviderContext&) const {
    return {HostClock::shared().now(), 0};
  }
  void getSnapshot(const TimelineProviderContext&,
                   const SnapshotCompletion<FakeEntry>& completion) const {
    for (int i = 0; i < completionCalls; ++i) completion(FakeEntry{HostClock::shared().now(), 1});
  }
  void getTimeline(const TimelineProviderContext&,
                   const TimelineCompletion<FakeEntry>& completion) const {
    const Date now = HostClock::shared().now();
    for (int i = 0; i < completionCalls; ++i) {
      completion(Timeline<FakeEntry>({{now, 1}, {now + 3600, 2}},
                                     TimelineReloadPolicy::after(now + 7200)));
    }
  }
};

// A square that is red for count 1 and blue otherwise, over a grey container, tapping "fake://tap".
inline ui::View fakeContent(const FakeEntry& entry) {
  const ui::Color mark = entry.count == 1 ? ui::Color(1, 0, 0) : ui::Color(0, 0, 1);
  return ui::View(mark)
      .frame(20, 20)
      .containerBackground(ui::View(ui::Color(0.5, 0.5, 0.5)))
      .widgetURL("fake://tap");
}

using FakeConfiguration = StaticConfiguration<FakeProvider, ui::View (*)(const FakeEntry&)>;

inline FakeConfiguration fakeConfiguration(std::string kind = "FakeWidget",
                                           int completionCalls = 1) {
  return FakeConfiguration(std::move(kind), FakeProvider{completionCalls}, &fakeContent)
      .configurationDisplayName(ui::LocalizedStringKey("Fake"))
      .description(ui::LocalizedStringKey("A widget for tests."))
      .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemLarge});
}

}  // namespace platform::widgetkit::testing
