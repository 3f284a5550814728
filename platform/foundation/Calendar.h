#pragma once

// The Gregorian calendar in one time zone: days, their starts, wall-clock times and the
// arithmetic the scheduler, the statistics and the widget do on them.
//
// Offsets come from the system's time-zone database (the TZif files under `TZDIR`, by default
// /usr/share/zoneinfo), read once per zone into a table of transitions; the day arithmetic
// itself is done here on civil dates, so the hot calls (`startOfDay`, `addingDays`,
// `isDateInSameDay`, `hour`) cost a table lookup or two and no call into the zone library. A
// Calendar is a small value, cheap to copy; every member function is const and may run on any
// thread.
//
// Results are `std::optional` where a calendar can fail to form a date: a non-finite input,
// a result more than about 3 million years from 2001, or a time of day out of range.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform {

// The civil fields of a date in a calendar's time zone. `weekday` runs 1 (Sunday) to 7
// (Saturday) as in the original's calendar; months and days start at 1.
struct DateComponents {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // filled by Calendar::components; ignored by Calendar::date(from:)

  friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

class Calendar {
 public:
  class Zone;  // a zone's transition table, shared by every Calendar of that zone

  // The Gregorian calendar of the given IANA zone ("Asia/Shanghai", "UTC", "GMT+08:00");
  // nothing for a zone that neither ICU nor the database's list of zones knows.
  static std::optional<Calendar> gregorian(std::string_view timeZoneId);

  // The Gregorian calendar of the current time zone: the zone set by `ScopedCurrentTimeZone`
  // while one is alive, else the system's zone as the C library finds it (`TZ`, else
  // /etc/localtime), followed while the process runs. Each call looks at the values of `TZ` and
  // `TZDIR` and at the zone file they lead to: its name (a link put in another's place) and the
  // file at its end (inode, size, times of the last write and change). When any of them differs
  // from the last call the zone is read again, so a changed zone is used from the next call on;
  // otherwise a call costs a `stat` or two (a link and its file) and no reading. A zone of the
  // database is read once per name (new rules of the same zone, as from a tzdata upgrade, show
  // after a restart); a file outside it is read again whenever it changes. Any thread.
  static Calendar current();

  // The system's zone as the C library finds it now: `TZ` when set (a zone of the database,
  // or a TZif file's path; empty or unreadable is UTC), else /etc/localtime.
  static Calendar system();

  // The zone's IANA identifier.
  const std::string& timeZoneId() const;

  // The weekday that weeks start on, 1 (Sunday, the default) to 7 (Saturday).
  int firstWeekday() const { return firstWeekday_; }
  // A copy of this calendar whose weeks start on `weekday` (taken modulo 7 into 1...7).
  Calendar withFirstWeekday(int weekday) const;

  // Seconds east of UTC in force at `date`.
  int utcOffsetSeconds(Date date) const;

  // The first moment of the day holding `date`. Where midnight does not exist (a clock change
  // at 00:00, as in America/Santiago) that is the first moment after the gap, e.g. 01:00.
  std::optional<Date> startOfDay(Date date) const;

  // The first moment of the local date `days` dates after the one holding `date` (before it when
  // `days` is negative), however long the days between: the day boundary that "tomorrow",
  // "yesterday" and day series are made of. A skipped midnight gives the first moment after the
  // gap (01:00 in Havana on 2024-03-10); a repeated one its first occurrence. A date the zone never
  // had (Pacific/Apia skipped 2011-12-30) is passed over in the direction of the step, so one day
  // on from 29 Dec is 31 Dec and one day back from 31 Dec is 29 Dec: a step other than 0 never
  // gives the day it started from. `days` 0 gives `startOfDay(date)`.
  std::optional<Date> startOfDayAfter(Date date, long long days) const;

  // `date` moved by `days` calendar days keeping its wall-clock time across daylight-saving
  // changes (adding one day to 12:00 on the day before a change gives 12:00, 23 or 25 hours
  // on). A wall-clock time the target day skips is pushed forward by the gap (02:30 gives
  // 03:30); one it has twice resolves to the first. `days` 0 gives `date` unchanged.
  std::optional<Date> addingDays(Date date, long long days) const;

  // `date` moved by `weeks` weeks of seven calendar days, as `addingDays`.
  std::optional<Date> addingWeeks(Date date, long long weeks) const;

  // The start of the week holding `date`: the start of the latest day on or before it that
  // falls on `firstWeekday()`.
  std::optional<Date> startOfWeek(Date date) const;

  // True when both dates fall on the same calendar day of this calendar's zone.
  bool isDateInSameDay(Date a, Date b) const;

  // Hour 0-23 and minute 0-59 of `date` in this zone (0 for a non-finite date).
  int hour(Date date) const;
  int minute(Date date) const;

  // The moment at `hour`:`minute`:`second` on the day holding `date`. A time the day skips
  // resolves to the first moment after the gap (02:30 on a spring-forward day at 02:00 gives
  // 03:00); a time the day has twice resolves to its first occurrence. Nothing when a field
  // is out of range (hour 0-23, minute and second 0-59) or the date is not finite.
  std::optional<Date> date(int hour, int minute, int second, Date of) const;

  // The civil fields of `date`; nothing for a non-finite date. Seconds are truncated.
  std::optional<DateComponents> components(Date date) const;

  // The moment the fields name (weekday ignored). Fields out of range carry over as in the
  // original's lenient calendar (month 13 is January of the next year, day 0 the last day of
  // the month before). A skipped wall-clock time is pushed forward by the gap; a repeated
  // one resolves to its first occurrence.
  std::optional<Date> date(const DateComponents& components) const;

  // Two calendars are equal when they have the same zone and first weekday.
  friend bool operator==(const Calendar& a, const Calendar& b);

 private:
  explicit Calendar(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
  static Calendar fromZoneFile(const std::string& path);

  std::shared_ptr<const Zone> zone_;
  int firstWeekday_ = 1;
};

// Replaces the zone of `Calendar::current()` for its lifetime (tests); the previous override,
// if any, comes back when it ends. Affects every thread. Throws std::invalid_argument for an
// unknown zone.
class ScopedCurrentTimeZone {
 public:
  explicit ScopedCurrentTimeZone(std::string_view timeZoneId);
  ~ScopedCurrentTimeZone();
  ScopedCurrentTimeZone(const ScopedCurrentTimeZone&) = delete;
  ScopedCurrentTimeZone& operator=(const ScopedCurrentTimeZone&) = delete;

 private:
  std::optional<Calendar> previous_;
};

}  // namespace platform
