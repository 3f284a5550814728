#pragma once

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

namespace vorn {

// The due-today rule that the word groups, the review session's cut-off and the statistics
// share: a date is due today when it lies before the start of the next calendar day of `now`,
// however far in the past. Pure; may run on any thread.
struct DueWindow {
  DueWindow() = delete;

  // The first moment of the local date after that of `now` in `calendar`, as
  // `Calendar::startOfDayAfter` gives it: 23 or 25 hours after the day's start on a
  // daylight-saving day, and the coming midnight also on a day that starts at 01:00 because its
  // own midnight was skipped. `now` itself when the calendar cannot form that date.
  static platform::Date endOfToday(platform::Date now, const platform::Calendar& calendar);

  // Whether `date` lies strictly before endOfToday(now, calendar).
  static bool isDueToday(platform::Date date, platform::Date now,
                         const platform::Calendar& calendar);
};

}  // namespace vorn
