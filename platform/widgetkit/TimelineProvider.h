#pragma once

#include <functional>

#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineEntry.h"
#include "platform/widgetkit/TimelineProviderContext.h"

namespace platform::widgetkit {

// Completion handlers of the host's snapshot and timeline requests. A provider calls each
// exactly once per request; the host accepts a call on any thread.
template <TimelineEntry E>
using SnapshotCompletion = std::function<void(E)>;
template <TimelineEntry E>
using TimelineCompletion = std::function<void(Timeline<E>)>;

// What the host asks of a widget's provider:
// - placeholder: an entry at once, shown while the widget has nothing better;
// - getSnapshot: one entry for now (the gallery and quick looks);
// - getTimeline: the entries to show from now on, with the reload policy.
// The host may call these on any thread and may overlap requests.
template <class P>
concept TimelineProvider = TimelineEntry<typename P::Entry> &&
    requires(const P& provider, const TimelineProviderContext& context,
             SnapshotCompletion<typename P::Entry> snapshotCompletion,
             TimelineCompletion<typename P::Entry> timelineCompletion) {
  { provider.placeholder(context) } -> std::same_as<typename P::Entry>;
  provider.getSnapshot(context, snapshotCompletion);
  provider.getTimeline(context, timelineCompletion);
};

}  // namespace platform::widgetkit
