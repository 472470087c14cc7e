/*
 * Configures two text logs that differ in size limit, file locations, access and line format. Each
 * constructor assigns its settings first and calls Swap_New_For_Old_Log last. The diagnostics log
 * also writes a header and can be turned off by a user preference.
 */
#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Item_Management.h"

namespace sal {

Diagnostics_Logs::Diagnostics_Logs() {
  // 50 * 1048576 bytes, or 50 MiB.
  maximum_File_Size_Default = 52428800;
  main_File_Dynamic_Location_Type = 1;
  backup_File_Dynamic_Location_Type = 2;
  create_Files_With_Read_Write_Access = false;
  delete_Existing_Data_At_Open = false;
  roll_Backup_Logs = true;
  prefix_Each_Log_Lines_With_Date = true;
  store_For_All_Users = false;
  Swap_New_For_Old_Log();
}

Diagnostics_Logs::~Diagnostics_Logs() = default;

std::optional<std::string> Diagnostics_Logs::Prepare_Debug_Header() {
  auto* controller = app::tarvelCMAppDelegate();
  if (!controller) return std::nullopt;
  return controller->Get_Log_File_Header();
}

void Diagnostics_Logs::Write_Debug_Header() {
  // The mutex is recursive, so a thread that already holds it can enter here.
  std::lock_guard<std::recursive_mutex> lock(shared_Structures_Loc);
  if (!Is_Logging_Active()) return;
  auto header = Prepare_Debug_Header();
  if (header && !header->empty()) {
    // A header that cannot be encoded as Latin-1 is skipped, but the buffer is still flushed.
    if (auto latin1 = fnd::encodeText(*header, fnd::TextEncoding::Latin1))
      Write_Raw_Locked(reinterpret_cast<const char*>(latin1->data()), latin1->size());
  }
  Flush_Debug_Log_Buffer();
}

bool Diagnostics_Logs::Determine_User_Set_Log_Disabled() {
  auto* controller = app::tarvelCMAppDelegate();
  auto* registry = controller ? controller->Get_Registry_Item_Management() : nullptr;
  if (!registry) return false;
  bool value = false;
  // Disabled only if the preference is read successfully and is true.
  return registry->Get_Preference_Avoid_Diagnostics_Logs(&value, nullptr) && value;
}

Event_Text_Logs::Event_Text_Logs() {
  // 40 * 1048576 bytes, or 40 MiB.
  maximum_File_Size_Default = 41943040;
  main_File_Dynamic_Location_Type = 40;
  backup_File_Dynamic_Location_Type = 41;
  create_Files_With_Read_Write_Access = true;
  delete_Existing_Data_At_Open = false;
  roll_Backup_Logs = false;
  prefix_Each_Log_Lines_With_Date = false;
  store_For_All_Users = true;
  Swap_New_For_Old_Log();
}

Event_Text_Logs::~Event_Text_Logs() = default;

}  // namespace sal
