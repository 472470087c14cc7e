/*
 * Answers the calls that code under test makes on the controller with fixed values, so a fake runs
 * without real windows, devices or registries. A fake inherits the classes it needs side by side
 * and overrides single answers. Setters drop their argument, so a getter does not return what was
 * set before it. Real state comes from two places: the skin answers read the main run loop's
 * clock, and the device manager answers hold a feature-file record a test can fill. A pure virtual
 * operation added to a role needs an answer here too, or fakes that do not answer it themselves
 * stay abstract.
 */
#pragma once
// The harmless answers of every controller role, for test fakes (and benchmark stand-ins) of the
// application controller: nothing made, nothing shown, no device, the edition's own answers for
// the edition tests. The roles themselves declare every operation pure virtual, so the real
// controller has to answer each one; a fake derives from the defaults class of each role it takes
// and overrides only what its test looks at.
//
// Header-only, like the roles.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Dialog_Services.h"
#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Main_Window_Build_Answers.h"  // the two main window roles
#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Settings_Window_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "foundation/RunLoop.h"

namespace app {

// Logging and texts, the window effects of the settings and the registries.
class Controller_Services_Defaults : public Controller_Services {
 public:
  // Controller_Logging_Services
  void Log_Error(const std::string& message, const std::string& module) override {}
  // Returns the same marker for every key, so a test that compares texts cannot tell two keys
  // apart here. Override it, for instance to return the key itself, when the choice of text
  // matters.
  std::string Get_Multilanguage_String(const std::string& key) override { return "#####"; }
  std::string Get_Log_File_Header() override { return {}; }
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override { return nullptr; }
  sal::Event_Text_Logs* Get_Event_Log() override { return nullptr; }
  // Controller_Window_Effects
  bool Get_Primary_Application_Fully_Initialiazed() override { return false; }
  void disableStatusBarMenu() override {}
  void change_Window_Transpanency(float translucency) override {}
  void change_Window_Size(float x_Scale, float y_Scale) override {}
  void Move_Window_To_Y_Deviation_Stored_Offset(float x_Position, float y_Position) override {}
  // False is the role's answer for having no current window, whichever level is asked for, which
  // agrees with the null window of the skin window defaults.
  bool Set_Current_Window_Level(Window_Level level) override { return false; }
  bool Get_Cached_State_Main_Device_User_Locked() override { return false; }
  void Update_Modem_Locked_GUI_Items(bool locked) override {}
  void Settings_Menu_Mark(Settings_Menu menu, const std::string& checked_Title, bool on) override {}
  // Controller_Registry_Services
  sal::Registry_Item_Management* Get_Registry_Item_Management() override { return nullptr; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override { return nullptr; }
  sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() override { return nullptr; }
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return nullptr; }
  std::optional<std::string> Get_Feature(const std::string& path) override { return std::nullopt; }
  std::string Get_Md5_GUI_Product_Serial() override { return {}; }
  bool Get_App_Quitting_Now() override { return false; }
  // Accepts every device in every list mode, so no vendor or product is filtered out of a list by
  // this answer. A test of a refused device must override it.
  bool Determine_Device_Allows_CCS_Update(int list_Creation_Mode, std::uint16_t vendor_Id,
                                          std::uint16_t product_Id) override {
    return true;
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return false; }
  // Escaping and unescaping both hand the text back unchanged, so a round trip still gives the
  // original: "a b&c" stays "a b&c" both ways. Override the two as a pair, otherwise the round
  // trip no longer holds.
  std::string Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) override { return text; }
  std::string Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) override { return text; }
};

class Controller_Dialog_Services_Defaults : public Controller_Dialog_Services {
 public:
  void Close_Splash_Screen_If_Visible() override {}
  bool Get_Main_Window_Floating_Window_State_Lower_Temporary() override { return false; }
  void Reset_Main_Window_Floating_Window_State(bool floating) override {}
  void checkWindowFloatSetting() override {}
  void Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) override {}
  void showHelp() override {}
  void Beep() override {}
  // Gives the same answer for every kind and text without showing a dialog, so a test never blocks
  // here waiting for a user.
  bool Ask_User_To_Abort_Before_Nib_Unpack(unsigned kind, const std::string& extra_Info_String) override {
    return false;
  }
  // Returns to the caller and leaves the process running, so statements after the call still
  // execute in a test. To check that a quit was requested, override this and record the call.
  void Terminate_Application() override {}
};

