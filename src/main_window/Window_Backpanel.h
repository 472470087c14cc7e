#pragma once
// Window_Backpanel: the content view of the main skinned window, as far as it ties the skin to the
// device layer. The device manager pushes per-technology states, status texts, signal values,
// connect-button states, connection times and byte counts into it (devices::Device_Manager_Window);
// it turns raw device states into device status codes, chooses the technology panel (4G, 3G,
// automatic dual or no device), filters status texts and connect-button states to the items of
// the panel that shows, draws signal meters, the connection clock and the byte counts, and binds
// the connect buttons to the device manager's `userConnect:`.
//
// It reaches the skin through Backpanel_Skin_Surface (the skinnable window view's operations by
// item key), the device manager through Backpanel_Device_Source (set by Initialize_Post_Launch)
// and the controller through app::Controller_Services (logging) and
// app::Controller_Main_Window_Services (edition tests, windows, start-up state); while the
// controller is missing, edition tests give this build's answers and log lines are dropped.
//
// The operations are grouped in files by purpose:
//   Window_Backpanel.cpp                          life cycle, hand-shakes, activation, device
//                                                 connecting notice, state-change diagnostics log
//   Window_Backpanel_Device_Status.cpp            status codes, enhancement, change detection
//   Window_Backpanel_Ostrowave_Specific_Skin_Interface.cpp   panel choice, item filtering, tabs,
//                                                 connect-button art, roaming state
//   Window_Backpanel_State_Filterred_Backpanels.cpp  status texts, times, cached connect state,
//                                                 panel update, connect buttons, meter keys
//   Window_Backpanel_State_Jitter_Delay.cpp       the state jitter filter
//   Window_Backpanel_Actions.cpp                  button actions, name texts, tooltips
//   Window_Backpanel_Service_Panels.cpp           service panels, hidden-technology guard, meters
//   Window_Backpanel_Connection_Status.cpp        status lines, clock, byte counts, info lines
//   Window_Backpanel_Connect_Button.cpp           connect-button binding and notices
//
// Main thread only; timers on the main run loop given at construction.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/Device_Manager_Window.h"
#include "foundation/RunLoop.h"
#include "main_window/Backpanel_Device_Source.h"
#include "main_window/Backpanel_Skin_Surface.h"
#include "main_window/Device_Status_Code.h"

namespace app {
class Controller_Main_Window_Services;
}

namespace main_window {

// One record of a jitter ring.
struct Jitter_History_Record {
  bool valid = false;
  bool blocked = false;
  std::uint16_t state = 200;
  std::uint32_t offset_Causing_Block = 0;
  std::uint32_t self_Offset = 0;
  std::uint32_t sentinel = 0x87654321u;
  std::uint64_t entrytime = 0;
};
struct Jitter_Ring {
  std::uint32_t next_Offset = 0;
  std::array<Jitter_History_Record, 6> history{};
};

// A change record of the state-change diagnostics log.
struct Device_State_Change_Record {
  std::uint32_t old_State = 0;
  std::uint32_t new_State = 0;
  std::uint64_t time = 0;  // nanoseconds since the technology's previous record
};

class Window_Backpanel : public devices::Device_Manager_Window {
 public:
  // `skin` may be null (no skin yet); `loop` gives the clock (the main loop when null).
  explicit Window_Backpanel(Backpanel_Skin_Surface* skin = nullptr, fnd::RunLoop* loop = nullptr);
  ~Window_Backpanel() override;
  Window_Backpanel(const Window_Backpanel&) = delete;
  Window_Backpanel& operator=(const Window_Backpanel&) = delete;

  void Set_Skin_Surface(Backpanel_Skin_Surface* skin) { skin_Surface = skin; }
  Backpanel_Skin_Surface* Get_Skin_Surface() const { return skin_Surface; }

