#pragma once
// What the GPS manager, the profile store and the GPS data stream client use of the launch
// drawer's manager (`Drawer_Manager`). The main window implements it.

#include <cstdint>
#include <string>

namespace pgs {

class Drawer_Manager_Services {
 public:
  virtual ~Drawer_Manager_Services() = default;

  // Copies the GPS manager's latest fix into the GPS drawer's fields.
  virtual void updateDrawerGPSData() = 0;
  // The GPS drawer's text fields.
  virtual void Update_Textfield_Gps_Longitude_Data(const std::string& text) = 0;
  virtual void Update_Textfield_Gps_Latitude_Data(const std::string& text) = 0;
  virtual void Update_Textfield_Gps_Timestamp_Data(const std::string& text) = 0;
  virtual void Update_Textfield_Gps_Satellites_Data(const std::string& text) = 0;
  virtual void Update_Textfield_Gps_HEPE_Data(const std::string& text) = 0;
  virtual void Update_Textfield_Gps_Altitude_Data(const std::string& text) = 0;
  // Launches entry `index` of the settings list "Regular Applications".
  virtual void Perform_Action_Programmable_Apps_By_Index(long index) = 0;
  // Launches entry `index` of the settings list "GPS Applications" once the network allows it.
  virtual void Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index) = 0;
};

}  // namespace pgs