// Describes one fixed skin setup whose answers depend on each other: choice 0 is expected and
// desired, one skin is selectable, and the shift of items is required and has its offsets. When a
// fake changes one of these, the related answers have to change with it.
class Controller_Skin_Services_Defaults : public Controller_Skin_Services {
 public:
  bool Is_Skin_Choice_Product_Velm_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_2_28_Tarvel() override { return false; }
  bool Is_Skin_Choice_With_Stackable_Height() override { return false; }
  bool Is_Skin_Choice_With_Miniview() override { return false; }
  bool Is_Skin_Choice_Allowing_Miniview(std::int64_t skin) override { return false; }
  bool Is_Skin_Choice_0_Expected() override { return true; }
  bool Is_Product_Allowing_Redirected_Skin_Names() override { return true; }
  bool is_Skin_Allowing_Mislabeled_Images_As_Buttons() override { return true; }
  bool Is_Skin_Choice_Animated_Cycle_Means_Opposite() override { return true; }
  bool Is_Skin_Choice_Showing_Animated_Items() override { return true; }
  bool Is_Skin_Choice_With_Text_Independant_Item() override { return true; }
  bool Is_Skin_Choice_Showing_Text_Default_Payloads() override { return true; }
  bool Is_Skin_Choice_Using_Longer_Grouping_States() override { return true; }
  bool Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() override { return true; }
  bool Is_Skin_Choice_Using_One_Grouping_State() override { return false; }
  bool Is_Skin_Choice_Using_Techfilters() override { return false; }
  bool Is_Skin_Choice_Banning_All_Tooltips() override { return false; }
  bool Is_Skin_Choice_Showing_Wifi_Connect_Panels(bool unused) override { return false; }
  bool Is_Skin_Choice_Product_Dravon() override { return false; }
  bool Is_Skin_Choice_With_Font_Pels_Not_Points() override { return true; }
  // Derived from the answer above through a virtual call, so the two stay opposites when a fake
  // overrides only the first. With the default true this gives false; an override returning false
  // makes this true.
  bool Is_Skin_Choice_With_Illegal_Font_Pels_Bounds_For_Points() override {
    return !Is_Skin_Choice_With_Font_Pels_Not_Points();
  }
  bool Is_Skin_Choice_Attach_Empty_Strings_At_Reveal() override { return false; }
  double Get_Anti_Alias_Font_Threshold_Low() override { return 10.0; }
  // Tests only that a view was passed and never looks into it, so a test may hand in a view that
  // is not fully set up.
  bool Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) override { return view != nullptr; }
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override { return nullptr; }
  // Turns the clock's uptime in seconds into whole nanoseconds: 2.5 seconds gives 2500000000. Zero
  // or negative uptime gives 0, because converting a negative double to an unsigned integer is
  // undefined in C++. The time follows whatever clock the main run loop holds.
  std::uint64_t Get_Raw_Nanosecond_Start_Time() override {
    double up = fnd::RunLoop::main().clock().uptime();
    return up <= 0 ? 0 : static_cast<std::uint64_t>(up * 1e9);
  }
  // Subtracts only when the present time is later than the start; otherwise the unsigned
  // difference would wrap to a huge number. With a start of 2000000000 and a present time of
  // 2500000000 the result is 500000000; with the two swapped it is 0. The present time comes from
  // the virtual method above, so overriding that one moves both.
  std::uint64_t Measure_Elapsed_Nanoseconds(std::uint64_t raw_Start) override {
    std::uint64_t now = Get_Raw_Nanosecond_Start_Time();
    return now > raw_Start ? now - raw_Start : 0;
  }
  std::uint32_t Get_Container_Max_Permitted_Z_Order_For_Loaded_Skin() override { return 3; }
  // Matches the expected choice 0 above and the single selectable skin below.
  std::int64_t Get_Desired_GUI_Skin_Choice() override { return 0; }
  bool Is_Skin_Choice_In_Miniview_Now() override { return false; }
  // The flag is not stored, so the miniview question above still answers false afterwards. A test
  // that switches views needs to override both methods on a shared variable.
  void Set_Loaded_Skin_Is_Miniview(bool miniview) override {}
  bool Is_Skin_Choice_Needing_Shift_Of_Every_Item() override { return true; }
  // Either pointer may be null and is then skipped. The offsets are 19 horizontally and 0
  // vertically, and the true result agrees with the answer above that every item needs the shift;
  // a fake that turns one off should turn off the other.
  bool Get_Load_Skin_Using_Pixl_Shift_Required(double* x_Offset, double* y_Offset) override {
    if (x_Offset) *x_Offset = 19.0;
    if (y_Offset) *y_Offset = 0.0;
    return true;
  }
  bool Get_Is_Showing_Wifi_Connect_Panels() override { return false; }
  // Dropped like the miniview flag: the getter above stays false whatever is set here.
  void Set_Is_Showing_Wifi_Connect_Panels(bool showing) override {}
  std::int64_t Count_Total_Selectable_GUI_Skins() override { return 1; }
  void Close_Splash_Screen() override {}
  bool Run_Skin_Description_Alert(const std::string& message, const std::string& informative) override { return true; }
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override { return nullptr; }
  skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() override { return nullptr; }
};

