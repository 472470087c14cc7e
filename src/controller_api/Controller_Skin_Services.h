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
  virtual bool Is_Skin_Choice_Product_Velm_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_Classic_Tarvel() = 0;
  virtual bool Is_Skin_Choice_Product_2_28_Tarvel() = 0;
  virtual bool Is_Skin_Choice_With_Stackable_Height() = 0;
  virtual bool Is_Skin_Choice_With_Miniview() = 0;
  virtual bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) = 0;
  virtual bool Is_Skin_Choice_0_Expected() = 0;
  virtual bool Is_Product_Allowing_Redirected_Skin_Names() = 0;
  virtual bool is_Skin_Allowing_Mislabeled_Images_As_Buttons() = 0;
  virtual bool Is_Skin_Choice_Animated_Cycle_Means_Opposite() = 0;
  virtual bool Is_Skin_Choice_Showing_Animated_Items() = 0;
  virtual bool Is_Skin_Choice_With_Text_Independant_Item() = 0;
  virtual bool Is_Skin_Choice_Showing_Text_Default_Payloads() = 0;
  virtual bool Is_Skin_Choice_Using_Longer_Grouping_States() = 0;
  virtual bool Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() = 0;
  virtual bool Is_Skin_Choice_Using_One_Grouping_State() = 0;
  virtual bool Is_Skin_Choice_Using_Techfilters() = 0;
  virtual bool Is_Skin_Choice_Banning_All_Tooltips() = 0;
  virtual bool Is_Skin_Choice_Showing_Wifi_Connect_Panels(bool unused) = 0;
  virtual bool Is_Skin_Choice_Product_Dravon() = 0;
  // Skin font sizes are pixels, not points (and the opposite test of the other editions).
  virtual bool Is_Skin_Choice_With_Font_Pels_Not_Points() = 0;
  virtual bool Is_Skin_Choice_With_Illegal_Font_Pels_Bounds_For_Points() = 0;
  // A text item without a string is attached with one blank when its window is revealed.
  virtual bool Is_Skin_Choice_Attach_Empty_Strings_At_Reveal() = 0;
  // `Get_Anti_Alias_Font_Threshold_Low`: the size up to which skin text counts as small.
  virtual double Get_Anti_Alias_Font_Threshold_Low() = 0;
  // `Is_Window_Trusted_For_Text_Attachment:`: whether texts may attach to items in that view's
  // window now (never for no view).
  virtual bool Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) = 0;
  // `Get_Animation_Timer_Skin_Item_List`: the list of animated skin items that the controller's
  // 1/33 s animation timer serves; nullptr when the controller keeps none.
  virtual std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() = 0;
  // `Get_Raw_Nanosecond_Start_Time` and `Measure_Elapsed_Nanoseconds`: the monotonic clock of the
  // main run loop (a manual clock in tests), in nanoseconds; 0 elapsed for a start in the future.
  virtual std::uint64_t Get_Raw_Nanosecond_Start_Time() = 0;
  virtual std::uint64_t Measure_Elapsed_Nanoseconds(std::uint64_t raw_Start) = 0;
  // `Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin`.
  virtual std::uint32_t Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin() = 0;

  // --- skin choice and load state
  // `Get_Desired_GUI_Skin_Choice`: the skin number the user chose.
  virtual std::int64_t Get_Desired_GUI_Skin_Choice() = 0;
  // `Is_Skin_Choice_In_Miniview_Now` / `Set_Loaded_Skin_Is_Miniview:`.
  virtual bool Is_Skin_Choice_In_Miniview_Now() = 0;
  virtual void Set_Loaded_Skin_Is_Miniview(bool miniview) = 0;
  // `Is_Skin_Choice_Needing_Shift_Of_Every_Item` (sets the load shift, answers whether it is
  // required) and `Get_Load_Skin_Using_Pixl_Shift_Required:y_Offset:`.
  virtual bool Is_Skin_Choice_Needing_Shift_Of_Every_Item() = 0;
  virtual bool Get_Load_Skin_Using_Pixl_Shift_Required(double* x_Offset, double* y_Offset) = 0;
  // `Get_Is_Showing_Wifi_Connect_Panels` / `Set_Is_Showing_Wifi_Connect_Panels:`.
  virtual bool Get_Is_Showing_Wifi_Connect_Panels() = 0;
  virtual void Set_Is_Showing_Wifi_Connect_Panels(bool showing) = 0;
  // `Count_Total_Selectable_GUI_Skins` (at least 1).
  virtual std::int64_t Count_Total_Selectable_GUI_Skins() = 0;

  // --- what the loader reports to the user
  virtual void Close_Splash_Screen() = 0;
  // Shows the modal warning alert for a broken skin description, with the buttons "Quit" (first)
  // and "Continue", the message and the informative text given; true when the user chose
  // "Continue". The default (no alert shown) lets the load go on.
  virtual bool Run_Skin_Description_Alert(const std::string& message, const std::string& informative) = 0;

  // --- the controller's skin objects
  // `Get_Interface_Skin_Loading`: the loader the controller owns; nullptr before attach phase 1.
  virtual skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() = 0;
  // `Get_Main_Window_Ref`: the loader's dual-size window record; nullptr before the skin is loaded.
  virtual skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() = 0;
};

// The registered controller's skin services, or nullptr.
inline Controller_Skin_Services* Controller_Skin() {
  return Controller_Role<Controller_Skin_Services>();
}

}  // namespace app
