#include "VornKit/model/DueWindow.h"

namespace vorn {

platform::Date DueWindow::endOfToday(platform::Date now, const platform::Calendar& calendar) {
  return calendar.startOfDayAfter(now, 1).value_or(now);
}

bool DueWindow::isDueToday(platform::Date date, platform::Date now,
                           const platform::Calendar& calendar) {
  return date < endOfToday(now, calendar);
}

}  // namespace vorn
