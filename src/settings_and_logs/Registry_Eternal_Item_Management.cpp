/*
 * Keeps a small set of flags, counters, a URL and their change dates as entries of one dictionary
 * file at registry_File_Path, and converts dates to and from the text stored there. Nothing is
 * cached: a setter reads the whole dictionary, changes its own entries and writes it all back,
 * while a getter reads the file afresh. An empty path makes getters and setters alike return false
 * without touching a file. Getters reset their outputs before the first check, so a false return
 * leaves no stale value in a counter or flag. The date text carries no zone, so writer and reader
 * must agree on one; the overloads without a zone use the local one.
 */
#include "settings_and_logs/Registry_Eternal_Item_Management.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/Value.h"
#include "settings_and_logs/Registry_Files.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

// These strings are the keys in the stored file, so changing one would leave values written
// earlier unread. The override flag and the override URL share one date entry, which therefore
// tells when either of them last changed.
constexpr const char* kTestMode = "CCS QA Test Mode Active";
constexpr const char* kTestModeDate = "CCS QA Test Mode Change Date";
constexpr const char* kOverrideActive = "CCS Override URL Active";
constexpr const char* kOverrideUrl = "CCS Override URL";
constexpr const char* kOverrideDate = "CCS Override URL Change Date";
constexpr const char* kGoodTotal = "Good Cellular Connections Total";
constexpr const char* kGoodDate = "Good Cellular Connection Last Date";
constexpr const char* kBadTotal = "Bad Cellular Connections Total";
constexpr const char* kBadDate = "Bad Cellular Connection Last Date";
constexpr const char* kFirstUseful = "First Useful Cell Connection";

// The file's entries, or an empty dictionary when it cannot be read.
fnd::Value Read_Or_Empty(const std::string& path) {
  // Setters use this so that they can start from nothing. Getters call Read_Dictionary themselves,
  // since they must tell a failed read from a missing key.
  auto d = registry::Read_Dictionary(path);
  return d ? *d : fnd::Value(fnd::Value::Dictionary{});
}

// Keeps empty pieces, so the number of parts is the number of separators plus one: "a--b" split at
// '-' gives "a", "" and "b". Empty text gives one empty part, so element 0 exists whatever the
// input.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// A decimal component: its leading number, 0 when it has none.
long long Number_Of(const std::string& text) { return fnd::longLongValue(text); }

}  // namespace

// --- items ---

bool Registry_Eternal_Item_Management::Set_Switch(const char* key, const char* date_Key, bool value) {
  if (registry_File_Path.empty()) return false;
  fnd::Value d = Read_Or_Empty(registry_File_Path);
  // An unchanged value is not written again, so the date stays that of the last real change. A
  // missing or non-numeric entry counts as different and is stored even when the new value is
  // false.
  if (const fnd::Value* v = d.find(key); v && v->isNumber() && v->toBool() == value) return true;
  d.set(key, value);
  d.set(date_Key, Copy_Current_Date_String());
  return registry::Write_Dictionary(registry_File_Path, d, registry::kSharedRegistryMode);
}

// Unlike Set_Switch, this writes even when the count is the same, so the date tells when a count
// was last stored.
bool Registry_Eternal_Item_Management::Set_Count(const char* key, const char* date_Key, std::uint32_t count) {
  if (registry_File_Path.empty()) return false;
  fnd::Value d = Read_Or_Empty(registry_File_Path);
  d.set(key, static_cast<std::int64_t>(count));
  d.set(date_Key, Copy_Current_Date_String());
  return registry::Write_Dictionary(registry_File_Path, d, registry::kSharedRegistryMode);
}

// Either output may be left out with a null pointer. The return value depends on the count alone:
// without a numeric entry the result is false and the date is not looked up.
bool Registry_Eternal_Item_Management::Get_Count(const char* key, const char* date_Key, std::uint32_t* count,
                                                 std::optional<fnd::Date>* date, const char* number) {
  if (count) *count = 0;
  registry::Empty_Out_Date(date, number);
  if (registry_File_Path.empty()) return false;
  auto d = registry::Read_Dictionary(registry_File_Path);
  if (!d) return false;
  const fnd::Value* v = d->find(key);
  if (!v || !v->isNumber()) return false;
  if (count) *count = static_cast<std::uint32_t>(v->toInteger());
  if (date) *date = registry::Date_Item(*d, date_Key);
  return true;
}