  // ================================================================ life cycle (Window_Backpanel.cpp)
  // `awakeFromNib` → `Initialize` (once).
  void Initialize();
  // The hand-shakes with the controller (`delegate_Main`, `drawer_Manager`).
  void Init_From_File_Owner_Nib_Handshake(void* controller, void* drawer_Manager);
  void Init_From_App_Will_Finish_Launching_Handshake(void* controller, void* drawer_Manager);
  void Init_From_App_Final_Launching_Handshakes(void* controller, void* drawer_Manager);
  bool Get_Has_Finished_Awake_From_Nib_Handshake() const { return has_Finished_Awake_From_Nib_Handshake; }
  bool Get_Has_Finished_App_Will_Finish_Launching_Handshake() const {
    return has_Finished_App_Will_Finish_Launching_Handshake;
  }
  bool Get_Needs_More_Finish_Launching_Handshakes() const { return !drawer_Manager || !delegate_Main; }
  void Initialize_Late_NIB_Connections_If_Needed(void* controller, void* drawer_Manager);
  void* getDrawerManager() const { return drawer_Manager; }
  // `Initialize_Post_Launch`: takes the device manager, lets devices start and asks for checkUI.
  void Initialize_Post_Launch(Backpanel_Device_Source* device_Manager);
  Backpanel_Device_Source* Get_Device_Manager() const { return mDeviceManager; }
  void Reset_Device_Status_Cache_For_Skin_Load();
  void Perform_Application_Will_Resign_Active();
  void Perform_Application_Did_Become_Active(bool remain_Hidden_From_View);
  void Notify_Device_Connecting(bool connecting, devices::DeviceController* active_Device);
  void Notify_Starting_Quit();
  // Diagnostics log.
  void Initialize_Device_State_Log_Diagnostics();
  void Store_Cached_States_And_Log(const Six_Statuses& states);
  void Store_To_Device_State_Debug_Log(int technology, std::uint32_t old_State, std::uint32_t new_State);
  void Dump_Device_State_Log_Diagnostics();
  const std::vector<Device_State_Change_Record>& Get_Device_State_Log(int technology) const {
    return attachment_Phase_State_List_Time[technology - 1];
  }

  // ==================================================== device status (Window_Backpanel_Device_Status.cpp)
  std::uint32_t Enhance_Wimax_Device_Status(std::uint32_t code) { return Enhance_Device_Status(code, 1); }
  std::uint32_t Enhance_WWAN_Device_Status(std::uint32_t code) { return Enhance_Device_Status(code, 2); }
  std::uint32_t Enhance_Device_Status(std::uint32_t code, int technology_Icon);
  std::uint32_t Remap_Unsupported_Device_Status(std::uint32_t code, int technology_Icon);
  void Set_States_To_Animation_Startup_If_Needed(std::uint32_t* wimax, std::uint32_t* cell_Modem_1);
  // Rewrites the six codes (WiMAX first) and answers whether any changed against the cache.
  bool Detect_Device_States_Changing(Six_Statuses& s, bool ignore_0_States);
  bool Detect_If_Has_New_Device_States(bool ignore_0_States);
  void Block_One_Technology_If_Two_Ready_Devices(std::uint32_t* cell_Modem_1, std::uint32_t* wimax);
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override;
  void Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE();
  const Six_Statuses& Get_Cached_Attachment_Phase_States() const { return cached_Attachment_Phase_States; }

  // ============================= panel choice (Window_Backpanel_Ostrowave_Specific_Skin_Interface.cpp)
  void Display_WWAN_Grouping_Items_Over_Wimax(bool sender = false) override;
  void Display_Wimax_Grouping_Items_Over_WWAN(bool sender = false) override;
  void Display_Wimax_Auto_Grouping_Items_Over_WWAN();
  void Display_Wimax_Or_WWAN_Grouping_Items_Filterred(bool want_4G);
  void Connect_Button_Released_Resync_Interface_Skin();
  void Display_Wimax_Or_WWAN_Grouping_Items_Filterred(bool want_4G, bool swap_Required, bool* items_Reorganized,
                                                      bool ignore_0_States, bool from_External_Connectivity_Status);
  void Set_Dominate_Auto_Technology(int technology);
  void Get_Cached_Technology_Existence(bool* has_Wimax, bool* has_Wwan);
  bool Determine_4G_More_Active_Than_3G_Ignoring_View(bool* uncertain_Result);
  bool Determine_4G_More_Active_Than_3G_Using_Panel_View(bool use_Panel_View, bool* uncertain_Result);
  void Hide_Unwanted_Dial_State_Items(Six_Statuses s, bool* wimax_Probably_Changed, bool* cell_Modem_1_Probably_Changed);
  std::uint32_t Get_Remapped_Connection_Button_For_Filterred(int technology, std::uint32_t current_Status);
  void Set_Switch_Button_For_States();
  int Get_Switch_Technology_Button_Art() const { return switch_Technology_Button_Art; }
  int Get_Current_Device_Skin_Roam_State_Enum();
  bool Get_Is_Showing_Wimax_Control_Pane() const { return is_Showing_Wimax_Control_Pane; }
  bool Get_Is_Showing_Wimax_Dual_Control_Pane() const { return is_Showing_Wimax_Dual_Control_Pane; }

