#include "platform/foundation/Calendar.h"

#include <gtest/gtest.h>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryDirectory.h"

#include <unistd.h>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <thread>

namespace platform {
namespace {

Date utc(const char* iso) { return *parseIso8601(iso); }

Calendar zone(const char* id) { return *Calendar::gregorian(id); }

// ICU's own calendar, as the oracle: the same zone, proleptic Gregorian, a repeated wall-clock
// time read as its first occurrence and a skipped one by the given option.
class IcuOracle {
 public:
  explicit IcuOracle(const char* zoneId) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_ = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)), status);
    calendar_->setGregorianChange(-1e300, status);
    calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    EXPECT_TRUE(U_SUCCESS(status));
  }

  DateComponents fields(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(date.unixTime() * 1000.0, status);
    DateComponents c;
    c.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
    c.month = calendar_->get(UCAL_MONTH, status) + 1;
    c.day = calendar_->get(UCAL_DATE, status);
    c.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar_->get(UCAL_MINUTE, status);
    c.second = calendar_->get(UCAL_SECOND, status);
    c.weekday = calendar_->get(UCAL_DAY_OF_WEEK, status);
    return c;
  }

  Date at(const DateComponents& c, UCalendarWallTimeOption skipped) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setSkippedWallTimeOption(skipped);
    calendar_->clear();
    calendar_->set(UCAL_EXTENDED_YEAR, c.year);
    calendar_->set(UCAL_MONTH, c.month - 1);
    calendar_->set(UCAL_DATE, c.day);
    calendar_->set(UCAL_HOUR_OF_DAY, c.hour);
    calendar_->set(UCAL_MINUTE, c.minute);
    calendar_->set(UCAL_SECOND, c.second);
    const UDate millis = calendar_->getTime(status);
    EXPECT_TRUE(U_SUCCESS(status));
    return Date::fromUnixTime(millis / 1000.0);
  }

 private:
  std::unique_ptr<icu::GregorianCalendar> calendar_;
};

using platform::testing::ScopedEnvironment;

const std::filesystem::path systemDatabase = "/usr/share/zoneinfo";

TEST(CalendarTest, WhichZonesAreKnown) {
  const Date july = utc("2025-07-01T12:00:00Z");
  struct Case {
    const char* id;
    std::optional<int> offsetHours;  // nothing: refused
    const char* reportedId;
  } cases[] = {
      {"Asia/Shanghai", 8, "Asia/Shanghai"},
      {"US/Pacific", -7, "US/Pacific"},                // a link of the database
      {"PST", -7, "PST"},                              // ICU's alias, which the database lacks
      {"GMT+8", 8, "GMT+08:00"},                       // ICU's custom fixed offset
      {"America/Coyhaique", -3, "America/Coyhaique"},  // newer than ICU's data
      {"Mars/Olympus_Mons", {}, ""},
      {"", {}, ""},
      {"asia/shanghai", {}, ""},
      {"localtime", {}, ""},
      {"posixrules", {}, ""},
      {"right/UTC", {}, ""},
      {"zone.tab", {}, ""},
      {"/usr/share/zoneinfo/Asia/Tokyo", {}, ""},
      {"../zoneinfo/Asia/Tokyo", {}, ""},
      {"Asia/../Asia/Tokyo", {}, ""},
      {"Fixed/UTC+01:00:00", {}, ""},
      {"file:Asia/Tokyo", {}, ""},
  };
  for (const Case& c : cases) {
    const auto calendar = Calendar::gregorian(c.id);
    ASSERT_EQ(calendar.has_value(), c.offsetHours.has_value()) << c.id;
    if (!calendar) continue;
    EXPECT_EQ(calendar->timeZoneId(), c.reportedId);
    EXPECT_EQ(calendar->utcOffsetSeconds(july), *c.offsetHours * 3600) << c.id;
  }
}

