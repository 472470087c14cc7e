/*
 * Sends diagnostic and event lines to whichever logs have been handed in, and finds localised
 * texts by trying three string tables in a fixed order. Error lines with a module are joined into
 * one text and pass through the one-argument Log_Error, which drops them while no debug log is
 * set. A failed text lookup is reported along the same path, so a missing translation leaves a
 * trace there.
 */
#include "app_services/Controller_Logging.h"

#include "controller_api/Controller_Services.h"
#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Flushing_Text_Logs.h"

namespace app {
namespace {
// Passed as the default value of each lookup and compared with the result, so getting this text
// back means the table has no entry for the key.
constexpr const char* kPlaceholder = "No translation (missing message)";
// The order is the priority: the first table that holds the key supplies the text.
constexpr const char* kTables[] = {"InfoPlist", "Localizable", "Custom_Localizable"};
}  // namespace

void Controller_Logging::Log_Error(const std::optional<std::string>& message, const std::optional<std::string>& module) {
  if (message && module && !module->empty())
    Log_Error(std::optional<std::string>(*module + ": " + *message));
  else
    Log_Error(message);
}

void Controller_Logging::Log_Error(const std::optional<std::string>& line) {
  if (line && diagnostics_Logs) diagnostics_Logs->Log(*line);
}

void Controller_Logging::Log_Event(const std::string& line) {
  if (event_Log) event_Log->Log(line);
}

std::optional<fnd::Bytes> Controller_Logging::Fetch_Entire_Event_Log() {
  if (!event_Log) return std::nullopt;
  return event_Log->Fetch_Entire_Active_Log();
}

void Controller_Logging::Log_Error_To_File(const std::string& format, const std::string& argument) {
  Log_To_File_C(format, argument);
}

std::string Controller_Logging::Get_Multilanguage_String(const std::string& key) {
  if (resource_Redirectable_Path) {
    for (const char* table : kTables) {
      const bool consult = std::string(table) == "Custom_Localizable";
      auto text = resource_Redirectable_Path->localizedStringForKey(key, kPlaceholder, std::string(table), consult);
      if (text && *text != kPlaceholder) return *text;
    }
  } else if (auto bundle = fnd::Bundle::mainBundle()) {
    for (const char* table : kTables) {
      std::string text = bundle->localizedStringForKey(key, kPlaceholder, table);
      if (text != kPlaceholder) return text;
    }
  }
  // The empty module makes Log_Error write the line without a "module: " prefix.
  Log_Error(fnd::substitute("Error : Missing string from conversion table plist : %@", key), std::string());
  return "#####";
}

std::optional<std::string> Controller_Logging::Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) {
  std::string text = Get_Multilanguage_String(key);
  // Filled on the first call and kept, the "Unknown" fallback included, so the Info.plist value is
  // read once per object.
  if (!mVenderName) {
    auto bundle = fnd::Bundle::mainBundle();
    const std::string* vendor = bundle ? bundle->infoDictionary()["ZV_VenderName"].string() : nullptr;
    mVenderName = vendor ? *vendor : std::string("Unknown");
  }
  return fnd::substitute(text, *mVenderName);
}

void Log_To_File_C(const std::string& format, const std::string& argument) {
  auto* controller = tarvelCMAppDelegate();
  if (!controller) return;
  if (auto* log = controller->Get_Diagnostics_Logs()) log->Log(fnd::substitute(format, argument));
}

}  // namespace app