// Stands for a controller without any window. The geometry questions return false and leave their
// output parameters unwritten, so a caller has to look at the result before it uses a scale,
// rectangle or adjustment.
class Controller_Skin_Window_Services_Defaults : public Controller_Skin_Window_Services {
 public:
  QWidget* Get_Current_Window() override { return nullptr; }
  void verifyTerminate(skin::Skinnable_Window_View* sender) override {}
  // The settings' window effects declare an operation with this same signature. In a fake that
  // takes both roles, one override serves both, while an unqualified call on the fake without an
  // override is ambiguous.
  void change_Window_Size(float x_Scale, float y_Scale) override {}
  void toggleWebViews() override {}
  // Neither scale is written, not even to 1, so values the caller set beforehand survive the call.
  bool Compute_Window_Size_Scale_Ratio(float* x_Scale, float* y_Scale) override { return false; }
  bool Get_Default_Parent_Window_Large_Image_Rect(skin::Skin_Rect* rect) override { return false; }
  bool Get_Default_Parent_Window_Minibar_Image_Rect(skin::Skin_Rect* rect) override { return false; }
  bool Is_Window_Mini_Bar_Size() override { return false; }
  // False leaves the adjustment untouched and does not move the window, even when a real widget is
  // passed.
  bool Reposition_Attempted_Window_Center_On_Main_Screen(QWidget* window, const skin::Skin_Rect& attempted_Window_Frame,
                                                         bool frame_Is_Anticipatory, skin::Skin_Point* adjusted_Amount,
                                                         bool ignore_Window_Move) override {
    return false;
  }
  bool Reposition_Window_Center_On_Main_Screeen(QWidget* window, skin::Skin_Point* adjusted_Amount,
                                                bool ignore_Window_Move) override {
    return false;
  }
  void Window_Did_Finish_Dragging() override {}
  void Window_Did_Completely_Finish_Resizing() override {}
  void Add_To_Windows_Tracking_Mice_Array(QWidget* window) override {}
  // Stays 0 after a window was added above, in line with the null returned for any index below. A
  // loop over the tracked windows therefore does nothing.
  int Get_Windows_Tracking_Mice_Total() override { return 0; }
  QWidget* Get_Windows_Tracking_Mice_Window(int index) override { return nullptr; }
  void Intercept_Another_Keyboard_Key_From_Backpanel(std::uint16_t key_Code, bool key_Code_Unknown,
                                                     std::uint16_t interpreted_Result_Key, bool key_Held_Down_Command,
                                                     bool key_Held_Down_Shift, bool key_Held_Down_Option,
                                                     bool key_Held_Down_Control) override {}
  // Passes the caller's own result through, so the key counts as handled exactly when it did
  // before the call: true stays true and false stays false.
  bool Intercept_performKeyEquivalent(std::uint16_t key_Code, std::uint32_t modifier_Flags,
                                      bool current_Result) override {
    return current_Result;
  }
  void Dispatch_Service_Code(const std::string& code) override {}
  void Open_All_User_Cached_Items_Folder() override {}
  void Disable_Primary_CCS_URL_Until_Quit() override {}
  void Reveal_Debug_Windows_For_CCS_User_Accept() override {}
  void Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG() override {}
  void Enable_Alternative_CCS_Window_Until_Quit() override {}
  void Enter_Exit_Test_CCS_Mode_Panel(bool enter_Test_Mode) override {}
  void Reveal_Window_For_CCS_Override() override {}
  void Open_User_Cached_Items_Folder() override {}
  void set_SDK_logging_Level(int level) override {}
  void Initiate_CCS_Update_Every_Technology() override {}
  void Initiate_CCS_Update_Prl() override {}
  void Initiate_CCS_Update_Firmware() override {}
  void Enter_Exit_Disable_Text_Logging_Panel(bool block) override {}
  void Update_Textfield_In_Tooltip(const std::string& text, const std::string& key) override {}
  QWidget* Load_Skinned_Tooltip_View(const std::string& tooltip) override { return nullptr; }
  void closeTooltip(const std::string& tooltip) override {}
};

