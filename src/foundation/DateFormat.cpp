/*
 * Converts between absolute dates and calendar fields, and formats and parses dates by pattern.
 * Two pattern syntaxes, Unicode letters and percent directives, are turned into the same token
 * list, so one formatter and one parser serve both. Formatting splits the date into components for
 * a zone and writes token after token. Parsing walks the tokens along the text, collects
 * components, checks them and builds the date again. Both directions rest on day counts from
 * 1970-01-01 in the Gregorian calendar, extended to years before its introduction.
 */
#include "foundation/DateFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "foundation/Strings.h"

namespace fnd {
namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Rounds towards negative infinity, where C++ division cuts towards zero. Moments before 1970 need
// this: second -1 belongs to day -1 with 86399 seconds left over, not to day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Counts days from 1970-01-01. The year is taken to start in March, which puts the leap day last,
// and years are grouped into eras of 400 years, each 146097 days long. For 1970-01-01, y becomes
// 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // (153 * month + 2) / 5, with March as month 0, gives the days before that month: 0, 31, 61, 92
  // and so on.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and eras.
void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. Without the corrections the last day of an
  // era, 146096, would give year 400; with them it is 145999 / 365, which is 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted at the end of the previous March-based year.
  y += m <= 2;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Seconds since 1970 that the calendar code can work with: NaN counts as 1970 itself and anything
// beyond about 285,000 years either way is held at that limit, so an absurd date (from a damaged
// archive, say) gives a far date instead of overflowing the arithmetic below.
double calendarSeconds(Date date) {
  const double s = date.since1970();
  if (std::isnan(s)) return 0.0;
  // components() multiplies by a million and rounds to 64 bits: 9.0e18 microseconds still fit
  // below the maximum of about 9.22e18, with room for the zone offset.
  constexpr double kLimit = 9.0e12;
  return std::clamp(s, -kLimit, kLimit);
}

}  // namespace

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; callers get 0 for a month that does not exist.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// A fixed zone has the same offset at every date. For local time the system's zone rules are asked
// for that very moment, so the answer can differ between summer and winter. The result is in
// seconds, positive east of Greenwich.
int TimeZone::offsetAt(Date date) const {
  if (!local_) return offset_;
  std::time_t t = static_cast<std::time_t>(std::floor(calendarSeconds(date)));
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return 0;
  return static_cast<int>(tm.tm_gmtoff);
}

DateComponents components(Date date, TimeZone zone) {
  DateComponents c;
  c.offset = zone.offsetAt(date);
  // Whole microseconds, so a value written with milliseconds reads back with the same ones.
  const std::int64_t us = std::llround((calendarSeconds(date) + c.offset) * 1e6);
  // Flooring keeps the fraction within 0 to just under 1 and the time of day non-negative, also
  // before 1970.
  const std::int64_t secs = floorDiv(us, 1000000);
  c.fraction = static_cast<double>(us - secs * 1000000) / 1e6;
  const std::int64_t days = floorDiv(secs, 86400);
  const std::int64_t rem = secs - days * 86400;
  std::int64_t y;
  civilFromDays(days, y, c.month, c.day);
  c.year = static_cast<int>(y);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem % 3600 / 60);
  c.second = static_cast<int>(rem % 60);
  // Sunday is 1. Day 0 gives 11 % 7 + 1 = 5, Thursday; adding 7 keeps negative day numbers in
  // range, so day -1 gives 4, Wednesday.
  c.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;  // 1970-01-01 was a Thursday
  c.dayOfYear = static_cast<int>(days - daysFromCivil(y, 1, 1)) + 1;
  return c;
}

// Months and days outside their usual range are carried over, not refused: month 14 of 2023
// becomes February 2024, and day 32 of January becomes 1 February. addingCalendar() and the
// day-of-year case in parse() depend on this. The weekday, dayOfYear and offset fields of the
// components are not read.
Date dateFromComponents(const DateComponents& c, TimeZone zone) {
  const std::int64_t months = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1);
  const std::int64_t y = floorDiv(months, 12);
  const int m = static_cast<int>(months - y * 12) + 1;
  const std::int64_t days = daysFromCivil(y, m, 1) + (c.day - 1);
  const double wall = static_cast<double>(days) * 86400.0 + c.hour * 3600.0 + c.minute * 60.0 + c.second + c.fraction;
  if (!zone.isLocal()) return Date::from1970(wall - zone.offsetAt(Date::from1970(wall)));
  // Local time: take the offset in effect at the guess, then once more at the result, which
  // settles on a valid moment across a change of offset.
  double guess = wall - zone.offsetAt(Date::from1970(wall));
  double second = wall - zone.offsetAt(Date::from1970(guess));
  return Date::from1970(second);
}