bool Registry_Eternal_Item_Management::Get_Preference_Test_Mode(bool* value, std::optional<fnd::Date>* date) {
  if (value) *value = false;
  registry::Empty_Out_Date(date, "005");
  if (registry_File_Path.empty()) return false;
  auto d = registry::Read_Dictionary(registry_File_Path);
  if (!d) return false;
  if (const fnd::Value* v = d->find(kTestMode); v && v->isNumber()) {
    if (value) *value = v->toBool();
    if (date) *date = registry::Date_Item(*d, kTestModeDate);
  } else {
    Log_Error("Item missing from shared XML plist : k_CCS_QA_Test_Mode_Flag. Reinstall product to repair file?");
  }
  // A readable file without the flag still returns true, with the value left at false; the
  // override getter below returns false in the same situation.
  return true;
}

bool Registry_Eternal_Item_Management::Set_Preference_Test_Mode(bool value) {
  return Set_Switch(kTestMode, kTestModeDate, value);
}

bool Registry_Eternal_Item_Management::Get_Preference_CCS_Override_Mode(bool* value, std::optional<fnd::Date>* date,
                                                                        std::optional<std::string>* url) {
  if (value) *value = false;
  registry::Empty_Out_Date(date, "006");
  registry::Empty_Out_String(url, "007");
  if (registry_File_Path.empty()) return false;
  auto d = registry::Read_Dictionary(registry_File_Path);
  if (!d) return false;
  // Filled before the flag is checked, so the caller can receive a URL even when the function
  // returns false for a missing flag.
  if (url) {
    if (const std::string* s = (*d)[kOverrideUrl].string()) *url = *s;
  }
  const fnd::Value* v = d->find(kOverrideActive);
  if (!v || !v->isNumber()) {
    Log_Error("Item missing from shared XML plist : k_CCS_Overrride_Active. Reinstall product to repair file?");
    return false;
  }
  if (value) *value = v->toBool();
  if (date) *date = registry::Date_Item(*d, kOverrideDate);
  return true;
}

bool Registry_Eternal_Item_Management::Set_Preference_CCS_Override_Mode(bool value) {
  return Set_Switch(kOverrideActive, kOverrideDate, value);
}

bool Registry_Eternal_Item_Management::Set_Preference_CCS_Override_Url(const std::string& url) {
  if (registry_File_Path.empty()) return false;
  fnd::Value d = Read_Or_Empty(registry_File_Path);
  // The comparison ignores case, so a URL that differs from the stored one only in letter case is
  // not written and the date stays as it was.
  if (const std::string* s = d[kOverrideUrl].string(); s && fnd::equalsIgnoringCase(*s, url)) return true;
  d.set(kOverrideUrl, url);
  d.set(kOverrideDate, Copy_Current_Date_String());
  return registry::Write_Dictionary(registry_File_Path, d, registry::kSharedRegistryMode);
}

bool Registry_Eternal_Item_Management::Increment_Preference_Had_Cell_Good_Connect() {
  std::uint32_t count = 0;
  // The result can be ignored because a failed read leaves count at 0: the first increment stores
  // 1, and a stored 4 becomes 5.
  Get_Preference_Had_Cell_Good_Connect(&count, nullptr);
  return Set_Preference_Had_Cell_Good_Connect(count + 1);
}
bool Registry_Eternal_Item_Management::Set_Preference_Had_Cell_Good_Connect(std::uint32_t count) {
  return Set_Count(kGoodTotal, kGoodDate, count);
}
bool Registry_Eternal_Item_Management::Get_Preference_Had_Cell_Good_Connect(std::uint32_t* count,
                                                                            std::optional<fnd::Date>* date) {
  return Get_Count(kGoodTotal, kGoodDate, count, date, "008");
}
bool Registry_Eternal_Item_Management::Increment_Preference_Had_Cell_Bad_Connect() {
  std::uint32_t count = 0;
  Get_Preference_Had_Cell_Bad_Connect(&count, nullptr);
  return Set_Preference_Had_Cell_Bad_Connect(count + 1);
}
bool Registry_Eternal_Item_Management::Set_Preference_Had_Cell_Bad_Connect(std::uint32_t count) {
  return Set_Count(kBadTotal, kBadDate, count);
}
bool Registry_Eternal_Item_Management::Get_Preference_Had_Cell_Bad_Connect(std::uint32_t* count,
                                                                           std::optional<fnd::Date>* date) {
  return Get_Count(kBadTotal, kBadDate, count, date, "009");
}