  // =========================== filtered texts (Window_Backpanel_State_Filterred_Backpanels.cpp)
  void Update_Connection_Status_Text_For_Precise_Technology(const std::string& text, int technology);
  void Update_Connection_Time_Text_For_Precise_Technology(const std::string& text, int technology);
  void Set_New_Connect_State_For_Cached_Gui(std::uint32_t state, int technology);
  void Set_New_Connect_State_For_Cached_Gui_Unblocked(std::uint32_t state, int technology);
  void Inform_GUI_Skin_Enterring_Disconnect_State();
  void Update_Multi_Technology_Panel_Connection_States(int technology, std::uint32_t status);
  void Update_Panel_Connection_States(int technology, std::uint32_t status, bool ignore_Service_Technology,
                                      bool swap_Required, bool* items_Reorganized, bool ignore_0_States,
                                      bool from_External_Connectivity_Status);
  void Set_Service_Technology_State(int technology, std::uint32_t state);
  void Refresh_Cached_Device_States_And_Reorg_Views(bool ignore_0_States);
  void Set_Connection_Button_For_States_Filterred(int technology, std::uint32_t state);
  void Set_Unblocked_Connection_Button_For_States_Filterred(int technology, std::uint32_t state);
  void Initialize_Connection_Button_For_States_Filterred(int technology, std::uint32_t state);
  std::optional<std::string> Get_Visible_Connection_Status_Text_Key();
  void Update_Connection_Status_Text_For_Precise_Tech(int technology, const std::string& message);
  void Store_Connection_Status_Text_For_Precise_Tech(int technology, const std::string& message, bool zap_Invisibles);
  bool Determine_Status_Changing(int technology, const std::optional<std::string>& message,
                                 std::optional<std::string>* old_Status);
  void Erase_Cached_Status_Strings();
  void Set_Initial_Default_Status_String_If_Blank(std::uint32_t code, int technology);
  void Update_Connection_Time_Text_For_Precise_Tech(int technology, const std::string& message);
  std::optional<std::string> Copy_Filterred_Visible_Signal_Meter_Key(bool* highest_Value_Means_Disabled, int technology,
                                                                     bool* is_Reverse_Order, bool* lowest_Is_Disabled);
  static std::string Remap_Stock_Message_State_String_For_Filterred(const std::string& message, int technology);
  static std::uint32_t Panel_Connection_Status_For_Connect_State(std::uint32_t connect_State);
  const Six_Statuses& Get_Cached_Connection_States() const { return cached_Connection_States; }
  const Six_Statuses& Get_Cached_Connect_Button_States() const { return cached_Connect_Button_States; }
  const std::optional<std::string>& Get_Cached_Device_State_String(int technology) const {
    return cached_Device_State_Strings[technology];
  }

  // ================================================== jitter filter (Window_Backpanel_State_Jitter_Delay.cpp)
  // Off in this build; a subclass may switch it on.
  virtual bool Use_State_Jitter_Filtering() { return false; }
  virtual double Determine_Jitter_Timeout_For_Event(std::uint32_t state, int technology_Icon) { return 0.0; }
  void Clear_Jittery_Device_Status_Cache();
  std::uint32_t Remap_Jittery_Device_Status(std::uint32_t code, int technology_Icon);
  const Jitter_Ring& Get_Jitter_Ring(int technology) const { return cyclical_State_Buffer[technology]; }
  Jitter_Ring& Get_Jitter_Ring_For_Repair(int technology) { return cyclical_State_Buffer[technology]; }
  static bool Determine_If_Jitter_Exit_State(std::uint32_t state, std::uint32_t cause);

  // ================================================================= actions (Window_Backpanel_Actions.cpp)
  void Display_Usage_History_Button_Skin();
  void Display_Event_History_Button_Skin();
  void Display_Preferences_Button_Skin();
  void Display_Modem_Information_Button_Skin();
  void Do_Button_Pressed_GPRS_Profiles();
  void Do_Button_Pressed_Wifi_Profiles();
  void Do_Button_Pressed_Help();
  void Do_Button_Pressed_Tidewell();
  void Do_Button_Pressed_WiFi_Connect();
  void Do_Button_Pressed_Sms_Viewer();
  void Do_Button_Pressed_Vpn();
  void Do_Button_Pressed_GPRS_Bookmarks();
  void Do_Button_Pressed_Wifi_NetworkInfo();
  void Do_Button_Pressed_Wifi_Networks();
  void Do_Button_Pressed_Toggle_Miniview_Mode();
  void Quit_Application();
  void Enable_Wimax_Airplane_Mode();
  void Disable_Airplane_Mode();
  void Disable_Wimax_Airplane_Mode();
  // `Toggle_Automatic_Connect_Indicator:`: the sender's key; only a bitmap item acts.
  void Toggle_Automatic_Connect_Indicator(const std::string& sender_Item_Key);
  void Update_Textfield_Wimax_Technology(const std::string& text, bool use_On_Color);
  void Update_Textfield_Mobile_Technology(const std::string& text, bool use_On_Color);
  void Update_Textfield_Wifi_Technology(const std::string& text, bool use_On_Color);
  void Update_Textfield_Ethernet_Technology(const std::string& text, bool use_On_Color);
  void Update_Textfield_Dialup_Technology(const std::string& text, bool use_On_Color);
  static std::string chooseSMSToolTip() { return "SMS"; }
  static std::string chooseUsageMeterToolTip() { return "Usage"; }
  std::optional<std::string> customConnectToolTip();