// Applies years and months first, then days, then the time as elapsed seconds. Days therefore keep
// the wall-clock time across a change of offset, while 24 hours may not.
Date addingCalendar(Date date, int years, int months, int days, int hours, int minutes, double seconds, TimeZone zone) {
  DateComponents c = components(date, zone);
  if (years || months) {
    const std::int64_t total = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1) + std::int64_t(years) * 12 + months;
    c.year = static_cast<int>(floorDiv(total, 12));
    c.month = static_cast<int>(total - std::int64_t(c.year) * 12) + 1;
    // Holds the day within the new month: 31 January 2023 plus one month is 28 February, not 3
    // March.
    c.day = std::min(c.day, daysInMonth(c.year, c.month));
  }
  c.day += days;
  // With only a time to add, the original date is kept, so it is neither rounded to microseconds
  // nor moved to the other pass of a repeated local hour.
  Date result = (years || months || days) ? dateFromComponents(c, zone) : date;
  return result.adding(hours * 3600.0 + minutes * 60.0 + seconds);
}

Date startOfDay(Date date, TimeZone zone) {
  DateComponents c = components(date, zone);
  c.hour = c.minute = c.second = 0;
  c.fraction = 0;
  // Rebuilding from the fields looks up the offset for midnight itself, which may differ from the
  // one at the given moment.
  return dateFromComponents(c, zone);
}

// ---- patterns ----------------------------------------------------------------------------------

