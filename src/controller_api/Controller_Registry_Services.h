#pragma once
// What the registries, the settings store and the device history ask of the controller: the
// registry objects it owns, the update manager's registry of file kinds, feature-file queries, the
// installation identifier, and the device-history policy.

#include <cstdint>
#include <optional>
#include <string>

namespace sal {
class Registry_Item_Management;
class Registry_Eternal_Item_Management;
class User_Preference_Local_Item_Management;
class File_Kind_Locations;
}  // namespace sal

namespace app {

class Controller_Registry_Services {
 public:
  virtual ~Controller_Registry_Services() = default;

  // Owned registry objects; nullptr until made.
  virtual sal::Registry_Item_Management* Get_Registry_Item_Management() = 0;
  virtual sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() = 0;
  virtual sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() = 0;
  // The update manager's registry of file kinds (`Get_Update_Manager` then
  // `Get_Update_Manager_Registry`); nullptr while there is no update manager.
  virtual sal::File_Kind_Locations* Get_Update_Manager_Registry() = 0;

  // Feature-file query (`Get_Feature:`): nullopt when the file or the path is missing.
  virtual std::optional<std::string> Get_Feature(const std::string& path) = 0;
  // The installation identifier text, empty when none could be read.
  virtual std::string Get_Md5_GUI_Product_Serial() = 0;

  // What the device history asks.
  virtual bool Get_App_Quitting_Now() = 0;
  virtual bool Determine_Device_Allows_CCS_Update(int list_Creation_Mode, std::uint16_t vendor_Id,
                                                  std::uint16_t product_Id) = 0;
  virtual bool Is_Skin_Choice_Kestrel_Canada() = 0;
  virtual std::string Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) = 0;
  virtual std::string Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) = 0;
};

}  // namespace app
