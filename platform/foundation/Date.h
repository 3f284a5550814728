#pragma once

// A point in time as the kit's files store it: seconds since 2001-01-01T00:00:00Z, as a double.
// Plain value; every function here is pure and may run on any thread.

#include <compare>
#include <cstddef>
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

    constexpr Date operator+(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }
    constexpr Date operator-(double seconds) const { return Date{secondsSinceReferenceDate - seconds}; }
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

// ISO 8601 UTC text with millisecond precision, "2024-03-05T07:08:09.123Z": the form the backend's
// filters take. Milliseconds are truncated, not rounded (after snapping to the nearest
// microsecond, so a date parsed from ".123" writes ".123" again). Years outside 0000-9999 are
// written with a sign and more digits. A non-finite date gives an empty string.
std::string iso8601String(Date date);

// Reads ISO 8601 date-time text as the backend answers it: "YYYY-MM-DDTHH:MM:SS", then an
// optional fraction of 1 to 6 digits after a '.', then "Z" or a "+hh:mm"/"-hh:mm" offset.
// Anything else (missing parts, a bad field range, trailing text) gives nothing.
std::optional<Date> parseIso8601(std::string_view text);

}  // namespace platform

template <>
struct std::hash<platform::Date> {
    std::size_t operator()(platform::Date date) const noexcept {
        // +0.0 and -0.0 compare equal and must hash alike.
        double seconds = date.secondsSinceReferenceDate == 0.0 ? 0.0 : date.secondsSinceReferenceDate;
        return std::hash<double>{}(seconds);
    }
};
