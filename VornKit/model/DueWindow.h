#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

namespace vorn {

// The due-today rule that the word groups, the review session's cut-off and the statistics
// share: a date is due today when it lies before the start of the next calendar day of `now`,
// however far in the past. Pure; may run on any thread.
struct DueWindow {
  DueWindow() = delete;

  // The start of the day of `now` in `calendar`, plus one calendar day (23 or 25 hours on a
  // daylight-saving day); `now` itself when the calendar cannot form that date.
  static platform::Date endOfToday(platform::Date now, const platform::Calendar& calendar);

  // Whether `date` lies strictly before endOfToday(now, calendar).
  static bool isDueToday(platform::Date date, platform::Date now,
                         const platform::Calendar& calendar);
};

}  // namespace vorn
