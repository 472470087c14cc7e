#pragma once
// The items of the eternal registry (one file for the whole computer, in the application folder of
// the local Application Support folder), and the codecs of the registry date text and of the GPS
// window's date text.
//
// Every query reads the file; every change reads it, changes one item and writes it whole.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/DateFormat.h"

namespace sal {

class Registry_Eternal_Item_Management {
 public:
  Registry_Eternal_Item_Management() = default;
  explicit Registry_Eternal_Item_Management(const std::string& path) { Init_With_Path(path); }
  Registry_Eternal_Item_Management& Init_With_Path(const std::string& path) {
    registry_File_Path = path;
    return *this;
  }
  const std::string& Registry_File_Path() const { return registry_File_Path; }

  // True whenever the file could be read.
  bool Get_Preference_Test_Mode(bool* value, std::optional<fnd::Date>* date_Of_Last_Change);
  bool Set_Preference_Test_Mode(bool value);
  // True when the switch exists; the URL is delivered whenever the file holds one.
  bool Get_Preference_CCS_Override_Mode(bool* value, std::optional<fnd::Date>* date_Of_Last_Change,
                                        std::optional<std::string>* first_URL_To_Scan);
  bool Set_Preference_CCS_Override_Mode(bool value);
  bool Set_Preference_CCS_Override_Url(const std::string& url);

  bool Increment_Preference_Had_Cell_Good_Connect();
  bool Set_Preference_Had_Cell_Good_Connect(std::uint32_t count);
  bool Get_Preference_Had_Cell_Good_Connect(std::uint32_t* count, std::optional<fnd::Date>* date_Of_Last_Change);
  bool Increment_Preference_Had_Cell_Bad_Connect();
  bool Set_Preference_Had_Cell_Bad_Connect(std::uint32_t count);
  bool Get_Preference_Had_Cell_Bad_Connect(std::uint32_t* count, std::optional<fnd::Date>* date_Of_Last_Change);

  bool Store_Event_First_Good_Useful_Connection();
  bool Fetch_Event_First_Good_Useful_Connection(std::optional<fnd::Date>* date);
  bool Store_Or_Delete_Event(int event, bool delete_Only, bool avoid_Altering_Ever_Again);
  bool Fetch_Event(std::optional<fnd::Date>* date, int event_Type);

  // --- date codecs (class operations) ---
  // Now as registry date text ("2009-03-07 14:05:09.042", local time).
  static std::string Copy_Current_Date_String();
  // `date` in the local time zone with `milliseconds_Used` (capped at 999) as registry date text.
  static std::string Copy_Date_Into_String(fnd::Date date, int milliseconds_Used);
  // The same with the calendar fields of `date` in `zone` (the update client's GMT build time).
  static std::string Copy_Date_Into_String(fnd::Date date, int milliseconds_Used, fnd::TimeZone zone);
  // Registry date text back to a date in the system time zone; lenient (see the .cpp).
  static std::optional<fnd::Date> Copy_String_Into_Date(const std::string& text);
  static std::optional<fnd::Date> Copy_String_Into_Date(const std::string& text, fnd::TimeZone using_Time_Zone);
  // GPS window text: "02:05:09 PM 03/07/2009".
  static std::string Copy_Current_Date_GPS_GUI_String();
  static std::string Copy_Date_Into_GPS_GUI_String(fnd::Date date);
  static std::string Copy_GPS_GUI_Date_Into_String(const fnd::DateComponents& date, int milliseconds_Used);

 private:
  bool Set_Switch(const char* key, const char* date_Key, bool value);
  bool Set_Count(const char* key, const char* date_Key, std::uint32_t count);
  bool Get_Count(const char* key, const char* date_Key, std::uint32_t* count,
                 std::optional<fnd::Date>* date_Of_Last_Change, const char* number);

  std::string registry_File_Path;
};

}  // namespace sal
