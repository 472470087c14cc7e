#pragma once
// The controller's logging entry and localised texts, the role every module uses. Reached through
// tarvelCMAppDelegate() (controller_api/Controller_Services.h), or with the Controller_Log and
// Controller_Text shortcuts there.

#include <string>

#include "foundation/Syslog.h"

namespace sal {
class Diagnostics_Logs;
class Event_Text_Logs;
}  // namespace sal

namespace app {

class Controller_Logging_Services {
 public:
  virtual ~Controller_Logging_Services() = default;

  // The one logging entry (`Log_Error:module:`): module may be empty.
  virtual void Log_Error(const std::string& message, const std::string& module) = 0;
  // Localised text by key, "#####" for a key no table holds.
  virtual std::string Get_Multilanguage_String(const std::string& key) = 0;
  // The block of facts the debug log starts with (`Get_Log_File_Header`).
  virtual std::string Get_Log_File_Header() = 0;

  // The owned logs; nullptr until made.
  virtual sal::Diagnostics_Logs* Get_Diagnostics_Logs() = 0;
  virtual sal::Event_Text_Logs* Get_Event_Log() = 0;
};

// A line for the system console (NSLog).
inline void Console_Log(const std::string& line) { fnd::syslog::warning(line); }

}  // namespace app
