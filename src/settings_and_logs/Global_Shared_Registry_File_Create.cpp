/*
 * Makes sure the shared registry file in the machine-wide Caches folder exists and reads the
 * install date from it. Paths and the creation of folder and file come from
 * Global_Shared_Registry_Helper_Code; this class supplies the first content. Constructing an
 * object already triggers the creation.
 */
#include "settings_and_logs/Global_Shared_Registry_File_Create.h"

#include "foundation/Value.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Files.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {

Global_Shared_Registry_File_Create::Global_Shared_Registry_File_Create() {
  (void)debugger_Aid_Temp;
  Create_Shared_Registry_Cache_File_If_Needed(false);
}

bool Global_Shared_Registry_File_Create::Check_Shared_Registry_Cache_Exists() {
  return Check_Shared_Registry_Cache_Exists_Get_Path(nullptr);
}

bool Global_Shared_Registry_File_Create::Check_Shared_Registry_Cache_Exists_Get_Path(std::string* path) {
  return Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(path, Global_Shared_Registry_Helper_Code::kCaches,
                                                                               false);
}

// A null date is accepted, and the result then only tells whether the file holds a date in text
// form.
bool Global_Shared_Registry_File_Create::Get_Shared_Registry_Cache_Internal_Creation_Date(std::optional<std::string>* date) {
  registry::Empty_Out_String(date, "011");
  std::string path;
  if (!Check_Shared_Registry_Cache_Exists_Get_Path(&path)) return false;
  auto d = registry::Read_Dictionary(path);
  if (!d) return false;
  const std::string* text = (*d)["User Claimed Install Date"].string();
  if (!text) return false;
  if (date) *date = *text;
  return true;
}

// The helper first provides the folder and an empty file with the shared mode, then the content is
// stored. With force, the path of an existing file comes back too, so its install date is written
// anew as the current time.
bool Global_Shared_Registry_File_Create::Create_Shared_Registry_Cache_File_If_Needed(bool force) {
  if (!force && Check_Shared_Registry_Cache_Exists()) return true;
  std::string path;
  if (!Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_File_And_Get_Path(
          &path, Global_Shared_Registry_Helper_Code::kCaches) ||
      !Store_New_Shared_Registry_File(path)) {
    Log_Console("SERIOUS WARNING : Create_Shared_Registry_Cache_File_If_Needed : failed");
    return false;
  }
  return true;
}

bool Global_Shared_Registry_File_Create::Store_New_Shared_Registry_File(const std::string& path) {
  fnd::Value d = fnd::Value(fnd::Value::Dictionary{});
  d.set("Serial Number Version", 1);
  d.set("User Claimed Install Date", Global_Shared_Registry_Helper_Code::Copy_Current_Date_String());
  return registry::Write_New_Registry(path, d, registry::kSharedRegistryMode);
}

}  // namespace sal
