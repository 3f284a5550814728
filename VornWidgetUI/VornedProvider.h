#pragma once

#include <string_view>

#include "VornKit/widget/WidgetSnapshotStore.h"
#include "VornWidgetUI/VornedEntry.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/widgetkit/TimelineProvider.h"

namespace vorn {

// The widget's timeline provider: answers the host's placeholder, snapshot and timeline
// requests from the snapshot file and the day's status rule. It keeps nothing between requests
// but its store: every snapshot and timeline request reads the file afresh. The host's context
// is never read, so every family and the gallery preview get the same entries.
//
// Requests may come on any thread and may overlap; the provider takes no locks and shares no
// mutable state. Each completion handler is called exactly once, on the calling thread, before
// the request returns.
class VornedProvider {
 public:
  using Entry = VornedEntry;

  // The hour from which a day with words still due is at risk; also the second entry's time.
  static constexpr int riskHour = 21;
  // The day length used when the calendar cannot form tomorrow's date.
  static constexpr double fallbackDayLength = 86400;

  // A provider for the snapshot file of `appGroupID`, reading the system clock.
  explicit VornedProvider(std::string_view appGroupID);
  // The same, reading `clock`, which must outlive the provider (tests).
  VornedProvider(std::string_view appGroupID, const platform::Clock& clock);

  const WidgetSnapshotStore& store() const { return store_; }

  // An entry at once, without touching the file: the empty snapshot in the due state.
  VornedEntry placeholder(const platform::widgetkit::TimelineProviderContext& context) const;

  // One entry for now, read from the file.
  void getSnapshot(const platform::widgetkit::TimelineProviderContext& context,
                   const platform::widgetkit::SnapshotCompletion<VornedEntry>& completion) const;

  // The entry for now and, while 21:00 of today is still ahead, one for 21:00; the host asks
  // again after the start of the next day.
  void getTimeline(const platform::widgetkit::TimelineProviderContext& context,
                   const platform::widgetkit::TimelineCompletion<VornedEntry>& completion) const;

 private:
  // Reads the file (or takes the empty snapshot for `date`) and derives the state at `date`
  // in the current calendar.
  VornedEntry makeEntry(platform::Date date) const;

  // The reload date: the start of the day after the one holding `now` in `calendar`, or of the
  // day holding `now` plus a day of seconds when the calendar cannot form that date.
  static platform::Date startOfTomorrow(platform::Date now, const platform::Calendar& calendar);

  WidgetSnapshotStore store_;
  const platform::Clock* clock_;
};

static_assert(platform::widgetkit::TimelineProvider<VornedProvider>);

}  // namespace vorn