// Keeps the one data member of these defaults, the feature-file record, and answers the rest with
// empty values or constants.
class Controller_Device_Manager_Services_Defaults : public Controller_Device_Manager_Services {
 public:
  devices::Device_Manager_Window* Get_Device_Manager_Window() override { return nullptr; }
  void Acknowledge_Device_Connecting(bool connecting, devices::DeviceController* active_Device) override {}
  void Set_Main_Window_Dominate_Auto_Technology(int technology) override {}
  bool Determine_Updating_Firmware_Or_Prl() override { return false; }
  void connectionEvent() override {}
  void refreshAdvertOnConnectDisconnect() override {}
  void Abort_All_Pending_Network_Data_For_Termination() override {}
  void Flush_Debug_Log_Buffer() override {}
  void replyToApplicationShouldTerminate(bool shouldTerminate) override {}
  void Start_Deferred_Update_Check() override {}
  bool Has_Dropdown_Drawer_Manager() override { return false; }
  void Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) override {}
  void Perform_Action_Programmable_Gps_Icons_Network_Ready(int index) override {}
  std::vector<std::string> Get_Feature_Node_Texts(const std::string& path) override { return {}; }
  // Points into the fake itself and is never null here. The pointer is valid only as long as the
  // fake lives, and later changes to the record are visible through it.
  const Feature_File_Strings_Rec* Get_Feature_File_Strings_Rec() override { return &feature_File_Strings; }
  // Public so that a test can fill it directly. It starts with no texts and all flags false; set a
  // text and its result flag together, since readers may go by the flag alone.
  Feature_File_Strings_Rec feature_File_Strings;
  std::string Get_Zero_Seconds_String_For_Loaded_Skin() override { return {}; }
  std::string Get_Disconnected_Total_Bytes_String_For_Loaded_Skin() override { return {}; }
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) override { return "#####"; }
  void Close_Splash_Screen() override {}
  void Play_Sound_File(const std::string& path) override {}
  void Set_Tools_Menu_Item_Present(int tag, bool present) override {}
  bool Has_My_Networks_Popup_Menu() override { return false; }
  void showNotification(const std::string& text) override {}
  // Returns 1 at once for every device, null included, without running a dialog.
  int doMasterLockModal(devices::DeviceController* device) override { return 1; }
  bool Is_Skin_Choice_Using_Fractional_Powerbars() override { return false; }
  bool Is_Skin_Choice_With_Flashing_Roaming_String() override { return false; }
  bool Is_Skin_Choice_With_Any_Roaming_String() override { return false; }
  bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Bytes_Field() override { return false; }
  bool Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Time_Field() override { return false; }
  bool Is_Skin_Choice_Product_Fenwick_Cellular() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
};

