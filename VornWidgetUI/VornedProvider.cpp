#include "VornWidgetUI/VornedProvider.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Calendar.h"

namespace vorn {

namespace widgetkit = platform::widgetkit;

VornedProvider::VornedProvider(std::string_view appGroupID)
    : VornedProvider(appGroupID, platform::SystemClock::shared()) {}

VornedProvider::VornedProvider(std::string_view appGroupID, const platform::Clock& clock)
    : store_(appGroupID), clock_(&clock) {}

VornedEntry VornedProvider::makeEntry(platform::Date date) const {
  auto snapshot = store_.read();
  if (!snapshot) snapshot = WidgetSnapshot::empty(date);
  const WidgetState state =
      WidgetState::derive(*snapshot, date, platform::Calendar::current(), riskHour);
  return VornedEntry(date, std::move(*snapshot), state);
}

// Tomorrow is the local date after today's, not now moved by a day: where a spring change skips
// the evening's last hour (America/Nuuk), that time of day does not exist tomorrow, is pushed into
// the day after, and tomorrow would never be asked for.
platform::Date VornedProvider::startOfTomorrow(platform::Date now,
                                               const platform::Calendar& calendar) {
  if (const auto tomorrow = calendar.startOfDayAfter(now, 1)) return *tomorrow;
  const platform::Date day = now + fallbackDayLength;
  return calendar.startOfDay(day).value_or(day);
}

VornedEntry VornedProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
  const platform::Date date = clock_->now();
  const platform::Date generatedAt = clock_->now();
  return VornedEntry(date, WidgetSnapshot::empty(generatedAt), WidgetState::due);
}

void VornedProvider::getSnapshot(
    const widgetkit::TimelineProviderContext&,
    const widgetkit::SnapshotCompletion<VornedEntry>& completion) const {
  if (!completion) return;
  completion(makeEntry(clock_->now()));
}

void VornedProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const widgetkit::TimelineCompletion<VornedEntry>& completion) const {
  if (!completion) return;
  const platform::Date now = clock_->now();
  const platform::Calendar calendar = platform::Calendar::current();

  std::vector<VornedEntry> entries;
  entries.reserve(2);
  entries.push_back(makeEntry(now));
  // The second entry is read now, not at 21:00: the host shows it from 21:00 on, so a day
  // still open turns to "at risk" without another request.
  if (const auto riskMoment = calendar.date(riskHour, 0, 0, now); riskMoment && *riskMoment > now) {
    entries.push_back(makeEntry(*riskMoment));
  }

  const platform::Date reloadDate = startOfTomorrow(now, calendar);
  completion(widgetkit::Timeline<VornedEntry>(std::move(entries),
                                              widgetkit::TimelineReloadPolicy::after(reloadDate)));
}

}  // namespace vorn
