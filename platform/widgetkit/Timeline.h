#pragma once

#include <utility>
#include <vector>

#include "platform/widgetkit/TimelineEntry.h"
#include "platform/widgetkit/TimelineReloadPolicy.h"

namespace platform::widgetkit {

// Entries in date order, each shown from its date on, and when to ask for the next timeline.
template <TimelineEntry E>
struct Timeline {
  std::vector<E> entries;
  TimelineReloadPolicy policy;

  Timeline(std::vector<E> entries, TimelineReloadPolicy policy)
      : entries(std::move(entries)), policy(policy) {}

  bool operator==(const Timeline&) const = default;
};

}  // namespace platform::widgetkit