class Controller_Device_Services_Defaults : public Controller_Device_Services {
 public:
  void logEvent(const std::string& type, const std::string& description, devices::DeviceController* device) override {}
  void disconnectionEvent(int errorCode) override {}
  void Inform_GUI_Skin_Enterring_Disconnect_State() override {}
  void Recognize_New_Device_States_And_Reorg_Views() override {}
  void Launch_New_Connect_Info_Tasks(devices::DeviceController* device, const std::string& interfaceName) override {}
  void switchToCDMA() override {}
  void doOMA() override {}
  void doIOTA(devices::DeviceController* device) override {}
  void doManualActivateDevice(devices::DeviceController* device) override {}
  void doDeviceSelfActivation(devices::DeviceController* device) override {}
  bool Is_Skin_Choice_Product_Ostrowave() override { return false; }
  bool Is_Skin_Choice_Product_Harrowgate() override { return false; }
  bool Is_Skin_Choice_Showing_Disconnected_Total_Bytes() override { return false; }
  std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) override { return "#####"; }
};

// Plays a controller that owns neither an update manager nor a receipts database. The reload hooks
// do nothing, so a test that checks whether an installation triggered one has to override that
// hook and count the calls.
class Controller_Update_Services_Defaults : public Controller_Update_Services {
 public:
  update_client::Update_Manager* Get_Update_Manager() override { return nullptr; }
  std::optional<std::string> Get_Application_Bundle_Version_Cached(bool external) override { return std::nullopt; }
  bool Get_Had_Admin_Privileges_At_Launch() override { return false; }
  bool Is_Product_Using_Discrete_Gps_Launcher_Defaults() override { return false; }
  void Inform_Gui_Possible_Connectivity_Change_Result(bool result) override {}
  // The update check role declares the same operation. A fake with both roles can answer both with
  // one override, which also keeps the two from naming different databases.
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return nullptr; }
  void Recognize_New_Updated_Preferred_Networks_From_CCS() override {}
  void Recognize_New_Updated_Wimax_Locations_From_CCS() override {}
  void Recognize_New_Updated_Broadband_Networks_From_CCS() override {}
  void Recognize_New_General_Updates_From_CCS() override {}
  void Recognize_New_Updated_Hotspots_From_CCS() override {}
  void Recognize_New_Updated_Feature_File_From_CCS() override {}
  void Recache_Number_Of_Firmware_Updates_Dormant() override {}
  void Recognize_New_Updated_Wimax_Profiles_From_CCS() override {}
  std::optional<std::string> Get_Receipt_For_Skin_For_Skin_Recache(const std::string&) override { return std::nullopt; }
  // Reports success although nothing is taken offline, so a caller that needs the modems offline
  // carries on instead of stopping here.
  bool Set_All_Active_Modems_Offline() override { return true; }
  bool Get_Current_Device_Marked_Updating() override { return false; }
  // The mark is not kept: after setting it to true the question above still answers false. To
  // follow marking and clearing, override both on one variable.
  void Set_Current_Device_Marked_Updating(bool) override {}
};