  // ============================================== service panels (Window_Backpanel_Service_Panels.cpp)
  void Change_State_Via_Enum_For_All_Service_Panels() override;
  bool Change_State_Via_Enum_For_All_Service_Panels(bool tcpip_Result_Given, bool valid_Tcpip_Result);
  bool Is_Probably_Showing_4G_Panel_Items() override;
  bool Should_Block_Message_To_Hidden_Technology(int technology, bool is_Powermeter = false);
  void Change_State_With_Fraction_For_Signal_Strength(double fraction, int desired_Original_Bars,
                                                     int technology_Icon) override;
  bool Change_State_With_Fraction_For_Signal_Strength_Guarded(double fraction, std::uint32_t desired_Original_Bars,
                                                              int technology_Icon);
  void Change_State_With_Fraction_For_Signal_Strength_Unblocked(double fraction, std::uint32_t desired_Original_Bars,
                                                                int technology_Icon);
  void Change_State_With_Fraction_For_Signal_Strength_BASE(double fraction, std::uint32_t desired_Original_Bars,
                                                           int technology_Icon);
  void Change_State_Via_Enum_For_Signal_Strength(std::uint32_t state, int technology_Icon);
  void Change_State_Via_Enum_For_Signal_Strength_Cdma_Grouping(int bars) override;
  int Get_Maximum_Enum_For_Signal_Strength(int technology) override;
  std::uint32_t Change_State_For_Signal_Strength(std::uint32_t state, bool get_Details_Only, int technology_Icon,
                                                 std::optional<std::string>* option_Current_Meter_Key);
  bool Determine_If_WWAN_Cell_Is_GPRS_Or_CDMA(int modem_Index, std::uint32_t* active_Connection_Type);
  // `currentSignalStrengthImageForTechnology:` as the device manager's networks menu asks it:
  // whether the category's current meter item has art to show beside a profile.
  bool currentSignalStrengthImageForTechnology(const std::string& catagory) override;

  // ======================================= connection status (Window_Backpanel_Connection_Status.cpp)
  void Update_Connection_Status_Text(const std::string& text, int technology_Icon) override;
  void Update_Service_Status_Text(const std::string& text, int technology_Icon) override;
  void Update_Connection_Time_Text(const std::string& text, int technology_Icon) override;
  void Update_Connection_Tickcount_Time(devices::DeviceController* device, int technology_Icon) override;
  void Update_Connection_Tickcount_Time_Super_Fast();
  // While the clock is armed, the loop clock's uptime (seconds) from which the fast step can next
  // draw or disarm it (0.2 s after the last draw); nothing while it is disarmed.
  std::optional<double> Connection_Clock_Next_Step_Uptime() const;
  void Update_Connection_Tickcount_Time_BASE(devices::DeviceController* device, int technology_Icon);
  void Update_Textfield_Cdma_Time(const std::optional<std::string>& text);
  void Update_Textfield_Cdma_Time_BASE(const std::string& text, int technology_Icon);
  void Update_Textfield_Cdma_BytesReceived(const std::string& text) override;
  void Update_Textfield_Cdma_BytesSent(const std::string& text) override;
  void Update_Textfield_Cdma_Bytes_Total(const std::string& text) override;
  void Update_Cdma_Connection_Type_Fields(const std::string& text, int icon_Type, int technology_Icon) override;
  void Update_Textfield_Cdma_Connection_Type(const std::string& text);
  void Update_Textfield_Cdma_Big_State(const std::string& text);
  void Update_Textfield_Cdma_Roaming_Banner(const std::string& text, bool periodic_Flash) override;
  void Update_Textfield_Cdma_SignalValue(const std::string& text) override;
  void Update_Textfield_In_Panel(const std::string& text, const std::string& item_Key) override;
  void Change_State_Via_Enum_For_Image_In_Panel(const std::string& item_Key, int desired_State) override;
  void Change_State_Connection_Time_Icon(int state) override;
  void Change_State_Connection_Status_Icon(int state) override;
  void Change_State_Connection_Status_Images_Cdma_Grouping(int hide) override;
  void showInfoString(const std::string& line) override;
  // The information view `showInfoString:` appends to (not owned; empty function for none).
  void Set_Info_View(std::function<void(const std::string&)> append) { infoView = std::move(append); }
  static std::string Format_Connection_Time(std::uint32_t ticks);