bool Registry_Eternal_Item_Management::Store_Event_First_Good_Useful_Connection() {
  return Store_Or_Delete_Event(1, false, false);
}

bool Registry_Eternal_Item_Management::Fetch_Event_First_Good_Useful_Connection(std::optional<fnd::Date>* date) {
  return Fetch_Event(date, 1);
}

// Event 1 is the one defined code; others are logged and refused before the file is read. Deleting
// writes the file back even if the entry was not there.
bool Registry_Eternal_Item_Management::Store_Or_Delete_Event(int event, bool delete_Only,
                                                             bool avoid_Altering_Ever_Again) {
  if (registry_File_Path.empty()) return false;
  if (event != 1) {
    Log_Error("ERROR : Store_Event : Programmer undefined case !");
    Log_Console("SERIOUS WARNING : ERROR : Store_Event : Programmer undefined case !");
    return false;
  }
  fnd::Value d = Read_Or_Empty(registry_File_Path);
  if (delete_Only) {
    d.erase(kFirstUseful);
  } else {
    // With the third argument false, as Store_Event_First_Good_Useful_Connection passes it, an
    // existing entry is left alone and reported as success. That is what keeps the date of the
    // first connection when later ones call in again.
    if (!avoid_Altering_Ever_Again && d.contains(kFirstUseful)) return true;
    d.set(kFirstUseful, Copy_Current_Date_String());
  }
  return registry::Write_Dictionary(registry_File_Path, d, registry::kSharedRegistryMode);
}

bool Registry_Eternal_Item_Management::Fetch_Event(std::optional<fnd::Date>* date, int event_Type) {
  registry::Empty_Out_Date(date, "010");
  if (registry_File_Path.empty()) return false;
  if (event_Type != 1) {
    Log_Error("ERROR : Store_Event : Programmer undefined case !");
    Log_Console("SERIOUS WARNING : ERROR : Store_Event : Programmer undefined case !");
    return false;
  }
  auto d = registry::Read_Dictionary(registry_File_Path);
  // Success means that the entry exists; it does not depend on what Date_Item makes of its text.
  if (!d || !d->contains(kFirstUseful)) return false;
  if (date) *date = registry::Date_Item(*d, kFirstUseful);
  return true;
}

// --- date codecs ---

std::string Registry_Eternal_Item_Management::Copy_Date_Into_String(fnd::Date date, int milliseconds_Used) {
  return Copy_Date_Into_String(date, milliseconds_Used, fnd::TimeZone::local());
}

// The milliseconds come from the argument, not from the date's own fraction, and are clamped to 0
// to 999 to keep the field three digits wide. 5 March 2024, 09:07:02 with 45 gives "2024-03-05
// 09:07:02.045", while 1500 would end in ".999".
std::string Registry_Eternal_Item_Management::Copy_Date_Into_String(fnd::Date date, int milliseconds_Used,
                                                                    fnd::TimeZone zone) {
  fnd::DateComponents c = fnd::components(date, zone);
  int ms = std::max(0, std::min(milliseconds_Used, 999));
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}.{:03d}", static_cast<std::int16_t>(c.year),
                     static_cast<std::int16_t>(c.month), static_cast<std::int16_t>(c.day),
                     static_cast<std::int16_t>(c.hour), static_cast<std::int16_t>(c.minute),
                     static_cast<std::int16_t>(c.second), ms);
}

std::string Registry_Eternal_Item_Management::Copy_Current_Date_String() {
  fnd::Date now = fnd::Date::now();
  double seconds = now.sinceReference();
  // Using floor rather than truncation keeps the fraction from 0 up to 1 even for times before the
  // reference date. For 700.25 seconds, ms is 250 and the date passed on is 700.
  int ms = static_cast<int>(std::floor((seconds - std::floor(seconds)) * 1000.0));
  // The calendar fields of the whole second; the milliseconds come separately.
  return Copy_Date_Into_String(fnd::Date::fromReference(std::floor(seconds)), std::min(ms, 999));
}

std::optional<fnd::Date> Registry_Eternal_Item_Management::Copy_String_Into_Date(const std::string& text) {
  return Copy_String_Into_Date(text, fnd::TimeZone::local());
}