class Controller_Profiles_And_Gps_Services_Defaults : public Controller_Profiles_And_Gps_Services {
 public:
  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override { return nullptr; }
  pgs::Window_Backpanel_Services* Get_Current_Window_Backpanel() override { return nullptr; }
  // The drawer role has a method of this name with another return type. One override in a fake
  // that takes both roles must return a type that fits both, so such a fake usually leaves this
  // default alone or splits the roles over two objects.
  pgs::Drawer_Manager_Services* Get_Dropdown_Drawer_Manager() override { return nullptr; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
};

// Answers as a controller without back panel, drawer manager or update manager. Questions for
// paths, versions and sizes mostly give nullopt, which sends callers down their branch for a value
// that is not there.
class Controller_Drawer_Services_Defaults : public Controller_Drawer_Services {
 public:
  main_window::Variable_String_Replacement* Get_Variable_String_Replacement() override { return nullptr; }
  main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() override { return nullptr; }
  bool Has_Current_Window_Backpanel() override { return false; }
  bool Has_Update_Manager() override { return false; }
  bool Has_Update_Manager_Registry() override { return false; }
  void displayAlert(const std::string& message, const std::string& info, bool allow_Ignore,
                    bool allow_Cancel) override {}
  void displayNonModalAlert(const std::string& message, const std::string& info) override {}
  // No dialog runs, and nullopt comes back instead of an empty string, so a caller can tell that
  // no text was entered.
  std::optional<std::string> doModalWithString(const std::string& field_List) override { return std::nullopt; }
  bool runModal_GPS_APPS_PCA() override { return false; }
  void Beep() override {}
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) override { return "#####"; }
  bool Determine_Any_Device_Might_GPS() override { return false; }
  bool Get_Needs_Bottom_Drawer_Offsets_Reset() override { return false; }
  void Set_Needs_Bottom_Drawer_Offsets_Reset(bool reset) override {}
  std::optional<double> Get_Current_Window_Width() override { return std::nullopt; }
  bool Get_Current_Window_Scaling_Factors(float* scalefactor_X, float* scalefactor_Y) override { return false; }
  std::optional<Size> Get_Drawer_Bar_Image_Size(bool gps) override { return std::nullopt; }
  // Has a fixed size even though the image size above is nullopt, so layout code still gets usable
  // numbers: 409 by 98 for the GPS bar and 409 by 72 for the other one.
  Size Get_Drawer_Bar_Image_Rect_Size(bool gps) override { return gps ? Size{409, 98} : Size{409, 72}; }
  // Nothing is found for any name, yet the search type is still set to 9999 when the pointer is
  // given. A caller that reads it after a failed search sees that value and not its own earlier
  // one.
  std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name,
                                                                   std::uint32_t* search_Type) override {
    if (search_Type) *search_Type = 9999;
    return std::nullopt;
  }
  std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string& key) override { return std::nullopt; }
  std::optional<std::string> Get_Resource_Path(const std::string& partial_Path) override { return std::nullopt; }
  std::optional<std::string> Get_Best_External_User_Storage_Directory(int file_Kind, bool all_Users) override {
    return std::nullopt;
  }
  bool Get_Tidewell_Temporarily_Quit() override { return false; }
  // Not remembered, so the getter above keeps answering false after a call with true.
  void Set_Tidewell_Temporarily_Quit(bool quit) override {}
  void Launch_Best_Tidewell_App() override {}
  std::optional<std::string> Get_Application_Bundle_Path() override { return std::nullopt; }
  std::optional<std::string> Get_Application_Bundle_Version() override { return std::nullopt; }
  std::optional<std::string> Get_Application_Executable_Name() override { return std::nullopt; }
  bool Is_Skin_Choice_Product_Velm_Tarvel() override { return false; }
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return false; }
};

class Controller_WiMAX_Services_Defaults : public Controller_WiMAX_Services {
 public:
  void switchToWiMAX() override {}
  // Leaves the states untouched, as the role promises when there is no back panel or image, so the
  // caller must not read them after false.
  bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& item_Key, int32_t* states) override {
    return false;
  }
};

class Controller_Settings_Window_Services_Defaults : public Controller_Settings_Window_Services {
 public:
  void doActivateDevice(devices::DeviceController* device) override {}
  void doOMAType(unsigned type) override {}
  void openUpdatePRLWindow() override {}
  void doCheckForUpdates() override {}
  void Start_Firmware_Update_Check() override {}
};

