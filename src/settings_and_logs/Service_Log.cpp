/*
 * Passes messages on unchanged, either to the controller's log or as warnings to the system log.
 */
#include "settings_and_logs/Service_Log.h"

#include "foundation/Syslog.h"

#include "controller_api/Controller_Services.h"

namespace sal {

void Log_Error(const std::string& message) {
  if (auto* controller = app::tarvelCMAppDelegate()) controller->Log_Error(message, std::string());
}

void Log_Console(const std::string& message) { fnd::syslog::warning(message); }

}  // namespace sal
