#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <cmath>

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
    for (const Case& c : cases) EXPECT_EQ(iso8601String(Date::fromUnixTime(c.unix)), c.text) << c.unix;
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
    for (const char* text : {"", "2024-03-05", "2024-03-05T07:08:09", "2024-03-05T07:08:09.Z",
                             "2024-03-05T07:08:09.1234567Z", "2024-03-05 07:08:09Z", "2024-13-05T07:08:09Z",
                             "2023-02-29T07:08:09Z", "2024-03-05T24:00:00Z", "2024-03-05T07:60:09Z",
                             "2024-03-05T07:08:09+0800", "2024-03-05T07:08:09+08", "2024-03-05T07:08:09Zjunk",
                             "2024-3-05T07:08:09Z", "2024-03-05T07:08:09z"}) {
        EXPECT_FALSE(parseIso8601(text)) << text;
    }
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
