// TarvelCMAppDelegate: logging entry, state summaries about the modems, the internet path check,
// the application version and the safe-ASCII conversion.

#include "app_services/Controller_Alerts_And_Text.h"
#include "application/TarvelCMAppDelegate.h"
#include "foundation/Strings.h"

namespace application {

// The logging part gets the message and module separately, while the log line gets them joined, so
// "open failed" from "Modem" is written as "Modem: open failed"; an empty module adds no prefix.
void TarvelCMAppDelegate::Log_Error(const std::string& message, const std::string& module) {
  logging.Log_Error(message, module);
  parts.Write_Log_Line(module.empty() ? message : module + ": " + message);
}

std::string TarvelCMAppDelegate::Get_Multilanguage_String(const std::string& key) {
  return logging.Get_Multilanguage_String(key);
}

std::optional<std::string> TarvelCMAppDelegate::Get_Application_Bundle_Version_Cached(bool external) {
  // true: the internal build version, kept as the external one; false: the main version.
  std::optional<std::string>& kept = external ? external_Bundle_Version : internal_Bundle_Version;
  // Each flag value has its own slot. A filled slot is returned without asking parts again.
  if (!kept) kept = parts.Get_Application_Version(external);
  return kept;
}

// Not the exact opposite of Determine_A_Modem_Truly_Connected: a technology that is probably but
// not truly connected makes both return false.
bool TarvelCMAppDelegate::Determine_All_Modems_Offline() {
  if (!parts.Has_Backpanel()) return true;
  if (parts.Ready_Device().connected) return false;
  return !parts.Any_Technology_Probably_Connected();
}

bool TarvelCMAppDelegate::Determine_A_Modem_Truly_Connected() {
  if (!parts.Has_Backpanel()) return false;
  if (parts.Ready_Device().connected) return true;
  return parts.Any_Technology_Truly_Connected();
}

// The result is true even when nothing had to be stopped, so it does not tell whether the SDKs
// were running.
bool TarvelCMAppDelegate::Set_All_Active_Modems_Offline() {
  if (!Determine_All_Modems_Offline() && parts.Has_Backpanel()) parts.Stop_All_SDKs();
  return true;
}

bool TarvelCMAppDelegate::Get_Current_Device_Marked_Updating() {
  Device_Update_Parts* updates = parts.Has_Backpanel() ? parts.Get_Device_Update_Parts() : nullptr;
  return updates && updates->Update_Device(Update_Device_Role::Current).busy;
}

// Without a backpanel or update parts the mark is silently dropped, and the getter then reports
// false.
void TarvelCMAppDelegate::Set_Current_Device_Marked_Updating(bool updating) {
  Device_Update_Parts* updates = parts.Has_Backpanel() ? parts.Get_Device_Update_Parts() : nullptr;
  if (updates) updates->Set_Update_Mark(Update_Device_Role::Current, updating ? Update_Mark::Prl : Update_Mark::Cleared);
}

// Only stores the result; Issue_Internet_Path_Validation_Check_If_Needed delivers it later. A
// second call before that replaces the first result.
void TarvelCMAppDelegate::Inform_Gui_Possible_Connectivity_Change_Result(bool result) {
  inform_Gui_Possible_Connectivity_Change_Result = result;
  inform_Gui_Possible_Connectivity_Change = true;
}

void TarvelCMAppDelegate::Issue_Internet_Path_Validation_Check_If_Needed() {
  if (issue_Internet_Path_Validation_Check_Soon) {
    bool pending = false;
    // A true answer overrides pending. While the launch check is still pending, the request flag
    // stays set and a later call tries again.
    if (parts.Was_Internet_Reachable_At_Launch(&pending)) pending = false;
    if (!pending) {
      bool reconfirmation_Pending = false;
      if (parts.Was_Internet_Reachable_Reconfirmation(&reconfirmation_Pending)) reconfirmation_Pending = false;
      // The request is used up even if a reconfirmation is already running, which then serves it
      // without a second start.
      issue_Internet_Path_Validation_Check_Soon = false;
      if (!reconfirmation_Pending) parts.Start_Internet_Reachable_Reconfirmation();
    }
  }
  if (inform_Gui_Possible_Connectivity_Change) {
    // Cleared before the backpanel test, so a result that arrives without a backpanel is
    // discarded, not kept for later.
    inform_Gui_Possible_Connectivity_Change = false;
    if (parts.Has_Backpanel()) {
      parts.Flush_Debug_Log();
      parts.Backpanel_Set_Internet_Connectivity(inform_Gui_Possible_Connectivity_Change_Result);
    }
  }
}

std::string TarvelCMAppDelegate::Convert_String_To_Safe_Ascii(const std::optional<std::string>& text) {
  if (!text) return "Unknown";
  std::string out;
  const std::string& s = *text;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += c == '?' ? 'X' : static_cast<char>(c);
      ++i;
      continue;
    }
    // One unconvertible character (a whole UTF-8 sequence) becomes one "X".
    std::size_t len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
    // A stray continuation byte counts as length 1 and gets its own "X". A sequence cut off at the
    // end moves i past the size, which just ends the loop, as the skipped bytes are not read.
    out += 'X';
    i += len;
  }
  return out;
}

}  // namespace application
