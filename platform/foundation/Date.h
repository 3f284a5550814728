#pragma once

// A point in time as the kit's files store it: seconds since 2001-01-01T00:00:00Z, as a double.
// Plain value; every function here is pure and may run on any thread.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Date {
  // Seconds from 1970-01-01T00:00:00Z to 2001-01-01T00:00:00Z.
  static constexpr double unixEpochOffset = 978307200.0;

  double secondsSinceReferenceDate = 0.0;

  static constexpr Date fromUnixTime(double secondsSince1970) {
    return Date{secondsSince1970 - unixEpochOffset};
  }
  constexpr double unixTime() const { return secondsSinceReferenceDate + unixEpochOffset; }

  // Stand-ins for "long ago" and "far ahead" (the years 0001 and 4001), for sorting and
  // for values that must compare before or after every real date.
  static constexpr Date distantPast() { return Date{-63114076800.0}; }
  static constexpr Date distantFuture() { return Date{63113904000.0}; }

  // Signed seconds from `other` to this date.
  constexpr double timeIntervalSince(Date other) const {
    return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
  }

  constexpr Date operator+(double seconds) const {
    return Date{secondsSinceReferenceDate + seconds};
  }
  constexpr Date operator-(double seconds) const {
    return Date{secondsSinceReferenceDate - seconds};
  }
  constexpr Date& operator+=(double seconds) {
    secondsSinceReferenceDate += seconds;
    return *this;
  }
  constexpr Date& operator-=(double seconds) {
    secondsSinceReferenceDate -= seconds;
    return *this;
  }
  constexpr double operator-(Date other) const { return timeIntervalSince(other); }

  friend constexpr bool operator==(Date, Date) = default;
  friend constexpr auto operator<=>(Date a, Date b) {
    return a.secondsSinceReferenceDate <=> b.secondsSinceReferenceDate;
  }
};

// Proleptic Gregorian civil dates as day counts from 1970-01-01 (H. Hinnant's algorithms),
// for the ISO text and the calendar's arithmetic. Valid far beyond any date the kit meets.
namespace civil {

struct YearMonthDay {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
  friend constexpr bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

constexpr YearMonthDay civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr bool isLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(std::int64_t year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

}  // namespace civil

// ISO 8601 UTC text with millisecond precision, "2024-03-05T07:08:09.123Z": the form the backend's
// filters take. Milliseconds are truncated, not rounded, after snapping to the nearest
// microsecond; and a date that parseIso8601 gives for a millisecond's text writes that text again,
// however far from 2001 (where a double is coarser than a microsecond). Years outside 0000-9999
// are written with a sign and more digits, which parseIso8601 does not read. A non-finite date,
// or one 10^18 seconds or more from 2001, gives an empty string.
std::string iso8601String(Date date);

// Reads ISO 8601 date-time text as the backend answers it: "YYYY-MM-DDTHH:MM:SS", then an
// optional fraction of 1 to 6 digits after a '.', then "Z" or a "+hh:mm"/"-hh:mm" offset.
// Anything else (missing parts, a bad field range, trailing text) gives nothing, and so does an
// instant whose UTC year falls outside 0000-9999 ("0000-01-01T00:00:00+14:00"), whose text
// could not be read back.
std::optional<Date> parseIso8601(std::string_view text);

// Whether the UTC year of `date` is one of 0000-9999, the years whose ISO text reads back.
bool hasIso8601Year(Date date);

}  // namespace platform

template <>
struct std::hash<platform::Date> {
  std::size_t operator()(platform::Date date) const noexcept {
    // +0.0 and -0.0 compare equal and must hash alike.
    double seconds = date.secondsSinceReferenceDate == 0.0 ? 0.0 : date.secondsSinceReferenceDate;
    return std::hash<double>{}(seconds);
  }
};
