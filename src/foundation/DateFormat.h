#pragma once
// Calendar view of fnd::Date: components in a time zone, calendar arithmetic, and text forms.
//
// Two pattern styles are understood:
// - Unicode patterns as date formatters use them ("yyyy-MM-dd HH:mm:ss.SSS", "MMddyyyy_HHmmss"):
//   y yy yyyy, M MM MMM MMMM, d dd, D, H HH, h hh, k, K, m mm, s ss, S.. (fraction, truncated),
//   a (AM/PM), E..EEE (Mon) EEEE (Monday), Z..ZZZ (+0100) ZZZZZ (+01:00, "Z" for GMT),
//   'quoted text' and '' for a quote; other characters stand for themselves.
// - strftime-style calendar formats ("%Y-%m-%d %H:%M:%S %z"): %Y %y %m %d %e %j %H %I %M %S
//   %F (milliseconds) %p %a %A %b %B %z %Z %%.
// Parsing is strict: every field must be in range (Feb 30 fails), the whole text must be used, and
// numeric fields that abut ("MMddyyyy") take exactly their pattern width (the last of such a run
// at least its width). A "yy" year of two digits lands within 80 years before and 20 years after
// now. Missing fields default to 1970-01-01 00:00:00. A parsed zone offset wins over `zone`.
// Month and weekday names are English.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"

namespace fnd {

class TimeZone {
 public:
  static TimeZone local() { return TimeZone(true, 0); }  // the process's zone (TZ), with its rules
  static TimeZone gmt() { return TimeZone(false, 0); }
  static TimeZone fixed(int secondsEastOfGMT) { return TimeZone(false, secondsEastOfGMT); }

  bool isLocal() const { return local_; }
  // Seconds east of GMT in effect at `date`.
  int offsetAt(Date date) const;

 private:
  TimeZone(bool local, int offset) : local_(local), offset_(offset) {}
  bool local_;
  int offset_;
};

struct DateComponents {
  int year = 2001;      // common era; 0 and below are years before 1 CE (astronomical numbering)
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;
  int second = 0;
  double fraction = 0;  // [0, 1) of a second
  int weekday = 0;      // 1 Sunday .. 7 Saturday (filled in by `components`)
  int dayOfYear = 0;    // 1..366 (filled in by `components`)
  int offset = 0;       // seconds east of GMT in effect (filled in by `components`)
};

DateComponents components(Date date, TimeZone zone = TimeZone::local());
// The moment of those components in `zone`; fields out of range carry over (month 13 is January
// of the next year, day 0 the last day of the month before). weekday/dayOfYear/offset are ignored.
Date dateFromComponents(const DateComponents& c, TimeZone zone = TimeZone::local());

// Calendar arithmetic in `zone`. Years and months are added first, the day clamped to the end of
// the resulting month (Jan 31 + 1 month = Feb 28/29); then days, keeping the wall-clock time;
// then hours, minutes and seconds as elapsed time. Negative amounts go back.
Date addingCalendar(Date date, int years, int months, int days, int hours = 0, int minutes = 0, double seconds = 0,
                    TimeZone zone = TimeZone::local());
inline Date addingDays(Date d, int n, TimeZone z = TimeZone::local()) { return addingCalendar(d, 0, 0, n, 0, 0, 0, z); }
inline Date addingMonths(Date d, int n, TimeZone z = TimeZone::local()) { return addingCalendar(d, 0, n, 0, 0, 0, 0, z); }
inline Date addingYears(Date d, int n, TimeZone z = TimeZone::local()) { return addingCalendar(d, n, 0, 0, 0, 0, 0, z); }
// Midnight at the start of the day of `date` in `zone`.
Date startOfDay(Date date, TimeZone zone = TimeZone::local());
int daysInMonth(int year, int month);

std::string formatDate(Date date, std::string_view pattern, TimeZone zone = TimeZone::local());
std::optional<Date> parseDate(std::string_view text, std::string_view pattern, TimeZone zone = TimeZone::local());

std::string formatCalendar(Date date, std::string_view format, TimeZone zone = TimeZone::local());
std::optional<Date> parseCalendar(std::string_view text, std::string_view format, TimeZone zone = TimeZone::local());

// The date description "%Y-%m-%d %H:%M:%S %z" ("2026-03-01 14:05:09 +0100") and its reader.
std::string dateDescription(Date date, TimeZone zone = TimeZone::local());
std::optional<Date> parseDateDescription(std::string_view text);

}  // namespace fnd
