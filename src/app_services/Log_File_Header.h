#pragma once
// The block of facts every run's debug log starts with: run, application and machine.

#include <optional>
#include <string>

#include "foundation/Date.h"

namespace app {

class Log_File_Header {
 public:
  // Asks once whether the user is an administrator (`had_Admin_Privileges_At_Launch`).
  Log_File_Header();

  // Builds the header and keeps it; `logOSData` is the controller's further system text and `when`
  // the moment the header tells (now, unless the header was asked for earlier than it is built).
  void Create_Log_File_Header(const std::string& logOSData);
  void Create_Log_File_Header(const std::string& logOSData, const fnd::Date& when);
  // The header, built first when there is none yet.
  const std::string& Get_Log_File_Header(const std::string& logOSData);
  bool Had_Admin_Privileges_At_Launch() const { return had_Admin_Privileges_At_Launch; }

  // The "Version: " text: CFBundleGetInfoString ("Unknown" without it), cut at its first comma
  // when the Info.plist has no NSHumanReadableCopyright.
  static std::string Version_Text();

 private:
  std::string mLogFileHeader;
  bool had_Admin_Privileges_At_Launch = false;
};

// The host's number of processors.
int countProcessors();
// 0 when the answer could be worked out, -1 otherwise; `is_Admin` (optional) tells whether the
// process runs with group 0 or with an administrators' group among its groups.
int Determine_User_Currently_Admin_Or_Wheel(bool* is_Admin);

}  // namespace app
