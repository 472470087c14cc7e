#pragma once
// What the skin engine needs from the application controller (TarvelCMAppDelegate): the edition's
// skin predicates, the skin choice, the load-time pixel shift, the splash screen and the alert for a
// broken skin description, and the loader record every later user of the skin reaches.
//
// The controller implements this role next to Controller_Services; the skin engine finds it with
// Controller_Skin() (Controller_Role<Controller_Skin_Services>()), which answers nullptr while no
// controller exists or when the controller does not offer the role. Every predicate's default is this build's answer (the Ostrowave edition), so
// a controller overrides only what it decides at run time. Header-only on purpose.

#include <cstdint>
#include <memory>
#include <string>

#include "controller_api/Controller_Services.h"
#include "foundation/RunLoop.h"

namespace skin {
class Interface_Skin_Loading;
struct Main_Window_Skin_Slots;
class Skin_Animation_List;
class Skin_Host_View;
}  // namespace skin

namespace app {

class Controller_Skin_Services {
 public:
  virtual ~Controller_Skin_Services() = default;

  // --- edition predicates (constants of the build)
  virtual bool Is_Skin_Choice_Product_Velm_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_Product_2_28_Tarvel() { return false; }
  virtual bool Is_Skin_Choice_With_Stackable_Height() { return false; }
  virtual bool Is_Skin_Choice_With_Miniview() { return false; }
  virtual bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) { return false; }
  virtual bool Is_Skin_Choice_0_Expected() { return true; }
  virtual bool Is_Product_Allowing_Redirected_Skin_Names() { return true; }
  virtual bool is_Skin_Allowing_Mislabeled_Images_As_Buttons() { return true; }
  virtual bool Is_Skin_Choice_Animated_Cycle_Means_Opposite() { return true; }
  virtual bool Is_Skin_Choice_Showing_Animated_Items() { return true; }
  virtual bool Is_Skin_Choice_With_Text_Independant_Item() { return true; }
  virtual bool Is_Skin_Choice_Showing_Text_Default_Payloads() { return true; }
  virtual bool Is_Skin_Choice_Using_Longer_Grouping_States() { return true; }
  virtual bool Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() { return true; }
  virtual bool Is_Skin_Choice_Using_One_Grouping_State() { return false; }
  virtual bool Is_Skin_Choice_Using_Techfilters() { return false; }
  virtual bool Is_Skin_Choice_Banning_All_Tooltips() { return false; }
  virtual bool Is_Skin_Choice_Showing_Wifi_Connect_Panels(bool unused) { return false; }
  virtual bool Is_Skin_Choice_Product_Dravon() { return false; }
  // Skin font sizes are pixels, not points (and the opposite test of the other editions).
  virtual bool Is_Skin_Choice_With_Font_Pels_Not_Points() { return true; }
  virtual bool Is_Skin_Choice_With_Illegal_Font_Pels_Bounds_For_Points() { return !Is_Skin_Choice_With_Font_Pels_Not_Points(); }
  // A text item without a string is attached with one blank when its window is revealed.
  virtual bool Is_Skin_Choice_Attach_Empty_Strings_At_Reveal() { return false; }
  // `Get_Anti_Alias_Font_Threshold_Low`: the size up to which skin text counts as small.
  virtual double Get_Anti_Alias_Font_Threshold_Low() { return 10.0; }
  // `Is_Window_Trusted_For_Text_Attachment:`: whether texts may attach to items in that view's
  // window now (never for no view).
  virtual bool Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) { return view != nullptr; }
  // `Get_Animation_Timer_Skin_Item_List`: the list of animated skin items that the controller's
  // 1/33 s animation timer serves; nullptr when the controller keeps none.
  virtual std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() { return nullptr; }
  // `Get_Raw_Nanosecond_Start_Time` and `Measure_Elapsed_Nanoseconds`: the monotonic clock of the
  // main run loop (a manual clock in tests), in nanoseconds; 0 elapsed for a start in the future.
  virtual std::uint64_t Get_Raw_Nanosecond_Start_Time() {
    double up = fnd::RunLoop::main().clock().uptime();
    return up <= 0 ? 0 : static_cast<std::uint64_t>(up * 1e9);
  }
  virtual std::uint64_t Measure_Elapsed_Nanoseconds(std::uint64_t raw_Start) {
    std::uint64_t now = Get_Raw_Nanosecond_Start_Time();
    return now > raw_Start ? now - raw_Start : 0;
  }
  // `Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin`.
  virtual std::uint32_t Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin() { return 3; }

  // --- skin choice and load state
  // `Get_Desired_GUI_Skin_Choice`: the skin number the user chose.
  virtual std::int64_t Get_Desired_GUI_Skin_Choice() { return 0; }
  // `Is_Skin_Choice_In_Miniview_Now` / `Set_Loaded_Skin_Is_Miniview:`.
  virtual bool Is_Skin_Choice_In_Miniview_Now() { return false; }
  virtual void Set_Loaded_Skin_Is_Miniview(bool miniview) {}
  // `Is_Skin_Choice_Needing_Shift_Of_Every_Item` (sets the load shift, answers whether it is
  // required) and `Get_Load_Skin_Using_Pixl_Shift_Required:y_Offset:`.
  virtual bool Is_Skin_Choice_Needing_Shift_Of_Every_Item() { return true; }
  virtual bool Get_Load_Skin_Using_Pixl_Shift_Required(double* x_Offset, double* y_Offset) {
    if (x_Offset) *x_Offset = 19.0;
    if (y_Offset) *y_Offset = 0.0;
    return true;
  }
  // `Get_Is_Showing_Wifi_Connect_Panels` / `Set_Is_Showing_Wifi_Connect_Panels:`.
  virtual bool Get_Is_Showing_Wifi_Connect_Panels() { return false; }
  virtual void Set_Is_Showing_Wifi_Connect_Panels(bool showing) {}
  // `Count_Total_Selectable_GUI_Skins` (at least 1).
  virtual std::int64_t Count_Total_Selectable_GUI_Skins() { return 1; }

  // --- what the loader reports to the user
  virtual void Close_Splash_Screen() {}
  // Shows the modal warning alert for a broken skin description, with the buttons "Quit" (first)
  // and "Continue", the message and the informative text given; true when the user chose
  // "Continue". The default (no alert shown) lets the load go on.
  virtual bool Run_Skin_Description_Alert(const std::string& message, const std::string& informative) { return true; }

  // --- the controller's skin objects
  // `Get_Interface_Skin_Loading`: the loader the controller owns; nullptr before attach phase 1.
  virtual skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() { return nullptr; }
  // `Get_Main_Window_Ref`: the loader's dual-size window record; nullptr before the skin is loaded.
  virtual skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() { return nullptr; }
};

// The registered controller's skin services, or nullptr.
inline Controller_Skin_Services* Controller_Skin() {
  return Controller_Role<Controller_Skin_Services>();
}

}  // namespace app
