/*
 * Checks the conversion between moments, calendar fields and text, plus calendar arithmetic across
 * month ends and summer-time changes. Expected values come from fixed tables and, at the end, from
 * Python's view of the C library's calendar. Tests that depend on local time use a fixture that
 * sets the TZ variable for their duration and puts the old value back; the others name their zone
 * explicitly. Most of them go both ways, formatting a date and parsing the text back to the same
 * moment.
 */
#include "foundation/DateFormat.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace fnd;

namespace {

// Central European time with its summer time, given as a rule so no zone database is needed.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the setenv below may invalidate the pointer from getenv. The
    // rule is in POSIX form, where -1 means one hour east of Greenwich: summer time runs from the
    // last Sunday in March at 02:00 to the last Sunday in October at 03:00.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  // Puts back the former zone; tzset then makes the C library read it, so later tests don't
  // inherit this one.
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // Empty when TZ was not set at all, which differs from being set to an empty string.
  std::optional<std::string> saved_;
};

// The fields are passed on unchecked, which lets the carry test below give month 13 or day 0.
Date gmt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, double frac = 0) {
  DateComponents c;
  c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = s, c.fraction = frac;
  return dateFromComponents(c, TimeZone::gmt());
}

}  // namespace

TEST(DateComponentsTest, KnownMoments) {
  // Weekdays count from 1 for Sunday and days of the year from 1: 1 January 1970, a Thursday, is 5
  // and 1. 29 February 2000 is day 31 + 29 = 60. The moment -1 must round down to 23:59:59 of the
  // day before, not towards zero.
  struct Case {
    double since1970;
    int y, mo, d, h, mi, s, weekday, dayOfYear;
  } cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 5, 1},
      {978307200, 2001, 1, 1, 0, 0, 0, 2, 1},
      {951782400, 2000, 2, 29, 0, 0, 0, 3, 60},
      {-1, 1969, 12, 31, 23, 59, 59, 4, 365},
      {4107542399, 2100, 2, 28, 23, 59, 59, 1, 59},
      {-2208988800, 1900, 1, 1, 0, 0, 0, 2, 1},
  };
  for (const auto& c : cases) {
    DateComponents k = components(Date::from1970(c.since1970), TimeZone::gmt());
    EXPECT_EQ(std::tie(k.year, k.month, k.day, k.hour, k.minute, k.second, k.weekday, k.dayOfYear),
              std::tie(c.y, c.mo, c.d, c.h, c.mi, c.s, c.weekday, c.dayOfYear))
        << c.since1970;
    EXPECT_EQ(gmt(c.y, c.mo, c.d, c.h, c.mi, c.s).since1970(), c.since1970);
  }
}

TEST(DateComponentsTest, OutOfRangeFieldsCarry) {
  EXPECT_EQ(gmt(2025, 13, 1), gmt(2026, 1, 1));
  // Day 0 is the day before the first of the month.
  EXPECT_EQ(gmt(2025, 3, 0), gmt(2025, 2, 28));
  EXPECT_EQ(gmt(2024, 0, 1), gmt(2023, 12, 1));
  EXPECT_EQ(gmt(2025, 1, 1, 25), gmt(2025, 1, 2, 1));
}

// Dates no calendar holds (a damaged archive can carry any number of seconds) give a far year or
// 1970, never an overflow, in every zone.
TEST_F(LocalZone, AbsurdDatesStayWithinTheCalendar) {
  // Infinity and 1e300 end in the same year, since both are held at one limit; NaN becomes 1970.
  struct Case {
    double since1970;
    const char* year;
  } cases[] = {
      {std::nan(""), "1970"}, {1e300, "287168"}, {HUGE_VAL, "287168"}, {-1e300, "-283229"}, {-HUGE_VAL, "-283229"},
  };
  for (const auto& c : cases) {
    const Date d = Date::from1970(c.since1970);
    // Both zones are tried because the local offset is added to a moment already at the limit and
    // must not push it into another year.
    for (TimeZone zone : {TimeZone::gmt(), TimeZone::local()}) {
      EXPECT_EQ(formatDate(d, "yyyy", zone), c.year) << c.since1970;
      EXPECT_EQ(std::to_string(components(d, zone).year), c.year) << c.since1970;
      EXPECT_FALSE(dateDescription(d, zone).empty());
      EXPECT_TRUE(std::isfinite(startOfDay(d, zone).since1970())) << c.since1970;
      // Adding a month at the upper limit goes beyond it, and the result must still be a finite
      // number.
      EXPECT_TRUE(std::isfinite(addingMonths(d, 1, zone).since1970())) << c.since1970;
    }
  }
}