  // ============================================= connect button (Window_Backpanel_Connect_Button.cpp)
  void Connect_Action_And_Target_For_Connect_Button_Grouping(devices::DeviceController* target,
                                                             devices::Connect_Button_Action action,
                                                             int technology_Icon) override;
  void Connect_Action_And_Target_For_Precise_Technology(devices::Connect_Button_Action action, int technology);
  void Change_Connection_Status_13_State_Graphics(int state, int technology_Icon) override;
  void Inform_GUI_Modem_Attempting_Connect() override;
  void Inform_GUI_Modem_Attempting_Disconnect() override;
  void Inform_GUI_Update_PRL_Result(int result) override;
  // The device manager's pushes of the roaming indicator and the LED light (Device_Manager_Window):
  // the same as the indicators' own operations.
  void Change_State_Via_Enum_For_GPRS_Roaming_Indicator(int state) override {
    Change_State_Via_Enum_For_GPRS_Roaming_Indicator(static_cast<std::uint32_t>(state));
  }
  void Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int state) override {
    Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(static_cast<std::uint32_t>(state));
  }
  // The locked look of an idle device: the back panel shows none (the lock icon follows the
  // device's own lock state).
  void Change_State_Indicating_Idle_Device_Locked(int technology_Icon) override {}

 private:
  friend class Window_Backpanel_Test_Access;
  // Helpers.
  app::Controller_Main_Window_Services& Editions();
  app::Controller_Main_Window_Services* Controller();
  void Log(const std::string& line);
  std::uint64_t Now_Nanoseconds() const;
  std::function<void()> Action_For(devices::Connect_Button_Action action);
  void Write_Jitter_Record(Jitter_Ring& ring, std::uint32_t state, bool blocked, std::uint32_t offset_Causing_Block);
  std::uint32_t Determine_Enter_Jittery_Device_Status(std::uint32_t s, int t, Jitter_Ring& ring);
  std::uint32_t Determine_Exit_Jittery_Device_Status(std::uint32_t s, int t, Jitter_Ring& ring);
  void Update_Textfield_Technology(const char* on_Key, const char* off_Key, const std::string& text, bool on);

  Backpanel_Skin_Surface* skin_Surface = nullptr;
  fnd::RunLoop* loop = nullptr;
  Backpanel_Device_Source* mDeviceManager = nullptr;
  void* delegate_Main = nullptr;
  void* drawer_Manager = nullptr;
  std::function<void(const std::string&)> infoView;

  bool initialization_Completed = false;
  bool has_Finished_Awake_From_Nib_Handshake = false;
  bool has_Finished_App_Will_Finish_Launching_Handshake = false;
  bool application_Assumed_Inactive = false;

  Six_Statuses cached_Attachment_Phase_States{209, 209, 209, 209, 209, 209};
  Six_Statuses cached_Connection_States{};
  Six_Statuses cached_Connect_Button_States{};
  std::array<std::optional<std::string>, 7> cached_Device_State_Strings{};
  std::optional<std::string> change_State_Via_Enum_For_GPRS_Connect_Recent_Key;
  bool skin_Displayed_Initial_Panel = false;
  bool has_Performed_Initial_Attach_All = false;
  std::uint32_t hide_Unwanted_Dial_State_Items_Previous_Wimax = 209;
  std::uint32_t hide_Unwanted_Dial_State_Items_Previous_Cell_Modem_1 = 209;
  std::array<Jitter_Ring, 7> cyclical_State_Buffer{};

  bool user_Desires_Wimax_Over_3G_Control_Pane = false;
  bool user_Desires_Wimax_Dual_Control_Pane = false;
  bool user_Desires_Wimax_Over_3G_Control_Pane_Initialized = false;
  bool user_Desires_Total_Control_Panel_Control = false;
  bool user_Desires_Wifi_Control_Pane = false;
  bool is_Showing_Wimax_Control_Pane = false;
  bool is_Showing_Wimax_Dual_Control_Pane = false;
  bool assumed_Dominate_Auto_Technology_Initialized = false;
  int assumed_Dominate_Auto_Technology = 0;
  bool hide_Switch_Technology_Button = false;
  int switch_Technology_Button_Art = 0;

  std::array<bool, 6> cached_Visibility{};

  std::uint64_t connection_Timer_Recent_Update_Start = 0;
  std::uint64_t connection_Timer_Recent_Render = 0;
  bool connection_Timer_Recent_Update_Useful = false;
  devices::DeviceController* connection_Timer_Recent_Assumed_Device = nullptr;

  std::array<std::vector<Device_State_Change_Record>, 6> attachment_Phase_State_List_Time{};
  std::array<std::uint64_t, 6> attachment_Phase_State_Start_Time{};
  std::uint64_t attachment_Phase_State_Total_Records = 0;
  std::uint64_t attachment_Phase_State_Maximum_Records = 60;

  std::uint32_t debug_Display_Wimax_Or_WWAN_Grouping_Items_Counter = 0;
  std::uint32_t debug_WWAN_And_Wimax_Both_Active_Ready_Counter = 0;
  std::uint32_t debug_WWAN_State_Changing_Counter = 0;
  std::uint32_t debug_Wimax_State_Changing_Counter = 0;
  std::uint32_t debug_Change_State_Via_Enum_For_Signal_Strength_Counter = 0;
  std::uint32_t debug_Incorrect_Tcpip_Pathway_Good_Counter = 0;
  std::uint32_t debug_Incorrect_Tcpip_Pathway_Bad_Counter = 0;

