#pragma once

#include "VornKit/model/NotificationTime.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <vector>

namespace vorn {

// When the daily review reminders fire and how many words each announces. Pure; any thread.
struct ReviewNotificationSchedule {
  struct Slot {
    platform::Date date;
    std::int64_t count = 0;

    friend bool operator==(const Slot&, const Slot&) = default;
  };

  // Used when the user has set no reminder times: 21:00.
  static constexpr NotificationTime defaultFireTime{21, 0};

  // One slot per day that has due dates and per daily time (21:00 when none is given), at that
  // time of that day, carrying the day's whole count. Dates before today count on today; dates
  // the calendar cannot place on a day count nowhere. Slots not strictly after `now`, and times
  // the calendar cannot form (out of range), are left out. A time that a clock change skips
  // moves to the first moment after the gap; one it repeats takes its first occurrence.
  // Earliest first; a time listed twice gives two equal slots.
  static std::vector<Slot> aggregate(const std::vector<platform::Date>& dueDates,
                                     const std::vector<NotificationTime>& dailyTimes,
                                     platform::Date now, const platform::Calendar& calendar);
};

}  // namespace vorn
