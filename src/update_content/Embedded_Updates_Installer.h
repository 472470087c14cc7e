#pragma once
// Embedded_Updates_Installer: on the first run on a machine, turns the bundle's list of PRL upgrades
// ("CrossPlatform_COMMON_APPDATA/PRL/Embedded_Updates_Database.plist", a ready receipts text, or
// else "PRL/PRLUpgrades.reg.txt", a registry export in UTF-16) into PRL receipts of the receipts
// database and copies the bundle's PRL images into the machine-wide resource override area, so the
// controller finds a ready PRL update for a plugged-in modem as if the update server had sent it.
// A database that already holds a good-check record (of any value) is left alone, so this happens
// once per application version.
//
// Values placed into the receipts text are escaped for XML, so a name with "<" or "&" cannot damage
// the database. The database is written under its lock (Receipts_File_Lock) and atomically.
//
// Main thread only, from the controller's slow timer. Lines go to the controller's debug log.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sal {
class File_Kind_Locations;
}

namespace update_content {

class Embedded_Updates_Installer {
 public:
  // What the installer takes of the controller and the device manager:
  struct Services {
    // The update manager's registry (`Get_Update_Manager` `Get_Update_Manager_Registry`); nullptr
    // while there is none.
    std::function<sal::File_Kind_Locations*()> Get_Update_Manager_Registry;
    // The shared device manager's `convertWindowsDeviceNamesToMac:deviceModel:`; empty while there
    // is no device manager.
    std::function<bool(std::string& name, std::string& model)> convertWindowsDeviceNamesToMac;
  };

  // `init`: remembers the services.
  explicit Embedded_Updates_Installer(Services services) : services(std::move(services)) {}

  // Marks the first phase done; the controller calls it right after making the object.
  void Copy_Files_to_Disk_First_Phase() { phase_1_Done = 1; }
  // The seeding, once: after the first phase, while a controller exists.
  void Copy_Files_to_Disk_Phase_2();
  bool Get_Phase_2_Done() const { return phase_2_Done != 0; }

  // True when no database stands at `path`, it cannot be read, or it has no "CCS Good Check";
  // `needs_Delete` (optional) tells whether a file stands there.
  bool Is_Plist_Destination_Clear(const std::string& path, bool* needs_Delete);
  // Whether the resource lookup (override area first) finds the image of PRL version `new_Prl`.
  bool Is_Prl_File_Ready(const std::string& new_Prl);
  // The receipts text of a registry export; nullopt when no record came out of it.
  std::optional<std::string> Copy_Windows_PRL_Reg_Into_CCS_Mac_Plist(const std::string& path);

  static bool Add_Header_To_Output(std::string* output);
  static bool Add_Record_To_Output(std::string* output, const std::string& vendor, const std::string& model,
                                   const std::string& old_Prl, const std::string& new_Prl);
  static bool Add_Footer_To_Output(std::string* output);

 private:
  Services services;
  std::uint8_t phase_1_Done = 0;
  std::uint8_t phase_2_Done = 0;
};

}  // namespace update_content