  // ==== BEGIN additive block: window buttons and indicators, technology mode selection, close and
  // drawer toggles, popup menus, skin layout and reshaping of stackable skins. Implemented in
  // Window_Backpanel_Buttons.cpp, Window_Backpanel_Mode_Selection.cpp, Window_Backpanel_Toggles.cpp,
  // Window_Backpanel_Menus.cpp (menus from Window_Backpanel_Menu_Builders.h), Window_Backpanel_Layout.cpp
  // and Window_Backpanel_Reshaping.cpp; the state they keep (the main window's view, the device
  // source of the buttons, the connectivity paths, the section flags, the combo box, the menu
  // presenter) is Window_Controls (Window_Backpanel_Controls.h). The view that draws the window and
  // serves its hard-wired regions is Window_Backpanel_View.
  // A sender is the clicked skin item (a skin::Skin_Item_Protocol*, as skin item actions pass it).
 public:
  struct Window_Controls;
  // Made on first use; lives as long as the back panel.
  Window_Controls& Controls();

  // --- indicators and buttons (Window_Backpanel_Buttons.cpp)
  void Change_State_Via_Enum_For_GPRS_Roaming_Indicator(std::uint32_t state);
  void Attach_Tooltip_For_GPRS_Roaming_Indicator();
  void Disconnect_Tooltip_For_GPRS_Roaming_Indicator();
  std::string Calculate_Tooltip_For_GPRS_Roaming_Indicator(void* item);
  void Attach_Tooltip_For_GPRS_VPN_Button();
  void Disconnect_Tooltip_For_GPRS_VPN_Button();
  void Attach_Tooltip_For_Close_Window_Button();
  void Disconnect_Tooltip_For_Close_Window_Button();
  static std::string Calculate_Empty_Tooltip(void* item) { return " "; }
  bool Change_State_Via_Enum_For_GPRS_Cdma_Grouping_Tab(std::uint32_t state);
  bool Change_State_Via_Enum_For_GPRS_Bookmarks_Cdma_Grouping(std::uint32_t state);
  bool Hide_GPRS_Bookmarks_Cdma_Grouping();
  bool Hide_Redundant_GPRS_Background_Cdma_Grouping();
  bool Hide_GPS_Status_Icon_Cdma_Grouping();
  void Change_State_GPS_Privacy_Icon(std::uint32_t state);
  void Hide_GPS_Privacy_Icon();
  void Change_Device_Lock_Status_Icon(std::uint32_t state);
  bool Hide_Show_Device_Lock_Status_Icon_Cdma_Grouping(bool hide);
  bool Show_Device_Lock_Status_Icon_Cdma_Grouping() { return Hide_Show_Device_Lock_Status_Icon_Cdma_Grouping(false); }
  bool Hide_Device_Lock_Status_Icon_Cdma_Grouping() { return Hide_Show_Device_Lock_Status_Icon_Cdma_Grouping(true); }
  void Hide_Window_Controls();
  void Change_State_Via_Enum_For_Window_Controls(std::uint32_t state);
  void Hide_File_Menu_Popup();
  void Change_State_Via_Enum_For_File_Menu_Popup(std::uint32_t state);
  void Hide_Help_Menu_Popup();
  void Change_State_Via_Enum_For_Help_Menu_Popup(std::uint32_t state);
  void Hide_Tools_Menu_Popup();
  void Change_State_Via_Enum_For_Tools_Menu_Popup(std::uint32_t state);
  void Change_State_Apps_Button_Cdma_Grouping(std::uint32_t state);
  void Change_State_GPS_Button_Cdma_Grouping_V1(std::uint32_t state);
  void Change_State_GPS_Button_Cdma_Grouping_V2(std::uint32_t state);
  void Change_State_GPS_Vertical_Line_Separater_V2(std::uint32_t state);
  void Show_GPS_Button_Cdma_Grouping();
  void Hide_GPS_Button_Cdma_Grouping();
  bool Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(std::uint32_t state);
  std::optional<std::string> Copy_Possibly_Visible_Wimax_Connect_Button_Key() { return std::nullopt; }
  void Change_State_GPS_Button_Cdma_Grouping(std::uint32_t state, std::uint32_t device_Has_Gps_Hardware);
  void Hide_LBSServices_Combobox_Skin_Version_2();
  void Unhide_LBSServices_Combobox_Skin_Version_2();
  // The location-services combo box laid over "imagebutton:LBS.Area:RE.LBSServices" with its cover.
  // They are made (hidden) when the late-stage items are attached to a skin that has that item: a
  // skin without it never builds them (the box and its line edit cost the launch milliseconds).
  bool Make_LBS_Combo_Box_When_Its_Item_Exists();
  bool Attach_Late_Stage_Items_Skin_Version_2();
  bool Detach_Late_Stage_Items_Skin_Version_2();
  void Reinitialize_Attached_Text_Edits_If_Needed();
  void Redraw_Attached_Text_Edits_If_Deferred_Pending() {}
  // Internet connectivity and the two account buttons.
  void Set_GUI_States_Internet_Connectivity_Possible_OS_Devices(bool possible);
  void Set_GUI_States_Internet_Connectivity_Possible(bool possible, devices::DeviceController* device);
  void Set_GUI_States_Internet_Connectivity() { Set_GUI_States_Internet_Connectivity(false, false); }
  void Set_GUI_States_Internet_Connectivity(bool tcpip_Result_Given, bool valid_Tcpip_Result);
  bool Get_GUI_States_Any_Internet_Connectivity(bool* connectivity);
  void Set_GUI_States_Any_Internet_Connectivity(bool connectivity);
  void Reset_GUI_States_Any_Internet_Connectivity();
  void Display_My_Account_Url_Button_Skin(void* sender);
  void Display_My_Usage_Url_Button_Skin(void* sender);
  // Technology buttons of the version-2 skin (technology 1 WiMAX, 2 mobile, 4 Wi-Fi, 5 Ethernet,
  // 6 dial-up): press, press-and-hold time-out, popup list.
  void Toggle_Technology_Button_Skin_V2(void* sender, int technology);
  void Technology_Button_Skin_V2_Timeout(void* item, int technology);
  void Display_Popup_List_Technology_Button_Skin_V2(void* sender, int technology);
  void ToggleWimax_Button_Skin_V2(void* s) { Toggle_Technology_Button_Skin_V2(s, 1); }
  void Toggle_Mobile_Button_Skin_V2(void* s) { Toggle_Technology_Button_Skin_V2(s, 2); }
  void Toggle_WiFi_Button_Skin_V2(void* s) { Toggle_Technology_Button_Skin_V2(s, 4); }
  void Toggle_Ethernet_Button_Skin_V2(void* s) { Toggle_Technology_Button_Skin_V2(s, 5); }
  void Toggle_Dialup_Button_Skin_V2(void* s) { Toggle_Technology_Button_Skin_V2(s, 6); }
  void Toggle_Applications_Button_Skin_V2(void* sender);
  bool Attach_Other_Buttons_Skin_Version_2();
  bool Detach_Other_Buttons_Skin_Version_2();
  bool Attach_Close_Zoom_Minimize_Window_Buttons();
  bool Detach_Close_Zoom_Minimize_Window_Buttons();
  // The GPS and Applications buttons of the CDMA grouping ("imagebutton:MultiMode Panel:GPS.Button",
  // "imagebutton:MultiMode Panel:Applications button") with their target and action.
  bool Connect_Action_And_Target_For_GPS_Button_Cdma_Grouping(void* target, std::function<void(void*)> action);
  bool Connect_Action_And_Target_For_Apps_Button_Cdma_Grouping(void* target, std::function<void(void*)> action);
  bool Disconnect_Target_For_Apps_Button_Cdma_Grouping();
  // The classic connect button's art state; this edition's skins have no classic connect button
  // (answers false, nothing changes).
  bool Change_State_Via_Enum_For_GPRS_Connect_Cdma_Grouping(std::uint32_t state);