namespace {

// One pattern field, where count is the number of repeated letters and selects width or style, or
// a piece of literal text.
struct Token {
  char letter = 0;  // 0 for literal text
  int count = 0;
  std::string text;
};

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<Token> unicodeTokens(std::string_view p) {
  std::vector<Token> out;
  // Appends to the preceding literal token if there is one, so neighbouring pieces become one
  // token.
  auto literal = [&](std::string_view s) {
    if (out.empty() || out.back().letter != 0) out.push_back({});
    out.back().text += s;
  };
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    // Two quotes in a row stand for an apostrophe, inside or outside quoted text; other quoted
    // text is taken as it is. The pattern h 'o''clock' gives the field h and the literal "
    // o'clock".
    if (c == '\'') {
      if (i + 1 < p.size() && p[i + 1] == '\'') {
        literal("'");
        i += 2;
        continue;
      }
      size_t j = i + 1;
      std::string text;
      while (j < p.size()) {
        if (p[j] == '\'') {
          if (j + 1 < p.size() && p[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          break;
        }
        text += p[j++];
      }
      literal(text);
      // Steps past the closing quote. If there is none, the text ran to the end of the pattern and
      // the loop stops.
      i = j + 1;
      continue;
    }
    if (isPatternLetter(c)) {
      size_t j = i;
      while (j < p.size() && p[j] == c) ++j;
      out.push_back({c, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    literal(std::string_view(&p[i], 1));
    ++i;
  }
  return out;
}

// Translates percent directives into the Unicode letters that format() and parse() know; %Y, for
// example, becomes the same token as yyyy.
std::vector<Token> calendarTokens(std::string_view f) {
  std::vector<Token> out;
  auto literal = [&](std::string_view s) {
    if (out.empty() || out.back().letter != 0) out.push_back({});
    out.back().text += s;
  };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 >= f.size()) {
      literal(f.substr(i, 1));
      continue;
    }
    char c = f[++i];
    Token t;
    switch (c) {
      case 'Y': t = {'y', 4, {}}; break;
      case 'y': t = {'y', 2, {}}; break;
      case 'm': t = {'M', 2, {}}; break;
      case 'b': t = {'M', 3, {}}; break;
      case 'B': t = {'M', 4, {}}; break;
      case 'd': t = {'d', 2, {}}; break;
      case 'e': t = {'d', 1, {}}; break;
      case 'j': t = {'D', 3, {}}; break;
      case 'H': t = {'H', 2, {}}; break;
      case 'I': t = {'h', 2, {}}; break;
      case 'M': t = {'m', 2, {}}; break;
      case 'S': t = {'s', 2, {}}; break;
      case 'F': t = {'S', 3, {}}; break;
      case 'p': t = {'a', 1, {}}; break;
      case 'a': t = {'E', 3, {}}; break;
      case 'A': t = {'E', 4, {}}; break;
      // The case swaps here: %z is the plain offset (+0100), %Z the form with GMT.
      case 'z': t = {'Z', 1, {}}; break;
      case 'Z': t = {'z', 1, {}}; break;
      // These two cases continue the outer loop, so no field token is added for them. An unknown
      // directive stays in the text with its percent sign.
      case '%': literal("%"); continue;
      default: literal(f.substr(i - 1, 2)); continue;
    }
    out.push_back(t);
  }
  return out;
}

std::string padded(std::int64_t v, int width) {
  // The sign is left out of the width: -5 at width 3 is "-005".
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

std::string offsetText(int offset, bool colon) {
  // Works in whole minutes and drops leftover seconds: -19800 gives 330 minutes, hence "-0530" or
  // "-05:30".
  int a = std::abs(offset) / 60;
  return fmt::format("{}{:02}{}{:02}", offset < 0 ? '-' : '+', a / 60, colon ? ":" : "", a % 60);
}

std::string format(const std::vector<Token>& tokens, Date date, TimeZone zone) {
  const DateComponents c = components(date, zone);
  std::string out;
  for (const Token& t : tokens) {
    const int n = t.count;
    switch (t.letter) {
      case 0: out += t.text; break;
      case 'y':
        // The double remainder keeps the two digits non-negative for years below zero.
        out += n == 2 ? padded(((c.year % 100) + 100) % 100, 2) : padded(c.year, n);
        break;
      case 'M':
        if (n >= 4) out += kMonthNames[c.month - 1];
        else if (n == 3) out += std::string(kMonthNames[c.month - 1]).substr(0, 3);
        else out += padded(c.month, n);
        break;
      case 'd': out += padded(c.day, n); break;
      case 'D': out += padded(c.dayOfYear, n); break;
      case 'H': out += padded(c.hour, n); break;
      case 'h': out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, n); break;
      case 'k': out += padded(c.hour == 0 ? 24 : c.hour, n); break;
      case 'K': out += padded(c.hour % 12, n); break;
      case 'm': out += padded(c.minute, n); break;
      case 's': out += padded(c.second, n); break;
      case 'S': {
        // The fraction holds whole microseconds, so rounding recovers them exactly. Shorter fields
        // are then cut, not rounded, since rounding up could need a carry into the seconds; longer
        // ones are filled with zeros.
        std::int64_t micro = std::llround(c.fraction * 1e6);
        std::string digits = padded(micro, 6);
        if (n <= 6) out += digits.substr(0, static_cast<size_t>(n));
        else out += digits + std::string(static_cast<size_t>(n - 6), '0');
        break;
      }
      case 'a': out += c.hour < 12 ? "AM" : "PM"; break;
      case 'E':
        out += n >= 4 ? std::string(kDayNames[c.weekday - 1]) : std::string(kDayNames[c.weekday - 1]).substr(0, 3);
        break;
      case 'Z':
        if (n == 4) out += "GMT" + offsetText(c.offset, true);
        else if (n >= 5) out += c.offset == 0 ? "Z" : offsetText(c.offset, true);
        else out += offsetText(c.offset, false);
        break;
      case 'z': out += c.offset == 0 ? std::string("GMT") : "GMT" + offsetText(c.offset, true); break;
      // Letters without a meaning here are written as they stand, and parse() expects the same
      // text back.
      default: out += std::string(static_cast<size_t>(n), t.letter); break;
    }
  }
  return out;
}

// Tells parse() which fields read digits, so it can find runs without separators. Months of three
// or more letters are names.
bool isNumericToken(const Token& t) {
  switch (t.letter) {
    case 'y': case 'd': case 'D': case 'H': case 'h': case 'k': case 'K': case 'm': case 's': case 'S':
      return true;
    case 'M':
      return t.count <= 2;
    default:
      return false;
  }
}

// A cursor over the text being parsed. A failed literal or name leaves the position alone, but
// digits() keeps what it consumed even when it read too few, so the caller must then give up.
// skip() does not check for the end; call it only after peek() has shown a character.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool atEnd() const { return i_ >= s_.size(); }
  size_t pos() const { return i_; }

  // Reads between `min` and `max` digits.
  bool digits(int min, int max, std::int64_t& v, int* count = nullptr) {
    int n = 0;
    v = 0;
    while (n < max && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      v = v * 10 + (s_[i_++] - '0');
      ++n;
    }
    if (count) *count = n;
    return n >= min;
  }
  bool literal(std::string_view text) {
    if (s_.substr(i_, text.size()) != text) return false;
    i_ += text.size();
    return true;
  }
  bool literalIgnoringCase(std::string_view text) {
    if (s_.size() - i_ < text.size() || !equalsIgnoringCase(s_.substr(i_, text.size()), text)) return false;
    i_ += text.size();
    return true;
  }
  // One of `names` (full names first, then their first three letters); answers its index.
  int name(const char* const* names, int count) {
    // Full names must come first, or "March" would match as "Mar" and leave "ch" unread.
    for (int k = 0; k < count; ++k)
      if (literalIgnoringCase(names[k])) return k;
    for (int k = 0; k < count; ++k)
      if (literalIgnoringCase(std::string_view(names[k]).substr(0, 3))) return k;
    return -1;
  }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void skip() { ++i_; }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// Accepts Z, GMT or UTC alone, or a signed offset with or without that prefix, such as +5, +05:30,
// +0530 or GMT-3. "+0530" reads h 5 and m 30, giving 19800 seconds.
bool readOffset(Reader& r, int& offset) {
  if (r.literal("Z")) {
    offset = 0;
    return true;
  }
  bool gmt = r.literal("GMT") || r.literal("UTC");
  char sign = r.peek();
  if (sign != '+' && sign != '-') {
    if (gmt) offset = 0;
    return gmt;
  }
  r.skip();
  std::int64_t h = 0, m = 0;
  int n = 0;
  if (!r.digits(1, 2, h, &n)) return false;
  if (r.peek() == ':') {
    r.skip();
    if (!r.digits(2, 2, m)) return false;
  } else if (n == 2) {
    // Minutes without a colon are only looked for after a two-digit hour; they may be absent, but
    // a single digit is refused.
    int mn = 0;
    r.digits(0, 2, m, &mn);
    if (mn == 1) return false;
  }
  if (h > 23 || m > 59) return false;
  offset = static_cast<int>((h * 60 + m) * 60) * (sign == '-' ? -1 : 1);
  return true;
}

// Gives nullopt on the first mismatch, on a value out of range or on text left over. A weekday
// name must be readable but does not influence the date.
std::optional<Date> parse(const std::vector<Token>& tokens, std::string_view text, TimeZone zone) {
  Reader r(text);
  DateComponents c;
  c.year = 1970;
  // Kept aside until all tokens are read, because AM/PM may stand before or after the hour, and
  // the length of the year must be known to check a day of year.
  std::optional<int> hour12, pm, dayOfYear, offset;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    // Numeric fields that abut another ("MMddyyyy") take exactly their pattern width; the last one
    // of such a run takes at least its width.
    const bool adjacent = k + 1 < tokens.size() && isNumericToken(tokens[k + 1]);
    const bool inRun = adjacent || (k > 0 && isNumericToken(tokens[k - 1]));
    std::int64_t v = 0;
    int n = 0;
    auto number = [&](int greedyMax) {
      // With MMddyyyy, "03152024" splits into 03, 15 and 2024. A field on its own needs just one
      // digit, so MM/dd/yyyy also reads "3/5/2024".
      return adjacent ? r.digits(t.count, t.count, v, &n)
                      : r.digits(inRun ? t.count : 1, std::max(t.count, greedyMax), v, &n);
    };
    switch (t.letter) {
      case 0:
        if (!r.literal(t.text)) return std::nullopt;
        break;
      case 'y':
        if (!number(9)) return std::nullopt;
        if (t.count == 2 && n == 2) {
          // Two-digit years fall within 80 years before and 20 years after now.
          int thisYear = components(Date::now(), TimeZone::gmt()).year;
          // In 2024 the century is 2000 and the limit 2044: 44 stays 2044, while 45 becomes 2045
          // and is moved back to 1945.
          int century = (thisYear + 20) / 100 * 100;
          v += century;
          if (v > thisYear + 20) v -= 100;
        }
        c.year = static_cast<int>(v);
        break;
      case 'M':
        if (t.count >= 3) {
          int m = r.name(kMonthNames, 12);
          if (m < 0) return std::nullopt;
          c.month = m + 1;
        } else {
          if (!number(2)) return std::nullopt;
          c.month = static_cast<int>(v);
        }
        break;
      case 'd':
        if (!number(2)) return std::nullopt;
        c.day = static_cast<int>(v);
        break;
      case 'D':
        if (!number(3)) return std::nullopt;
        dayOfYear = static_cast<int>(v);
        break;
      case 'H':
        if (!number(2) || v > 23) return std::nullopt;
        c.hour = static_cast<int>(v);
        break;
      case 'k':
        if (!number(2) || v < 1 || v > 24) return std::nullopt;
        c.hour = static_cast<int>(v % 24);
        break;
      case 'h':
        if (!number(2) || v < 1 || v > 12) return std::nullopt;
        hour12 = static_cast<int>(v % 12);
        break;
      case 'K':
        if (!number(2) || v > 11) return std::nullopt;
        hour12 = static_cast<int>(v);
        break;
      case 'm':
        if (!number(2) || v > 59) return std::nullopt;
        c.minute = static_cast<int>(v);
        break;
      case 's':
        if (!number(2) || v > 59) return std::nullopt;
        c.second = static_cast<int>(v);
        break;
      case 'S':
        if (!number(9)) return std::nullopt;
        // Scales by the digits actually read, so "5" is 0.5 and "050" is 0.05.
        c.fraction = static_cast<double>(v) / std::pow(10.0, n);
        break;
      case 'a':
        if (r.literalIgnoringCase("AM")) pm = 0;
        else if (r.literalIgnoringCase("PM")) pm = 1;
        else return std::nullopt;
        break;
      case 'E':
        if (r.name(kDayNames, 7) < 0) return std::nullopt;
        break;
      case 'Z':
      case 'z': {
        int o = 0;
        if (!readOffset(r, o)) return std::nullopt;
        offset = o;
        break;
      }
      default:
        if (!r.literal(std::string(static_cast<size_t>(t.count), t.letter))) return std::nullopt;
    }
  }
  if (!r.atEnd()) return std::nullopt;
  // Hour 12 was stored as 0, so 12 AM gives 0 and 12 PM gives 12. Without a marker the morning is
  // assumed.
  if (hour12) c.hour = *hour12 + (pm.value_or(0) ? 12 : 0);
  else if (pm && c.hour < 12 && *pm) c.hour += 12;
  if (dayOfYear) {
    if (*dayOfYear < 1 || *dayOfYear > (isLeap(c.year) ? 366 : 365)) return std::nullopt;
    // A day of year replaces any month and day read. Day 60 of January carries over to 1 March, or
    // 29 February in a leap year.
    c.month = 1;
    c.day = *dayOfYear;
  } else if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month)) {
    return std::nullopt;
  }
  // An offset in the text wins over the caller's zone.
  return dateFromComponents(c, offset ? TimeZone::fixed(*offset) : zone);
}

}  // namespace

std::string formatDate(Date date, std::string_view pattern, TimeZone zone) {
  return format(unicodeTokens(pattern), date, zone);
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern, TimeZone zone) {
  return parse(unicodeTokens(pattern), text, zone);
}

std::string formatCalendar(Date date, std::string_view f, TimeZone zone) {
  return format(calendarTokens(f), date, zone);
}

std::optional<Date> parseCalendar(std::string_view text, std::string_view f, TimeZone zone) {
  return parse(calendarTokens(f), text, zone);
}

std::string dateDescription(Date date, TimeZone zone) {
  // Writes whole seconds, so a fraction is lost when the text is read back.
  return formatCalendar(date, "%Y-%m-%d %H:%M:%S %z", zone);
}

std::optional<Date> parseDateDescription(std::string_view text) {
  // The pattern demands an offset in the text, so the GMT passed here never decides the result.
  return parseCalendar(text, "%Y-%m-%d %H:%M:%S %z", TimeZone::gmt());
}

}  // namespace fnd
