#pragma once
// What the WiMAX device controller asks of the application controller beyond
// Controller_Device_Services: the switch of a dual-mode modem to its WiMAX side and the main
// window's signal image. Reached with Controller_Role<Controller_WiMAX_Services>(); every
// operation has a harmless default.

#include <cstdint>
#include <string>

namespace app {

class Controller_WiMAX_Services {
 public:
  virtual ~Controller_WiMAX_Services() = default;

  // `switchToWiMAX:` with the WiMAX controller as sender.
  virtual void switchToWiMAX() = 0;

  // `Get_Current_Window_Backpanel` then `Get_Total_Abstract_States_For_Image_In_Panel:maximum_State:`
  // for `item_Key`: false, with `states` untouched, when there is no back panel or no such image.
  virtual bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key, int32_t* states) = 0;
};

}  // namespace app