// Lenient parser: wrong separators are logged, unusable fields fall back to defaults, and a date
// is returned in every case, so an engaged result does not prove that the text was well formed.
// "2024-13-05 10:20:30.250" becomes 5 January 2024, 10:20:30.250, because only the month is
// replaced.
std::optional<fnd::Date> Registry_Eternal_Item_Management::Copy_String_Into_Date(const std::string& text,
                                                                                 fnd::TimeZone zone) {
  auto complain = [&](const char* what) {
    Log_Error(fnd::substitute(
        std::string("Copy_String_Into_Date : Error : bad input string for serialized date string. ") + what +
            " string = %@",
        text));
  };
  std::vector<std::string> blank_Parts = Split(text, ' ');
  if (blank_Parts.size() > 2) complain("Too many spaces.");
  if (blank_Parts.size() < 2) complain("Missing space.");

  // These defaults survive wherever a part is missing. With fewer than three hyphenated parts the
  // whole date stays 1 January 2001, even if a year was present.
  int year = 2001, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  std::vector<std::string> date_Parts = Split(blank_Parts[0], '-');
  if (date_Parts.size() > 3) complain("Too many hyphens.");
  if (date_Parts.size() < 3) complain("Missing hyphens.");
  if (date_Parts.size() >= 3) {
    year = static_cast<std::int16_t>(Number_Of(date_Parts[0]));
    if (year == 0) year = 2001;
    long long m = Number_Of(date_Parts[1]);
    month = (m <= 0 || m > 12) ? 1 : static_cast<int>(m);
    long long d = Number_Of(date_Parts[2]);
    day = (d <= 0 || d > 31) ? 1 : static_cast<int>(d);
  }

  // Text without a space gets midnight. A double space makes the second part empty, so the time is
  // then reported as missing its colons and also stays at midnight.
  std::string time_Part = blank_Parts.size() >= 2 ? blank_Parts[1] : std::string("0:00:00.000");
  std::vector<std::string> time_Parts = Split(time_Part, ':');
  if (time_Parts.size() > 3) complain("Too many colons.");
  if (time_Parts.size() < 3) complain("Missing colons.");
  // Two parts are enough for hours and minutes: "10:20" is logged as missing a colon but still
  // yields 10:20:00.
  if (time_Parts.size() >= 2) {
    long long h = Number_Of(time_Parts[0]);
    hour = (h < 0 || h > 24) ? 0 : static_cast<int>(h);
    long long mi = Number_Of(time_Parts[1]);
    minute = (mi < 0 || mi > 60) ? 0 : static_cast<int>(mi);
  }
  if (time_Parts.size() >= 3) {
    std::vector<std::string> second_Parts = Split(time_Parts[2], '.');
    if (second_Parts.size() > 2) complain("Too many periods.");
    if (second_Parts.size() < 2) complain("Missing periods.");
    // Seconds are taken only together with a fraction, so "10:20:30" is logged and yields
    // 10:20:00. The fraction is read as a whole number of milliseconds, so ".5" means 5 ms, not
    // 500; the writer's three-digit padding matches this.
    if (second_Parts.size() >= 2) {
      long long s = Number_Of(second_Parts[0]);
      second = (s < 0 || s > 60) ? 0 : static_cast<int>(s);
      long long f = Number_Of(second_Parts[1]);
      ms = (f < 0 || f > 999) ? 0 : static_cast<int>(f);
    }
  }

  fnd::DateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  fnd::Date date = fnd::dateFromComponents(c, zone);
  // The components are filled only to whole seconds, so the milliseconds are added to the finished
  // date.
  if (ms != 0) date = date.adding(ms * 0.001);
  return date;
}

// Twelve-hour display text: hour 0 shows as 12 AM, 12 as 12 PM and 15 as 03 PM, so 15:04:09 on 5
// March 2024 gives "03:04:09 PM 03/05/2024". The second argument is ignored. Copy_String_Into_Date
// cannot read this layout back, as it expects the hyphenated date first.
std::string Registry_Eternal_Item_Management::Copy_GPS_GUI_Date_Into_String(const fnd::DateComponents& c, int) {
  int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
  return fmt::format("{:02d}:{:02d}:{:02d} {} {:02d}/{:02d}/{:04d}", hour12, c.minute, c.second,
                     c.hour < 12 ? "AM" : "PM", c.month, c.day, c.year);
}

std::string Registry_Eternal_Item_Management::Copy_Date_Into_GPS_GUI_String(fnd::Date date) {
  return Copy_GPS_GUI_Date_Into_String(fnd::components(date, fnd::TimeZone::local()), 0);
}

std::string Registry_Eternal_Item_Management::Copy_Current_Date_GPS_GUI_String() {
  return Copy_Date_Into_GPS_GUI_String(fnd::Date::now());
}

}  // namespace sal
