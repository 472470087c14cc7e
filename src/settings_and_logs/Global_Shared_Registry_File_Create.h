#pragma once
// Creates and reads the shared registry cache (the machine-wide registry in the local Caches
// folder), which holds the installation date and the switch that blocks the debug log.

#include <optional>
#include <string>

namespace sal {

class Global_Shared_Registry_File_Create {
 public:
  // Makes the file when it is missing.
  Global_Shared_Registry_File_Create();

  bool Check_Shared_Registry_Cache_Exists();
  bool Check_Shared_Registry_Cache_Exists_Get_Path(std::string* path);
  // The file's "User Claimed Install Date"; true when one was delivered.
  bool Get_Shared_Registry_Cache_Internal_Creation_Date(std::optional<std::string>* date);
  // Without force: true at once when the file exists. Otherwise makes it anew.
  bool Create_Shared_Registry_Cache_File_If_Needed(bool force);

 private:
  bool Store_New_Shared_Registry_File(const std::string& path);
  int debugger_Aid_Temp = 1;
};

}  // namespace sal
