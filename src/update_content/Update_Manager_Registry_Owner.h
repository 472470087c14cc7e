#pragma once
// What the update registry needs of the update manager that owns it: the per-user support folder,
// and the folder creation the registry's file-kind interface forwards. The update manager
// implements it; tests give a small stand-in.

#include <optional>
#include <string>

#include "update_content/Supported_File_Enum.h"

namespace update_content {

class Update_Manager_Registry_Owner {
 public:
  virtual ~Update_Manager_Registry_Owner() = default;
  // `Get_Application_Support_Folder` `Get_Support_Folder_Path`: the user's Application Support
  // folder with the bundle's executable name appended, no trailing "/"; nullopt when there is none.
  virtual std::optional<std::string> Get_Support_Folder_Path() = 0;
  // `Create_Best_Location_New_Empty_Library_Directory:all_Users:`.
  virtual bool Create_Best_Location_New_Empty_Library_Directory(Supported_File_Enum kind, bool all_Users) = 0;
};

}  // namespace update_content