// A database of the test's own in TZDIR: its files give the rules, even for a zone ICU has data
// for, and its list of zones says which new names exist.
TEST(CalendarTest, RulesComeFromTheDatabaseInTzdir) {
  const platform::testing::TemporaryDirectory database;
  std::filesystem::create_directories(database.path() / "Europe");
  std::filesystem::create_directories(database.path() / "Test");
  std::filesystem::copy_file(systemDatabase / "America/New_York",
                             database.path() / "Europe/Tirane");
  std::filesystem::copy_file(systemDatabase / "Asia/Kathmandu", database.path() / "Test/Listed");
  std::filesystem::copy_file(systemDatabase / "Asia/Kathmandu", database.path() / "Test/Unlisted");
  std::ofstream(database.path() / "tzdata.zi")
      << "# version test\nZ Test/Listed 5:41:16 - LMT 1920\n";
  const ScopedEnvironment tzdir("TZDIR", database.path().c_str());

  const Date july = utc("2025-07-01T12:00:00Z");
  EXPECT_EQ(zone("Europe/Tirane").utcOffsetSeconds(july), -4 * 3600);
  EXPECT_EQ(zone("Europe/Tirane").startOfDay(july), utc("2025-07-01T04:00:00Z"));
  EXPECT_EQ(zone("Test/Listed").utcOffsetSeconds(july), 5 * 3600 + 45 * 60);
  EXPECT_FALSE(Calendar::gregorian("Test/Unlisted"));
  EXPECT_FALSE(Calendar::gregorian("Europe/Andorra"));  // known to ICU, absent from this database
}

TEST(CalendarTest, SystemZoneFollowsTz) {
  const platform::testing::TemporaryDirectory folder;
  std::filesystem::copy_file(systemDatabase / "Asia/Almaty", folder.path() / "copy");
  const std::string copy = (folder.path() / "copy").string();
  const std::string linked = (systemDatabase / "America/Nuuk").string();
  const Date july = utc("2025-07-01T12:00:00Z");
  struct Case {
    const char* tz;
    const char* id;  // nullptr: not checked
    int offsetHours;
  } cases[] = {
      {"Asia/Almaty", "Asia/Almaty", 5},
      {":America/Asuncion", "America/Asuncion", -3},
      {"US/Pacific", "US/Pacific", -7},
      {linked.c_str(), "America/Nuuk", -1},
      {copy.c_str(), nullptr, 5},  // a file outside the database: its own rules
      {"", "UTC", 0},
      {"Nowhere/Atall", "UTC", 0},
      {"PST", "UTC", 0},  // no such file: the C library falls back to UTC too
  };
  for (const Case& c : cases) {
    const ScopedEnvironment tz("TZ", c.tz);
    const Calendar system = Calendar::system();
    if (c.id) {
      EXPECT_EQ(system.timeZoneId(), c.id) << c.tz;
    }
    EXPECT_EQ(system.utcOffsetSeconds(july), c.offsetHours * 3600) << c.tz;
  }
}

// The laptop goes from Shanghai to Tokyo while the app runs: the next call is in Tokyo, however
// the change reaches the zone's name or file.
TEST(CalendarTest, CurrentZoneFollowsTheSystemWhileTheProcessRuns) {
  namespace fs = std::filesystem;
  enum class Change { tzValue, linkReplaced, fileReplaced, fileRewritten };
  const struct Case {
    const char* name;
    Change change;
  } cases[] = {
      {"TZ names another zone", Change::tzValue},
      {"the link TZ names now leads to another zone", Change::linkReplaced},
      {"another zone's file is put in place of the one TZ names", Change::fileReplaced},
      {"the file TZ names is rewritten with another zone", Change::fileRewritten},
  };
  const fs::path shanghai = systemDatabase / "Asia/Shanghai";
  const fs::path tokyo = systemDatabase / "Asia/Tokyo";
  const Date july = utc("2025-07-01T12:00:00Z");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::testing::TemporaryDirectory folder;
    const fs::path named = folder.path() / "localtime";
    const fs::path next = folder.path() / "next";
    if (c.change == Change::linkReplaced) {
      fs::create_symlink(shanghai, named);
    } else {
      fs::copy_file(shanghai, named);
    }
    const ScopedEnvironment tz("TZ", c.change == Change::tzValue ? "Asia/Shanghai" : named.c_str());
    EXPECT_EQ(Calendar::current().utcOffsetSeconds(july), 8 * 3600);
    EXPECT_EQ(Calendar::current(), Calendar::current());

    std::optional<ScopedEnvironment> moved;
    switch (c.change) {
      case Change::tzValue: moved.emplace("TZ", "Asia/Tokyo"); break;
      case Change::linkReplaced:
        fs::create_symlink(tokyo, next);
        fs::rename(next, named);
        break;
      case Change::fileReplaced:
        fs::copy_file(tokyo, next);
        fs::rename(next, named);
        break;
      case Change::fileRewritten:
        fs::copy_file(tokyo, named, fs::copy_options::overwrite_existing);
        break;
    }
    EXPECT_EQ(Calendar::current().utcOffsetSeconds(july), 9 * 3600);
    if (c.change == Change::tzValue || c.change == Change::linkReplaced) {
      EXPECT_EQ(Calendar::current().timeZoneId(), "Asia/Tokyo");
    }
  }
}