  // --- technology mode selection (Window_Backpanel_Mode_Selection.cpp)
  void Select_4g_Auto_4G_Mode_Preferring_Wimax() { Select_4g_Auto_4G_Mode(true, 1); }
  void Select_4g_Auto_4G_Mode_Preferring_3g() { Select_4g_Auto_4G_Mode(true, 2); }
  void call_Select_4g_Auto_4G_Mode() { Select_4g_Auto_4G_Mode(true, 2); }
  void Select_4g_Auto_4G_Mode_No_Antennae_Switch() { Select_4g_Auto_4G_Mode(false, 1); }
  void Select_4g_Auto_4G_Mode(bool switch_Antennae_Soon, int preferred_Hardware_Type);
  void Select_4G_Mode() { Select_4G_Mode(true, false); }
  void Select_4G_Mode_No_Antennae_Switch() { Select_4G_Mode(false, false); }
  void Select_4G_Mode(bool switch_Antennae_Now, bool is_From_User_Gui_Action);
  void Select_3G_Mode() { Select_3G_Mode(true, false); }
  void Select_3G_Mode_With_Antennae_Switch() { Select_3G_Mode(true, false); }
  void Select_3G_Mode_No_Antennae_Switch() { Select_3G_Mode(false, false); }
  void Select_3G_Mode(bool switch_Antennae_Now, bool is_From_User_Gui_Action);
  void Reset_Timer_For_Non_Auto_Antennae_Swap_Request();
  double Get_Seconds_Since_Non_Auto_Antennae_Swap_Requested();
  void Reset_Timer_For_Device_Detaching();
  double Get_Seconds_Since_Any_Device_Detach();
  bool Allow_Panel_Swap_From_Auto_3g_4g();
  bool Get_User_Desires_Wimax_Over_3G_Control_Pane() const { return user_Desires_Wimax_Over_3G_Control_Pane; }
  bool Get_User_Desires_Wimax_Dual_Control_Pane() const { return user_Desires_Wimax_Dual_Control_Pane; }
  bool Get_User_Desires_Wimax_Over_3G_Control_Pane_Initialized() const {
    return user_Desires_Wimax_Over_3G_Control_Pane_Initialized;
  }

