#pragma once
// The controller's logging entry and localised texts: `Log_Error:module:` (the one entry every
// module writes its diagnostics through), its siblings for the event log, and
// `Get_Multilanguage_String:` with its search order over the string tables. The controller owns one
// of these and points it at its debug log, event log and resource lookup as they are made; until
// then lines are dropped and texts come from the main bundle. The controller's
// Controller_Services::Log_Error and Get_Multilanguage_String forward here.

#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace sal {
class Diagnostics_Logs;
class Event_Text_Logs;
}  // namespace sal

namespace app {

class Resource_Path;

class Controller_Logging {
 public:
  void Set_Diagnostics_Logs(sal::Diagnostics_Logs* log) { diagnostics_Logs = log; }
  void Set_Event_Log(sal::Event_Text_Logs* log) { event_Log = log; }
  void Set_Resource_Path(Resource_Path* path) { resource_Redirectable_Path = path; }

  // "module: message" when both are given and the module is not empty, else the message alone.
  void Log_Error(const std::optional<std::string>& message, const std::optional<std::string>& module);
  // The line to the debug log when it exists; a missing line writes nothing.
  void Log_Error(const std::optional<std::string>& line);
  // A raw line to the event log when it exists.
  void Log_Event(const std::string& line);
  std::optional<fnd::Bytes> Fetch_Entire_Event_Log();
  // `Log_Error_To_File:arguments:`: forwards to Log_To_File_C.
  void Log_Error_To_File(const std::string& format, const std::string& argument);

  // The localised text of `key`, or "#####" (after a debug-log line) when no table holds it.
  std::string Get_Multilanguage_String(const std::string& key);
  // The localised text with its one "%@" replaced by the vendor name (Info.plist "ZV_VenderName",
  // "Unknown" without it).
  std::optional<std::string> Get_Multilanguage_String_Insert_Vender_Name(const std::string& key);

 private:
  sal::Diagnostics_Logs* diagnostics_Logs = nullptr;
  sal::Event_Text_Logs* event_Log = nullptr;
  Resource_Path* resource_Redirectable_Path = nullptr;
  std::optional<std::string> mVenderName;
};

// Looks the debug log up through the controller and, when both exist, writes `format` with its
// "%@" replaced by `argument` (token replacement; the text is never a format).
void Log_To_File_C(const std::string& format, const std::string& argument);

}  // namespace app
