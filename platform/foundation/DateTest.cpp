#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/foundation/Clock.h"

namespace platform {
namespace {

TEST(DateTest, UnixConversion) {
  EXPECT_EQ(Date::fromUnixTime(978307200.0), Date{0.0});
  EXPECT_EQ(Date{-978307200.0}.unixTime(), 0.0);
  EXPECT_EQ(Date{10.0} - Date{4.0}, 6.0);
  EXPECT_LT(Date::distantPast(), Date::distantFuture());
  EXPECT_EQ(std::hash<Date>{}(Date{0.0}), std::hash<Date>{}(Date{-0.0}));
}

TEST(DateTest, FormatsMillisecondsInUtc) {
  struct Case {
    double unix;
    const char* text;
  } cases[] = {
      {1709622489.123, "2024-03-05T07:08:09.123Z"},
      {1709622489.0, "2024-03-05T07:08:09.000Z"},
      {1709622489.9999, "2024-03-05T07:08:09.999Z"},  // truncated, not rounded up
      {0.0, "1970-01-01T00:00:00.000Z"},
      {-0.001, "1969-12-31T23:59:59.999Z"},
      {951782400.5, "2000-02-29T00:00:00.500Z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(iso8601String(Date::fromUnixTime(c.unix)), c.text) << c.unix;
  EXPECT_EQ(iso8601String(Date{NAN}), "");
}

TEST(DateTest, ParsesFractionDigitsAndOffsets) {
  const double base = 1709622489.0;  // 2024-03-05T07:08:09Z
  struct Case {
    const char* text;
    double unix;
  } cases[] = {
      {"2024-03-05T07:08:09Z", base},
      {"2024-03-05T07:08:09.1Z", base + 0.1},
      {"2024-03-05T07:08:09.12Z", base + 0.12},
      {"2024-03-05T07:08:09.123Z", base + 0.123},
      {"2024-03-05T07:08:09.123456Z", base + 0.123456},
      {"2024-03-05T07:08:09.123456+00:00", base + 0.123456},
      {"2024-03-05T15:08:09+08:00", base},
      {"2024-03-05T01:38:09.5-05:30", base + 0.5},
      {"2024-03-04T23:08:09-08:00", base},
      {"2024-02-29T00:00:00Z", 1709164800.0},
  };
  for (const Case& c : cases) {
    const auto date = parseIso8601(c.text);
    ASSERT_TRUE(date) << c.text;
    EXPECT_NEAR(date->unixTime(), c.unix, 1e-6) << c.text;
  }
  // What the backend wrote comes back as the same text.
  EXPECT_EQ(iso8601String(*parseIso8601("2024-03-05T07:08:09.123Z")), "2024-03-05T07:08:09.123Z");
}

TEST(DateTest, RejectsMalformedText) {
  for (const char* text :
       {"", "2024-03-05", "2024-03-05T07:08:09", "2024-03-05T07:08:09.Z",
        "2024-03-05T07:08:09.1234567Z", "2024-03-05 07:08:09Z", "2024-13-05T07:08:09Z",
        "2023-02-29T07:08:09Z", "2024-03-05T24:00:00Z", "2024-03-05T07:60:09Z",
        "2024-03-05T07:08:09+0800", "2024-03-05T07:08:09+08", "2024-03-05T07:08:09Zjunk",
        "2024-3-05T07:08:09Z", "2024-03-05T07:08:09z"}) {
    EXPECT_FALSE(parseIso8601(text)) << text;
  }
}

// Far from 2001 a double holds a millisecond only to tens of microseconds, so any rounding on
// either side once made texts drift by a millisecond (".930" wrote ".929", which read back as
// ".928"'s date).
TEST(DateTest, WrittenTextReadsBackAsItselfInEveryYear) {
  for (const char* text :
       {"9542-03-05T07:08:09.930Z", "1864-07-01T12:34:56.789Z", "2113-11-30T23:59:59.999Z",
        "0000-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z", "1969-12-31T23:59:59.001Z"}) {
    const auto date = parseIso8601(text);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(iso8601String(*date), text);
  }
  char text[32];
  for (int year = 0; year <= 9999; ++year) {
    for (int millisecond = year % 7; millisecond < 1000; millisecond += 61) {
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT07:08:09.%03dZ", year, year % 12 + 1,
                    year % 28 + 1, millisecond);
      const auto date = parseIso8601(text);
      ASSERT_TRUE(date) << text;
      ASSERT_EQ(iso8601String(*date), text);
      // A date just below or above a written one writes a text that reads back as itself too.
      for (const double nearby :
           {std::nextafter(date->secondsSinceReferenceDate, -double(INFINITY)),
            std::nextafter(date->secondsSinceReferenceDate, double(INFINITY))}) {
        const std::string written = iso8601String(Date{nearby});
        const auto reread = parseIso8601(written);
        ASSERT_TRUE(reread) << written;
        ASSERT_EQ(iso8601String(*reread), written);
      }
    }
  }
}

// Only instants in the UTC years 0000-9999 have text that reads back, so only those are read.
TEST(DateTest, ReadsOnlyInstantsInTheFourDigitYears) {
  struct Case {
    const char* text;
    bool read;
  } cases[] = {
      {"0000-01-01T00:00:00+14:00", false},  // 0000-12-31T10:00:00Z of the year -1
      {"0000-01-01T00:00:00.000001+00:01", false}, {"0000-01-01T00:00:00Z", true},
      {"0000-01-01T14:00:00+14:00", true},         {"9999-12-31T23:59:59.999Z", true},
      {"9999-12-31T23:59:59-00:01", false},  // 10000-01-01T00:00:59Z
      {"9999-12-31T09:59:59-14:00", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parseIso8601(c.text).has_value(), c.read) << c.text;

  const Date yearZero = *parseIso8601("0000-01-01T00:00:00Z");
  EXPECT_TRUE(hasIso8601Year(yearZero));
  EXPECT_FALSE(hasIso8601Year(yearZero - 0.001));
  EXPECT_EQ(iso8601String(yearZero - 0.001), "-0001-12-31T23:59:59.999Z");
  const Date yearTenThousand = *parseIso8601("9999-12-31T23:59:59Z") + 1.0;
  EXPECT_FALSE(hasIso8601Year(yearTenThousand));
  EXPECT_TRUE(hasIso8601Year(yearTenThousand - 0.001));
  EXPECT_EQ(iso8601String(yearTenThousand), "+10000-01-01T00:00:00.000Z");
  EXPECT_FALSE(hasIso8601Year(Date{NAN}));
}

TEST(DateTest, WritesOnlyDatesItsArithmeticHolds) {
  EXPECT_EQ(iso8601String(Date{-1e17}).substr(0, 1), "-");
  EXPECT_EQ(iso8601String(Date{1e17}).substr(0, 1), "+");
  for (const double far : {1e18, -1e18, 1e300, -double(INFINITY)})
    EXPECT_EQ(iso8601String(Date{far}), "") << far;
}

TEST(ClockTest, SettableClockMovesOnlyWhenTold) {
  SettableClock clock(Date{100.0});
  EXPECT_EQ(clock.now(), Date{100.0});
  clock.advance(2.5);
  EXPECT_EQ(clock.now(), Date{102.5});
  clock.set(Date{-5.0});
  EXPECT_EQ(clock.now(), Date{-5.0});
  // The system clock is past 2023 and moves forward.
  const Date now = SystemClock::shared().now();
  EXPECT_GT(now, *parseIso8601("2023-01-01T00:00:00Z"));
  EXPECT_LE(now, SystemClock::shared().now());
}

}  // namespace
}  // namespace platform
