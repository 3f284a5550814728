#pragma once

#include <concepts>

#include "platform/foundation/Date.h"

namespace platform::widgetkit {

// What the host needs of an entry: the moment from which it is shown, `date()`. Entries carry
// no relevance of their own; the host treats all of them alike.
template <class E>
concept TimelineEntry = std::copy_constructible<E> && requires(const E& entry) {
  { entry.date() } -> std::convertible_to<Date>;
};

}  // namespace platform::widgetkit