// Describes an edition that has contacted the server before and allows automatic checks, but with
// no device, no connection and no device history. A test of a check that should run therefore has
// to supply at least the device and connection answers it depends on.
class Controller_Update_Check_Services_Defaults : public Controller_Update_Check_Services {
 public:
  // None even when no back panel is asked for, so the device is absent in both cases. Override it
  // to reach the other three states.
  Update_Check_Device Get_Update_Check_Device(bool need_Backpanel) override { return Update_Check_Device::None; }
  std::optional<fnd::Date> Get_Update_Check_Recent_Connect_Time() override { return std::nullopt; }
  bool Determine_A_Modem_Truly_Connected() override { return false; }
  void Store_First_Genuine_Connection_Event() override {}
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return nullptr; }
  // True keeps a test out of the very first contact. Return false to exercise the first-launch
  // rules, for which both edition answers below are already true.
  bool Get_Has_Ever_Contacted_CCS_Before() const override { return true; }
  void Determine_First_Time_Ever_Launched() override {}
  bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() const override { return true; }
  bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() const override { return true; }
  bool Is_Product_Allowing_Tidewell() const override { return false; }
  bool Is_Product_Allowing_Wimax() const override { return true; }
  bool Get_Preference_Test_Mode() override { return false; }
  std::optional<std::string> Get_Current_Active_Device_Model_Firmware_String(int purpose) override { return std::nullopt; }
  std::optional<std::string> Get_Current_Active_Device_Model_Prl_String(int purpose) override { return std::nullopt; }
  std::optional<std::string> Get_Current_Active_Device_Model_Serial_String() override { return std::nullopt; }
  // False goes together with the nullopt from the three inactive-device texts below. A fake with a
  // history should override these as a group.
  bool Has_Device_History_Log() override { return false; }
  void Prune_Device_History_List(const std::string& ccs_Date) override {}
  std::optional<std::string> Get_Current_Inactive_Device_Model_Firmware_Strings(int list_Mode) override {
    return std::nullopt;
  }
  std::optional<std::string> Get_Current_Inactive_Device_Model_Prl_Strings(int list_Mode) override { return std::nullopt; }
  std::optional<std::string> Get_Current_Inactive_Device_Model_Serial_Strings(int list_Mode) override {
    return std::nullopt;
  }
  // 0 means the default button, so each alert counts as confirmed without being shown. Return 1 to
  // follow the path of the other button.
  int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                          const std::string& default_Button, const std::string& other_Button) override {
    return 0;
  }
  void Update_Software_Update_Progress_Window(const Update_Check_Progress_Item& item) override {}
  void Update_Download_Progress_Window(const Update_Check_Progress_Item& item) override {}
  void Connect_For_Deferred_Update_Check() override {}
  bool Get_Enable_Alternative_CCS_Window_Until_Quit() const override { return false; }
  bool Is_Product_Allowing_Skip_CCS_Expert_Window_List() const override { return false; }
  // Ends as if the dialog was confirmed without asking for the list: the list is skipped and
  // nothing is cancelled. To simulate a cancel, set the second flag to true; to reach the
  // selection window, set the first to false.
  void Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t, std::uint32_t, bool* user_Wants_Cancel) override {
    if (skip_List) *skip_List = true;
    if (user_Wants_Cancel) *user_Wants_Cancel = false;
  }
  // Reports both outputs as true, like a window that opened, but no window exists, and the info
  // call below goes on saying so. Code that polls for the user's choice never gets a ready result
  // until a fake overrides both.
  void Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager*, std::uint32_t, std::uint32_t,
                                            bool* process_Update_List, bool* something_Was_Old) override {
    if (process_Update_List) *process_Update_List = true;
    if (something_Was_Old) *something_Was_Old = true;
  }
  // Every given output is cleared, not just the return value, so no stale result remains with the
  // caller. The button value 0 is none of the recorded results 3000, 3001 and 3010.
  bool Get_Window_For_CCS_User_Selection_Info(bool* is_Active, bool* is_Result_Ready, std::int32_t* final_Button) override {
    if (is_Active) *is_Active = false;
    if (is_Result_Ready) *is_Result_Ready = false;
    if (final_Button) *final_Button = 0;
    return false;
  }
  void Set_Window_For_CCS_User_Selection_Closeable(bool closeable) override {}
  void Set_Window_For_CCS_User_Selection_Cancelable(bool cancelable) override {}
  // No timer is started, so nothing closes later, and the question about closing soon below stays
  // false for any number of seconds.
  void Set_Window_For_CCS_User_Selection_Autoclose_Timer(double seconds) override {}
  void Close_Window_For_CCS_User_Selection_If_Open() override {}
  bool Get_Window_For_CCS_User_Selection_Is_Autoclosing_Soon() override { return false; }
  void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() override {}
  void Set_Window_For_CCS_User_Selection_Failed(const Update_Selection_Failure& failure) override {}
  // Returns normally, so a test can go on to check what happened after a full update was launched.
  void Terminate_For_Update() override {}
};

}  // namespace app