TEST(CalendarTest, MidnightSkippedInSantiagoStartsTheDayAtOne) {
  const Calendar santiago = zone("America/Santiago");
  // 2022-09-11: clocks go from 00:00 (-04) to 01:00 (-03).
  const Date noon = utc("2022-09-11T15:00:00Z");
  EXPECT_EQ(santiago.startOfDay(noon), utc("2022-09-11T04:00:00Z"));
  EXPECT_EQ(santiago.hour(*santiago.startOfDay(noon)), 1);
  EXPECT_EQ(santiago.date(0, 30, 0, noon), utc("2022-09-11T04:00:00Z"));
  // The day before is 24 h long, the day is 23 h: adding a day keeps 12:00.
  EXPECT_EQ(santiago.addingDays(utc("2022-09-10T16:00:00Z"), 1), noon);
  EXPECT_TRUE(santiago.isDateInSameDay(utc("2022-09-11T04:00:00Z"), utc("2022-09-12T02:59:59Z")));
  EXPECT_FALSE(santiago.isDateInSameDay(utc("2022-09-11T03:59:59Z"), utc("2022-09-11T04:00:00Z")));
}

// Steps go by local dates, whatever the days between them are long, and land on a date's first
// moment: after a skipped midnight (Havana, 2024-03-10 from 00:00 to 01:00), at the first of a
// repeated one (Havana, 2024-11-03, 00:00 to 01:00 twice), past a whole date the zone skipped
// (Apia went from 29 Dec 2011 straight to 31 Dec) in the direction of the step.
TEST(CalendarTest, StartOfDayAfterStepsByLocalDates) {
  const struct {
    const char* zone;
    const char* from;
    long long days;
    const char* expected;
  } cases[] = {
      {"America/Havana", "2024-03-09T23:30:00-05:00", 1, "2024-03-10T01:00:00-04:00"},
      {"America/Havana", "2024-03-10T12:00:00-04:00", 1, "2024-03-11T00:00:00-04:00"},
      {"America/Havana", "2024-03-11T00:00:00-04:00", -1, "2024-03-10T01:00:00-04:00"},
      {"America/Havana", "2024-11-02T22:00:00-04:00", 1, "2024-11-03T00:00:00-04:00"},
      {"America/Havana", "2024-11-03T00:30:00-05:00", 0, "2024-11-03T00:00:00-04:00"},
      {"America/New_York", "2024-03-10T01:30:00-05:00", 1, "2024-03-11T00:00:00-04:00"},
      {"Asia/Shanghai", "2024-02-28T10:00:00+08:00", 366, "2025-02-28T00:00:00+08:00"},
      {"Pacific/Apia", "2011-12-29T12:00:00-10:00", 1, "2011-12-31T00:00:00+14:00"},
      {"Pacific/Apia", "2011-12-28T12:00:00-10:00", 2, "2011-12-31T00:00:00+14:00"},
      {"Pacific/Apia", "2011-12-31T12:00:00+14:00", -1, "2011-12-29T00:00:00-10:00"},
      {"Pacific/Apia", "2012-01-01T12:00:00+14:00", -2, "2011-12-29T00:00:00-10:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zone(c.zone).startOfDayAfter(utc(c.from), c.days), utc(c.expected))
        << c.zone << " " << c.from << " " << c.days;
  }
  const Calendar newYork = zone("America/New_York");
  EXPECT_FALSE(newYork.startOfDayAfter(Date{std::nan("")}, 1));
  EXPECT_FALSE(newYork.startOfDayAfter(Date{1e300}, -1));
  EXPECT_FALSE(newYork.startOfDayAfter(utc("2024-03-10T12:00:00Z"), 1LL << 60));
  EXPECT_FALSE(
      newYork.startOfDayAfter(utc("2024-03-10T12:00:00Z"), std::numeric_limits<long long>::min()));
}

TEST(CalendarTest, SettingATimeOfDayResolvesGapsAndRepeats) {
  const Calendar newYork = zone("America/New_York");
  struct Case {
    const char* day;
    int hour, minute;
    const char* expected;
  } cases[] = {
      {"2024-03-10T12:00:00Z", 2, 30,
       "2024-03-10T07:00:00Z"},  // skipped: first moment after, 03:00 EDT
      {"2024-03-10T12:00:00Z", 3, 0, "2024-03-10T07:00:00Z"},
      {"2024-03-10T12:00:00Z", 1, 59, "2024-03-10T06:59:00Z"},
      {"2024-11-03T12:00:00Z", 1, 30, "2024-11-03T05:30:00Z"},  // repeated: the first, EDT
      {"2024-11-03T12:00:00Z", 21, 0, "2024-11-04T02:00:00Z"},
      {"2024-07-01T03:00:00Z", 21, 0, "2024-07-01T01:00:00Z"},  // 23:00 local on 30 June
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newYork.date(c.hour, c.minute, 0, utc(c.day)), utc(c.expected))
        << c.day << " " << c.hour;
  }
  EXPECT_FALSE(newYork.date(24, 0, 0, utc("2024-03-10T12:00:00Z")));
  EXPECT_FALSE(newYork.date(9, 60, 0, utc("2024-03-10T12:00:00Z")));
  EXPECT_FALSE(newYork.date(-1, 0, 0, utc("2024-03-10T12:00:00Z")));
}