TEST(DatePatterns, FormatInGMT) {
  // The fraction shows that digits are cut, not rounded: 0.0429 gives 042 for SSS, where rounding
  // would give 043. The day of the year, D, is 31 + 28 + 7 = 66.
  const Date d = gmt(2026, 3, 7, 14, 5, 9, 0.0429);
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss.SSS", "2026-03-07 14:05:09.042"},
      {"MMddyyyy_HHmmss", "03072026_140509"},
      {"yyyy-MM-dd", "2026-03-07"},
      {"yy/M/d h:m a", "26/3/7 2:5 PM"},
      {"EEE, dd MMM yyyy", "Sat, 07 Mar 2026"},
      {"EEEE MMMM", "Saturday March"},
      {"'at' HH'h' '''quoted'''", "at 14h 'quoted'"},
      {"D kk KK Z ZZZZZ", "66 14 02 +0000 Z"},
      {"SSSSSS S", "042900 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDate(d, c.pattern, TimeZone::gmt()), c.text) << c.pattern;
  // Midnight is hour 12 for h and hour 24 for k, not 0.
  EXPECT_EQ(formatDate(gmt(2026, 1, 1, 0, 0, 0), "h a k", TimeZone::gmt()), "12 AM 24");
  // 14:05 less three and a half hours is 10:35.
  EXPECT_EQ(formatDate(d, "HH:mm ZZZZZ", TimeZone::fixed(-(3 * 3600 + 1800))), "10:35 -03:30");
}

TEST_F(LocalZone, RegistryDateTextRoundTrips) {
  const char* kPattern = "yyyy-MM-dd HH:mm:ss.SSS";
  struct Case {
    Date date;
    const char* local;
  } cases[] = {
      {gmt(2026, 1, 15, 11, 0, 0, 0.5), "2026-01-15 12:00:00.500"},   // winter: +0100
      {gmt(2026, 7, 15, 11, 0, 0, 0.123), "2026-07-15 13:00:00.123"},  // summer: +0200
      {gmt(2026, 12, 31, 23, 30, 0, 0.999), "2027-01-01 00:30:00.999"},
      {gmt(1999, 12, 31, 22, 59, 59), "1999-12-31 23:59:59.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDate(c.date, kPattern), c.local);
    auto back = parseDate(c.local, kPattern);
    ASSERT_TRUE(back) << c.local;
    // A tolerance, because fractions such as 0.123 have no exact double; whole seconds are
    // compared exactly in the tests that follow.
    EXPECT_NEAR(back->since1970(), c.date.since1970(), 1e-6) << c.local;
    // And in GMT.
    std::string g = formatDate(c.date, kPattern, TimeZone::gmt());
    auto backG = parseDate(g, kPattern, TimeZone::gmt());
    ASSERT_TRUE(backG) << g;
    EXPECT_NEAR(backG->since1970(), c.date.since1970(), 1e-6) << g;
  }
}

TEST_F(LocalZone, StampPatternRoundTrips) {
  const Date d = gmt(2026, 11, 2, 8, 4, 3);
  // Summer time has ended by November, so 08:04:03 GMT is 09:04:03 local time.
  EXPECT_EQ(formatDate(d, "MMddyyyy_HHmmss"), "11022026_090403");
  auto back = parseDate("11022026_090403", "MMddyyyy_HHmmss");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
}

TEST_F(LocalZone, DescriptionRoundTrips) {
  struct Case {
    Date date;
    TimeZone zone;
    const char* text;
  } cases[] = {
      {gmt(2026, 3, 1, 13, 5, 9), TimeZone::local(), "2026-03-01 14:05:09 +0100"},
      {gmt(2026, 6, 1, 13, 5, 9), TimeZone::local(), "2026-06-01 15:05:09 +0200"},
      {gmt(2026, 6, 1, 13, 5, 9), TimeZone::gmt(), "2026-06-01 13:05:09 +0000"},
      {gmt(2001, 1, 1), TimeZone::fixed(-8 * 3600), "2000-12-31 16:00:00 -0800"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateDescription(c.date, c.zone), c.text);
    // No zone is passed: the offset written in the text is enough to find the moment again.
    auto back = parseDateDescription(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.date) << c.text;
  }
  // Two letters differ from strftime here: %F gives milliseconds rather than a date, and %e has no
  // leading space for a one-digit day. Day 152 is 151 days up to the end of May plus 1.
  EXPECT_EQ(formatCalendar(gmt(2026, 6, 1, 13, 5, 9, 0.25), "%a %b %e %I:%M:%S.%F %p %j %Z %%", TimeZone::gmt()),
            "Mon Jun 1 01:05:09.250 PM 152 GMT %");
}

TEST(DatePatterns, StrictParsing) {
  // The text must be used up to its end and its fields must name a real date. A field followed by
  // a separator may be short, as in "2026-04-3", but adjacent fields take their full width, so a
  // missing digit can't shift the ones after it. Names of months and AM/PM match in either case.
  struct Case {
    const char* text;
    const char* pattern;
    bool ok;
  } cases[] = {
      {"2026-02-29 00:00:00.000", "yyyy-MM-dd HH:mm:ss.SSS", false},  // not a leap year
      {"2024-02-29 00:00:00.000", "yyyy-MM-dd HH:mm:ss.SSS", true},
      {"2026-13-01", "yyyy-MM-dd", false},
      {"2026-00-01", "yyyy-MM-dd", false},
      {"2026-04-31", "yyyy-MM-dd", false},
      {"2026-04-30 24:00:00", "yyyy-MM-dd HH:mm:ss", false},
      {"2026-04-30 23:60:00", "yyyy-MM-dd HH:mm:ss", false},
      {"2026-04-30 trailing", "yyyy-MM-dd", false},
      {"2026-04-3", "yyyy-MM-dd", true},
      {"2026/04/30", "yyyy-MM-dd", false},
      {"", "yyyy-MM-dd", false},
      {"0402026_101010", "MMddyyyy_HHmmss", false},  // adjacent fields take their full width
      {"04302026_10101", "MMddyyyy_HHmmss", false},
      {"2026-04-30 10:00:00 +05:30", "yyyy-MM-dd HH:mm:ss ZZZZZ", true},
      {"2026-04-30 10:00:00 +2400", "yyyy-MM-dd HH:mm:ss Z", false},
      {"30 apr 2026", "dd MMM yyyy", true},
      {"Thu, 30 April 2026", "EEE, dd MMMM yyyy", true},
      {"13:00 PM", "hh:mm a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseDate(c.text, c.pattern, TimeZone::gmt()).has_value(), c.ok) << c.text << " / " << c.pattern;

  // 10:00 at +05:30 is 04:30 GMT.
  EXPECT_EQ(*parseDate("2026-04-30 10:00:00 +05:30", "yyyy-MM-dd HH:mm:ss ZZZZZ", TimeZone::gmt()),
            gmt(2026, 4, 30, 4, 30));
  // 12 AM is hour 0 and 12 PM is hour 12. Fields the pattern lacks are taken from 1 January 1970.
  EXPECT_EQ(*parseDate("12:15 AM", "hh:mm a", TimeZone::gmt()), gmt(1970, 1, 1, 0, 15));
  EXPECT_EQ(*parseDate("12:15 pm", "hh:mm a", TimeZone::gmt()), gmt(1970, 1, 1, 12, 15));
  // A zone in the text wins over the one passed in, else the result would be 09:00 GMT.
  EXPECT_EQ(*parseDate("2026-04-30 10:00:00 GMT", "yyyy-MM-dd HH:mm:ss z", TimeZone::fixed(3600)),
            gmt(2026, 4, 30, 10));
}

TEST(DatePatterns, TwoDigitYearsStayNearNow) {
  // The expected years are derived from today's, so the test doesn't age. If it were 2026, "36"
  // would give 2036, but "56" would be 1956, since 2056 lies too far ahead.
  const int thisYear = components(Date::now(), TimeZone::gmt()).year;
  auto yearOf = [](const char* text) { return components(*parseDate(text, "yy", TimeZone::gmt()), TimeZone::gmt()).year; };
  const int nearFuture = (thisYear + 10) % 100;
  const int farFuture = (thisYear + 30) % 100;
  EXPECT_EQ(yearOf(fmt::format("{:02}", nearFuture).c_str()), thisYear + 10);
  EXPECT_EQ(yearOf(fmt::format("{:02}", farFuture).c_str()), thisYear + 30 - 100);
}

TEST_F(LocalZone, CalendarArithmetic) {
  // Months run across years: 13 months before January 2026 is December 2024. The day is clamped
  // when the target month is shorter, also for whole years: 29 February 2024 plus one year is 28
  // February 2025.
  struct Case {
    const char* start;
    int years, months, days;
    const char* result;
  } cases[] = {
      {"2026-01-31 10:00:00", 0, 1, 0, "2026-02-28 10:00:00"},   // clamped to the month's end
      {"2024-01-31 10:00:00", 0, 1, 0, "2024-02-29 10:00:00"},
      {"2024-02-29 10:00:00", 1, 0, 0, "2025-02-28 10:00:00"},
      {"2026-03-31 10:00:00", 0, -1, 0, "2026-02-28 10:00:00"},
      {"2026-12-15 10:00:00", 0, 1, 0, "2027-01-15 10:00:00"},
      {"2026-01-15 10:00:00", 0, -13, 0, "2024-12-15 10:00:00"},
      {"2026-03-28 12:00:00", 0, 0, 1, "2026-03-29 12:00:00"},   // over the spring change: same wall time
      {"2026-10-24 12:00:00", 0, 0, 2, "2026-10-26 12:00:00"},
      {"2026-01-01 00:00:00", 0, 0, -1, "2025-12-31 00:00:00"},
      {"2026-01-31 10:00:00", 0, 1, 1, "2026-03-01 10:00:00"},  // months first, then days
  };
  const char* kPattern = "yyyy-MM-dd HH:mm:ss";
  for (const auto& c : cases) {
    Date start = *parseDate(c.start, kPattern);
    EXPECT_EQ(formatDate(addingCalendar(start, c.years, c.months, c.days), kPattern), c.result)
        << c.start << " + " << c.years << "y " << c.months << "m " << c.days << "d";
  }
  // A day over the spring change is 23 hours long; hours are elapsed time.
  Date before = *parseDate("2026-03-28 12:00:00", kPattern);
  // Noon on the 28th is 11:00 GMT and noon on the 29th is 10:00 GMT, so the two are 23 hours
  // apart. Adding 24 hours instead lands on 13:00.
  EXPECT_EQ(addingDays(before, 1).since(before), 23 * 3600.0);
  EXPECT_EQ(formatDate(addingCalendar(before, 0, 0, 0, 24), kPattern), "2026-03-29 13:00:00");
}

TEST_F(LocalZone, StartOfDay) {
  const char* kPattern = "yyyy-MM-dd HH:mm:ss.SSS";
  EXPECT_EQ(formatDate(startOfDay(*parseDate("2026-07-04 23:59:59.999", kPattern)), kPattern), "2026-07-04 00:00:00.000");
  // The offset at midnight is +1 but at noon already +2. Taking 12 hours off noon would end at
  // 23:00 on the 28th, so midnight has to be worked out with its own offset.
  EXPECT_EQ(formatDate(startOfDay(*parseDate("2026-03-29 12:00:00.000", kPattern)), kPattern), "2026-03-29 00:00:00.000");
  Date d = gmt(2026, 7, 4, 23, 30);
  EXPECT_EQ(startOfDay(d, TimeZone::gmt()), gmt(2026, 7, 4));
  // 23:30 GMT is 01:30 on the 5th, whose midnight is 22:00 GMT on the 4th.
  EXPECT_EQ(startOfDay(d), gmt(2026, 7, 4, 22));  // already the 5th in local summer time
}

#include <random>
#include <sstream>

#include "PythonOracle.h"

TEST_F(LocalZone, LocalCalendarAgreesWithPython) {
  // Moments from 1902 to 2100, so both the civil-date arithmetic and the summer-time rule are
  // checked against the C library as Python sees it.
  std::mt19937_64 rng(7);
  std::vector<std::int64_t> moments;
  // The generator has a fixed seed, so each run checks the same 500 moments, from -2.1 up to just
  // below 4.1 billion seconds.
  for (int i = 0; i < 500; ++i) moments.push_back(-2100000000LL + static_cast<std::int64_t>(rng() % 6200000000ULL));
  // The last second before and the first second of each change in 2026: 29 March and 25 October,
  // both at 01:00 GMT.
  for (std::int64_t edge : {1774746000LL - 1, 1774746000LL, 1792890000LL - 1, 1792890000LL}) moments.push_back(edge);
  std::string input;
  for (auto m : moments) input += std::to_string(m) + "\n";
  // One Python process answers for all the moments, one line each and in the same order. It has to
  // see the TZ rule from SetUp for the comparison to mean anything.
  auto out = oracle::runPython(
      "import sys, time\n"
      "time.tzset()\n"
      "for line in sys.stdin:\n"
      "    print(time.strftime('%Y-%m-%d %H:%M:%S %a %j %z', time.localtime(int(line))))\n",
      input);
  ASSERT_TRUE(out) << "python3 failed";
  std::istringstream lines(*out);
  std::string expected;
  for (auto m : moments) {
    ASSERT_TRUE(std::getline(lines, expected));
    const Date d = Date::from1970(static_cast<double>(m));
    // Both formatters are held against the same line; DDD pads the day of the year to three digits
    // as %j does.
    EXPECT_EQ(formatDate(d, "yyyy-MM-dd HH:mm:ss EEE DDD Z"), expected) << m;
    EXPECT_EQ(formatCalendar(d, "%Y-%m-%d %H:%M:%S %a %j %z"), expected) << m;
    auto back = parseDateDescription(dateDescription(d));
    ASSERT_TRUE(back) << m;
    // Exact, since the moments are whole seconds and the description carries its offset. That
    // keeps apart the two moments that share a wall time in the autumn change.
    EXPECT_EQ(*back, d) << m;
  }
}