  // --- close, hide and drawer toggles (Window_Backpanel_Toggles.cpp); modifier flags as the skin
  // engine keeps them (Option 0x80000, Command 0x100000); the forms without flags read the keys
  // held now.
  void performClose();
  void Close_This_Skin_Window_And_Possibly_Quit(std::uint32_t modifier_Flags);
  void Close_This_Skin_Window_And_Possibly_Quit();
  void Hide_This_Skin_Window(std::uint32_t modifier_Flags);
  void Hide_This_Skin_Window();
  // `validateMenuItem:` for the item whose action is `performClose:` (every other item: true).
  bool validateMenuItem_performClose();
  // The launch drawer's applications and GPS panels (the drawer manager: Window_Controls::drawer,
  // else the controller's).
  void Toggle_Attached_Bottom_Drawer_Apps() { Toggle_Attached_Bottom_Drawer_Apps_Internal(false); }
  void Toggle_Attached_Bottom_Drawer_GPS() { Toggle_Attached_Bottom_Drawer_GPS_Internal(false); }
  void Toggle_Attached_Bottom_Drawer_Apps_Internal(bool from_Reopen_Skin_Swap);
  void Toggle_Attached_Bottom_Drawer_GPS_Internal(bool from_Reopen_Skin_Swap);
  void Toggle_Attached_Bottom_Drawer_Specifically(bool gps_Panel, bool from_Reopen_Skin_Swap);
  void Close_Attached_Bottom_Drawer_For_GPS_Panel(bool from_Reopen_Skin_Swap);
  void Open_Attached_Bottom_Drawer_For_GPS_Panel();
  std::uint32_t Get_Debug_Block_GPS_Drawer_Button_Check_Counter();
  void Set_Debug_Block_GPS_Drawer_Button_Check_Counter(std::uint32_t counter);
  void Toggle_GPS_NMEA_Button();
  void Check_MNEA_Button_State();

  // --- popup menus (Window_Backpanel_Menus.cpp)
  void Show_Popupmenu_Technology_Button_Skin_V2(void* item, const std::string& technology_Item,
                                               const std::string& profiles_Item, int technology_Type);
  void Display_Popup_List_Networks_Button_Skin_V2(void* sender);
  void Display_Popup_List_3G_4G_V2(void* sender);
  void Display_Popup_List_Tools_Menu_Button(void* sender);
  void Display_Popup_List_Applications_Button_Skin_V2(void* sender);
  void Display_Popup_List_File_Menu_Button(void* sender);
  void Display_Popup_List_Ostrowave_Accounts_Button(void* sender);
  void doGPSPopupMenu(void* sender);
  void doMyNetworksPopupMenu(void* sender);

  // --- skin layout and initial states (Window_Backpanel_Layout.cpp)
  bool Set_Default_Hidden_Object_States_For_Known_Window_Items();
  void Set_Mac_Specific_Realignment_For_Known_Window_Items();
  void Set_Mac_Specific_Realignment_Larger_Window();
  void Set_Mac_Specific_Realignment_Minibar_Window() {}
  bool Connect_Web_View_Items();
  // Answers true when the request failed.
  bool refreshAdvertWebViewItem(bool show);
  void initSkinStates();
  bool Get_User_Desires_Wifi_Control_Pane() const { return user_Desires_Wifi_Control_Pane; }

  // --- reshaping of stackable skins (Window_Backpanel_Reshaping.cpp)
  void Initialize_Window_Dynamic_Shape_Skin_V2();
  void Initialize_Window_Dynamic_Shape_Skin_V1();
  bool Get_Shows_Middle_Window_Section();
  bool Get_Shows_Bottom_Window_Section();
  void Set_Shows_Middle_Window_Section(bool show);
  void Set_Shows_Bottom_Window_Section(bool show);
  std::uint32_t Get_Middle_Window_Section_Height();
  std::uint32_t Get_Bottom_Window_Section_Height();
  void Readjust_Window_Shape_Rect();
  bool Get_Skin_Alphamask_Created();
  void Set_Skin_Alphamask_Created(bool created);
  void Readjust_Window_Shape_Rect_If_Nonstacking_Window();

 private:
  std::shared_ptr<Window_Controls> window_Controls;
  // ==== END additive block
};

}  // namespace main_window