TEST(CalendarTest, AddingDaysKeepsWallClockTimeAndFraction) {
  const Calendar newYork = zone("America/New_York");
  const Date before = utc("2024-03-09T17:00:00.25Z");                        // 12:00:00.25 EST
  EXPECT_EQ(newYork.addingDays(before, 1), utc("2024-03-10T16:00:00.25Z"));  // 12:00:00.25 EDT
  EXPECT_EQ(newYork.addingDays(utc("2024-03-10T16:00:00.25Z"), -1), before);
  // 02:30 does not exist on the target day: pushed on by the gap.
  EXPECT_EQ(newYork.addingDays(utc("2024-03-09T07:30:00Z"), 1), utc("2024-03-10T07:30:00Z"));
  EXPECT_EQ(newYork.addingDays(before, 0), before);
  EXPECT_FALSE(newYork.addingDays(Date{std::nan("")}, 1));
  EXPECT_FALSE(newYork.addingDays(before, 1LL << 60));
  // Without a change the step is exactly whole days of seconds.
  const Calendar shanghai = zone("Asia/Shanghai");
  const Date moment{730000000.123456};
  EXPECT_EQ(shanghai.addingDays(moment, 6)->secondsSinceReferenceDate,
            moment.secondsSinceReferenceDate + 6 * 86400.0);
}

