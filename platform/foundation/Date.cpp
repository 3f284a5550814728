#include "platform/foundation/Date.h"

#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
constexpr auto unixEpochOffset = static_cast<std::int64_t>(Date::unixEpochOffset);

// Seconds since 2001 of 0000-01-01T00:00:00Z and of 10000-01-01T00:00:00Z.
constexpr double isoYearsBegin =
    static_cast<double>(civil::daysFromCivil(0, 1, 1) * secondsPerDay - unixEpochOffset);
constexpr double isoYearsEnd =
    static_cast<double>(civil::daysFromCivil(10000, 1, 1) * secondsPerDay - unixEpochOffset);

// Beyond this the whole seconds no longer fit the integer arithmetic below.
constexpr double writableLimit = 1e18;

// The date of a whole second since 2001 and a count of microseconds into it. Writing and reading
// both build dates here, so the text of a parsed date is found by comparing exact doubles rather
// than by rounding, whatever the distance from 2001.
double dateFromParts(std::int64_t wholeSeconds, std::int64_t micros) {
  return static_cast<double>(wholeSeconds) + static_cast<double>(micros) / 1e6;
}

bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool readChar(std::string_view text, std::size_t& at, char expected) {
  if (at >= text.size() || text[at] != expected) return false;
  ++at;
  return true;
}

}  // namespace

std::string iso8601String(Date date) {
  const double since2001 = date.secondsSinceReferenceDate;
  if (!(std::fabs(since2001) < writableLimit)) return {};

  const double whole = std::floor(since2001);
  auto wholeSeconds = static_cast<std::int64_t>(whole);
  // Snap to the microsecond first (the fraction is exact): 0.123 is stored as 0.12299999...,
  // and must still write ".123".
  auto micros = static_cast<std::int64_t>(std::llround((since2001 - whole) * 1e6));
  if (micros == 1000000) {
    ++wholeSeconds;
    micros = 0;
  }
  int millisecond = static_cast<int>(micros / 1000);
  // Far from 2001 a double is coarser than a microsecond, so the date read from a
  // millisecond's text may lie below it by more than the snap: recognise it by its exact value.
  if (millisecond < 999 && dateFromParts(wholeSeconds, millisecond * 1000) != since2001 &&
      dateFromParts(wholeSeconds, (millisecond + 1) * 1000) == since2001) {
    ++millisecond;
  }

  const std::int64_t seconds = wholeSeconds + unixEpochOffset;
  const std::int64_t days = civil::floorDiv(seconds, secondsPerDay);
  const std::int64_t secondOfDay = seconds - days * secondsPerDay;
  const civil::YearMonthDay ymd = civil::civilFromDays(days);

  char year[32];
  if (ymd.year >= 0 && ymd.year <= 9999) {
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(ymd.year));
  } else {
    std::snprintf(year, sizeof year, "%+05lld", static_cast<long long>(ymd.year));
  }
  char text[80];
  std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%03dZ", year, ymd.month, ymd.day,
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60), millisecond);
  return text;
}

std::optional<Date> parseIso8601(std::string_view text) {
  std::size_t at = 0;
  int year, month, day, hour, minute, second;
  if (!readDigits(text, at, 4, year) || !readChar(text, at, '-') ||
      !readDigits(text, at, 2, month) || !readChar(text, at, '-') ||
      !readDigits(text, at, 2, day) || !readChar(text, at, 'T') || !readDigits(text, at, 2, hour) ||
      !readChar(text, at, ':') || !readDigits(text, at, 2, minute) || !readChar(text, at, ':') ||
      !readDigits(text, at, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }

  std::int64_t micros = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 7) {
      micros = micros * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 6) return std::nullopt;
    for (; digits < 6; ++digits) micros *= 10;
  }

  std::int64_t offsetSeconds = 0;
  if (readChar(text, at, 'Z')) {
    // UTC
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool east = text[at] == '+';
    ++at;
    int offsetHours, offsetMinutes;
    if (!readDigits(text, at, 2, offsetHours) || !readChar(text, at, ':') ||
        !readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (east ? 1 : -1);
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  const std::int64_t unixSeconds = civil::daysFromCivil(year, month, day) * secondsPerDay +
                                   hour * 3600 + minute * 60 + second - offsetSeconds;
  const Date date{dateFromParts(unixSeconds - unixEpochOffset, micros)};
  if (!hasIso8601Year(date)) return std::nullopt;
  return date;
}

bool hasIso8601Year(Date date) {
  return date.secondsSinceReferenceDate >= isoYearsBegin &&
         date.secondsSinceReferenceDate < isoYearsEnd;
}

}  // namespace platform
