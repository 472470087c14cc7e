#pragma once
// Where the files of the update registry's file kinds live, as far as the services of this area
// need them. The update registry (update_content::Update_Manager_Registry, which the controller's
// Get_Update_Manager_Registry answers) implements this interface for every kind, forwarding folder
// creation to its update manager. Default_File_Kind_Locations is a stand-in that answers only the
// kinds this area uses, for the tests of areas that cannot link the update registry:
//
//   1  "Diagnostics.txt"               the debug log          user: <user support>/Series_A/
//   2  "DiagnosticsBackup.txt"         its backup             (all users: <shared>/Series_A/)
//   22 the folder the text logs create (user: <user support>/Series_A/, all users: <shared>/)
//   26 "user_Specific_Registry.plist"  the per-user registry  <user support>/Series_A/
//   40 "permanentevents.txt"           the event log          <shared>/
//   41 "permanenteventsBackup.txt"     its backup             <shared>/
//   42 "shared_devices_history.plist"  the device history     <shared>/
//
// <user support> is the user's Application Support folder with the executable name "airdeck";
// <shared> is the machine-wide application folder in the local Application Support folder.

#include <cstdint>
#include <optional>
#include <string>

namespace sal {

class File_Kind_Locations {
 public:
  virtual ~File_Kind_Locations() = default;
  // `Get_Best_External_User_Storage_File_Path:all_Users:`: the full path of the kind's file, or
  // nullopt; creates nothing.
  virtual std::optional<std::string> Get_Best_External_User_Storage_File_Path(std::uint16_t kind,
                                                                              bool all_Users) = 0;
  // `Create_Best_Location_New_Empty_Library_Directory:all_Users:`: makes sure the kind's folder
  // exists.
  virtual bool Create_Best_Location_New_Empty_Library_Directory(std::uint16_t kind, bool all_Users) = 0;
};

class Default_File_Kind_Locations : public File_Kind_Locations {
 public:
  std::optional<std::string> Get_Best_External_User_Storage_File_Path(std::uint16_t kind, bool all_Users) override;
  bool Create_Best_Location_New_Empty_Library_Directory(std::uint16_t kind, bool all_Users) override;

  // The folder of a kind (no trailing slash); nullopt for kinds this class does not know.
  static std::optional<std::string> Folder_Of_Kind(std::uint16_t kind, bool all_Users);
};

}  // namespace sal