TEST(CalendarTest, LeapDays) {
  const Calendar calendar = zone("UTC");
  struct Case {
    DateComponents fields;
    const char* expected;
  } cases[] = {
      {{2024, 2, 29, 8, 0, 0}, "2024-02-29T08:00:00Z"},
      {{2023, 2, 29, 8, 0, 0}, "2023-03-01T08:00:00Z"},  // lenient carry
      {{2100, 2, 29, 0, 0, 0}, "2100-03-01T00:00:00Z"},
      {{2000, 2, 29, 0, 0, 0}, "2000-02-29T00:00:00Z"},
      {{2024, 13, 1, 0, 0, 0}, "2025-01-01T00:00:00Z"},
      {{2024, 3, 0, 0, 0, 0}, "2024-02-29T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(calendar.date(c.fields), utc(c.expected)) << c.expected;

  EXPECT_EQ(calendar.addingDays(utc("2024-02-28T10:00:00Z"), 1), utc("2024-02-29T10:00:00Z"));
  EXPECT_EQ(calendar.addingDays(utc("2024-02-29T10:00:00Z"), 366), utc("2025-03-01T10:00:00Z"));
  const DateComponents leap = *calendar.components(utc("2024-02-29T23:59:59.9Z"));
  EXPECT_EQ(leap, (DateComponents{2024, 2, 29, 23, 59, 59, 5}));  // a Thursday
}

TEST(CalendarTest, WeeksStartOnTheFirstWeekday) {
  const Calendar sunday = zone("Europe/London");
  const Calendar monday = sunday.withFirstWeekday(2);
  const Date wednesday = utc("2024-03-27T10:00:00Z");
  EXPECT_EQ(sunday.startOfWeek(wednesday), utc("2024-03-24T00:00:00Z"));
  EXPECT_EQ(monday.startOfWeek(wednesday), utc("2024-03-25T00:00:00Z"));  // BST began on the 31st
  EXPECT_EQ(monday.startOfWeek(utc("2024-04-03T10:00:00Z")), utc("2024-03-31T23:00:00Z"));
  EXPECT_EQ(sunday.addingWeeks(wednesday, 1), utc("2024-04-03T09:00:00Z"));
  EXPECT_FALSE(sunday == monday);
}

TEST(CalendarTest, ScopedCurrentZone) {
  {
    ScopedCurrentTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(Calendar::current().timeZoneId(), "Asia/Tokyo");
    {
      ScopedCurrentTimeZone santiago("America/Santiago");
      EXPECT_EQ(Calendar::current().timeZoneId(), "America/Santiago");
    }
    EXPECT_EQ(Calendar::current().timeZoneId(), "Asia/Tokyo");
  }
  EXPECT_THROW(ScopedCurrentTimeZone("Nowhere/Atall"), std::invalid_argument);
}

// Every quarter hour around each clock change of 1990-2040, and random moments over two
// centuries, against ICU's calendar: components, day starts, set times and added days.
class CalendarAgreesWithIcu : public ::testing::TestWithParam<const char*> {};

void compareAt(const Calendar& calendar, IcuOracle& icu, Date date, long long days) {
  const DateComponents fields = *calendar.components(date);
  ASSERT_EQ(fields, icu.fields(date)) << iso8601String(date);
  DateComponents midnight = fields;
  midnight.hour = midnight.minute = midnight.second = 0;
  EXPECT_EQ(calendar.startOfDay(date), icu.at(midnight, UCAL_WALLTIME_NEXT_VALID))
      << iso8601String(date);
  DateComponents target = fields;
  target.hour = (fields.hour * 7 + 2) % 24;
  EXPECT_EQ(calendar.date(target.hour, target.minute, 0, date),
            icu.at({target.year, target.month, target.day, target.hour, target.minute, 0},
                   UCAL_WALLTIME_NEXT_VALID))
      << iso8601String(date);
  DateComponents shifted = fields;
  shifted.day += static_cast<int>(days);
  const Date whole{std::floor(date.secondsSinceReferenceDate)};
  EXPECT_EQ(calendar.addingDays(whole, days), icu.at(shifted, UCAL_WALLTIME_LAST))
      << iso8601String(date) << " + " << days;
  EXPECT_EQ(calendar.date(shifted), icu.at(shifted, UCAL_WALLTIME_LAST)) << iso8601String(date);
  // A step by dates lands on a date's first moment, never on the day it started from; forward
  // that is where the oracle puts the midnight `days` dates on (a skipped one resolved forward).
  const std::optional<Date> stepped = calendar.startOfDayAfter(date, days);
  ASSERT_TRUE(stepped) << iso8601String(date) << " + " << days;
  EXPECT_EQ(calendar.startOfDay(*stepped), stepped) << iso8601String(date) << " + " << days;
  EXPECT_EQ(calendar.isDateInSameDay(*stepped, date), days == 0)
      << iso8601String(date) << " + " << days;
  if (days > 0) {
    midnight.day += static_cast<int>(days);
    EXPECT_EQ(stepped, icu.at(midnight, UCAL_WALLTIME_NEXT_VALID))
        << iso8601String(date) << " + " << days;
  }
}

TEST_P(CalendarAgreesWithIcu, AroundEveryChangeAndAtRandom) {
  const Calendar calendar = zone(GetParam());
  IcuOracle icu(GetParam());
  std::unique_ptr<icu::BasicTimeZone> tz(dynamic_cast<icu::BasicTimeZone*>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(GetParam()))));
  ASSERT_TRUE(tz);
  icu::TimeZoneTransition transition;
  UDate base = utc("1990-01-01T00:00:00Z").unixTime() * 1000.0;
  const UDate end = utc("2040-01-01T00:00:00Z").unixTime() * 1000.0;
  while (tz->getNextTransition(base, false, transition) && transition.getTime() < end) {
    base = transition.getTime();
    const Date at = Date::fromUnixTime(base / 1000.0);
    for (int quarter = -12; quarter <= 12; ++quarter) {
      for (long long days : {-1LL, 1LL}) compareAt(calendar, icu, at + quarter * 900.0, days);
    }
  }
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> moment(
      utc("1905-01-01T00:00:00Z").secondsSinceReferenceDate,
      utc("2600-01-01T00:00:00Z").secondsSinceReferenceDate);
  std::uniform_int_distribution<long long> days(-800, 800);
  for (int i = 0; i < 3000; ++i) compareAt(calendar, icu, Date{moment(random)}, days(random));
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarAgreesWithIcu,
                         ::testing::Values("America/New_York", "America/Santiago", "Europe/London",
                                           "Australia/Lord_Howe", "Pacific/Apia", "Asia/Kolkata",
                                           "UTC"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Offsets, civil fields and day starts against the C library's own reading of the same zone
// (`localtime_r` under `TZ`), from 1970 to 2100: at moments a few hours apart, and around each
// change of offset those moments straddle, found to the second.
class CalendarAgreesWithLibc : public ::testing::TestWithParam<const char*> {};

struct LibcReading {
  long offset;
  int year, month, day, hour, minute, second, weekday;
};

LibcReading libc(std::int64_t unixSeconds) {
  const auto t = static_cast<time_t>(unixSeconds);
  std::tm fields{};
  localtime_r(&t, &fields);
  return {fields.tm_gmtoff, fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,   fields.tm_min,         fields.tm_sec,     fields.tm_wday + 1};
}

void compareWithLibc(const Calendar& calendar, std::int64_t unixSeconds,
                     const LibcReading& expected) {
  const Date date = Date::fromUnixTime(static_cast<double>(unixSeconds));
  ASSERT_EQ(calendar.utcOffsetSeconds(date), expected.offset) << iso8601String(date);
  EXPECT_EQ(calendar.components(date),
            (DateComponents{expected.year, expected.month, expected.day, expected.hour,
                            expected.minute, expected.second, expected.weekday}))
      << iso8601String(date);
  // The day starts at the first moment whose date is this one: the moment before has another.
  const Date start = *calendar.startOfDay(date);
  const auto startSeconds = static_cast<std::int64_t>(start.unixTime());
  const LibcReading first = libc(startSeconds);
  EXPECT_TRUE(first.year == expected.year && first.month == expected.month &&
              first.day == expected.day)
      << iso8601String(date) << " starts " << iso8601String(start);
  EXPECT_NE(libc(startSeconds - 1).day, expected.day)
      << iso8601String(date) << " starts " << iso8601String(start);
}

TEST_P(CalendarAgreesWithLibc, From1970To2100) {
  const ScopedEnvironment tz("TZ", GetParam());
  const Calendar calendar = zone(GetParam());
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> step(10 * 3600, 30 * 3600);
  const auto end = static_cast<std::int64_t>(utc("2100-01-01T00:00:00Z").unixTime());
  std::int64_t previous = 0;
  long previousOffset = libc(0).offset;
  for (std::int64_t t = 0; t < end; t += step(random)) {
    const LibcReading reading = libc(t);
    compareWithLibc(calendar, t, reading);
    if (HasFatalFailure()) return;
    if (reading.offset != previousOffset) {
      std::int64_t lo = previous;
      std::int64_t hi = t;
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (libc(mid).offset == previousOffset ? lo : hi) = mid;
      }
      for (std::int64_t around : {-3600, -1, 0, 1, 1800, 3600}) {
        compareWithLibc(calendar, hi + around, libc(hi + around));
      }
    }
    previous = t;
    previousOffset = reading.offset;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, CalendarAgreesWithLibc,
    ::testing::Values("America/Mexico_City", "America/Asuncion", "America/Nuuk", "Asia/Almaty",
                      "America/Santiago", "Australia/Lord_Howe", "Pacific/Apia",
                      "Africa/Casablanca", "America/Coyhaique", "America/Ciudad_Juarez",
                      "America/Scoresbysund", "Asia/Qostanay", "Africa/Cairo", "Asia/Gaza",
                      "Asia/Tehran", "Asia/Damascus", "Asia/Amman", "Pacific/Fiji", "Europe/Kyiv",
                      "Europe/Volgograd", "America/Havana", "Europe/Dublin", "Europe/London",
                      "America/New_York", "America/St_Johns", "America/Sao_Paulo",
                      "Pacific/Chatham", "Pacific/Kiritimati", "Antarctica/Troll", "Asia/Kathmandu",
                      "Asia/Pyongyang", "Australia/Adelaide", "US/Pacific", "Etc/GMT+12", "UTC"),
    [](const auto& info) {
      std::string name = info.param;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(CalendarTest, SharedAcrossThreads) {
  const Calendar calendar = zone("Europe/Berlin");
  const Date start = utc("2024-01-01T12:00:00Z");
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      Calendar copy = calendar;
      for (int i = 0; i < 2000; ++i) {
        // Past the table's end too, where ICU is asked directly.
        const Date later = *copy.addingDays(start, i * 70);
        if (copy.hour(later) != 13) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace platform
