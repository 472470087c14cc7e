#pragma once
// Drawer_Backpanel: the view of the launch drawer below the main window. It shows one of two skin
// panels, the applications panel "Apps.Slider" (ten icons for the settings list "Regular
// Applications") or the GPS panel "GPS.Slider" (ten icons for "GPS Applications", the live GPS
// fields, the satellites icon and the NMEA button). It owns no skin items: it reaches them by item
// key through its Drawer_Skin_Surface. The drawer manager (`Drawer_Manager`) creates it, is its
// `delegate` and forwards every call from the rest of the system.
//
// It also carries out the launches of the drawer's entries: the readiness checks, connecting
// first and handing the index to the device manager, the queue that holds GPS-using launches
// until a usable fix exists or a time limit passes (times from the main run loop's clock), the
// token expansion (Variable_String_Replacement) and the start of URLs (xdg-open with an
// http, https or local file URL) and executables (fnd::Task with an argument vector; a desktop
// entry runs its Exec line, an application bundle its main executable).
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace fnd {
class Task;
}

namespace main_window {

class Drawer_Device_Source;
class Drawer_Manager;
class Drawer_Skin_Surface;
class Variable_String_Replacement;

// What an icon of a panel last launched.
struct Launched_Icon_Record {
  bool is_Executable_Launched = false;
  bool is_Executable_Running = false;
  std::shared_ptr<fnd::Task> executable_Task;
  std::string raw_Executable;
};

// One queued launch.
struct Queued_App_Or_Url_Dictionary_Launch {
  fnd::Value item_Dict;  // a copy of the entry
  bool needs_Icon_Tracking = false;
  std::uint32_t button_Index = 0;
  bool is_Gps_Drawer_Item = false;
  bool is_Gps_Useful_Item = false;
  fnd::Date start_Wait_Time;
};

class Drawer_Backpanel {
 public:
  static constexpr std::uint32_t k_APPS_PANEL_ASSIGNABLE_ICONS = 10;
  static constexpr std::uint32_t k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS = 10;
  static constexpr int kRegions = 6;
  // The user defaults that name the hosts of the three built-in map-search templates.
  static constexpr const char* kMap_Search_Host_Settings[3] = {"Drawer Map Search Host 0", "Drawer Map Search Host 1",
                                                               "Drawer Map Search Host 2"};

  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };

  // Neither is owned; each may be nullptr (then the operations that need it do nothing).
  Drawer_Backpanel(Drawer_Skin_Surface* surface, Drawer_Device_Source* devices);
  ~Drawer_Backpanel();

  // --- life cycle
  void introduce_Drawer_Backpanel_To_Delegate(Drawer_Manager* delegate) { delegate_ = delegate; }
  void Initialize_After_NIB();
  void Perform_Late_Safety_Initialization_If_Needed();
  bool Is_Initialization_Completed() const { return is_Initialization_Completed; }
  void Set_Redisplay_Needed();
  // Nothing to redo after a skin swap or at the end of launching: the regions are fixed.
  void Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap() {}
  void Initialization_After_App_Done_Launching() {}
  // The drawer window's content size changed: the regions follow and the panel is redrawn.
  void reset_Content_Size(double width, double height);

  // --- hard-wired regions: six rectangles (18 + 34 i, 9, 32, 32) scaled from the bar's reference
  // size to the view's bounds; recomputed only when the bounds change.
  void view_Recalculate_Regions(double bounds_Width, double bounds_Height);
  void Set_Recalculate_Hit_Regions_Needed() { recalculate_Hit_Regions_Needed = true; }
  const std::array<Rect, kRegions>& Get_Panel_Items_Rects() const { return m_Panel_Items_Rect; }
  // The regions have no tooltip and no action; a region number above 5 is a programming error
  // reported with the "Alert" panel.
  std::optional<std::string> Reveal_Tooltip_For_Region(std::uint32_t region);
  void Track_Mouse_Region_For_Event(std::uint32_t region, bool is_Mouse_Entered);

  // --- item keys
  static std::string Apps_Icon_Key(int n);  // "imagebutton:Apps.Slider:$AppBar.<n>.Icon"
  static std::string Gps_Icon_Key(int n);   // "imagebutton:GPS.Slider:$GPSBar.<n>.Icon"
  // The entry index of an icon item id: the second "."-separated part minus 1; 0 when there is no
  // second part; nullopt when it is not a number or is 0.
  static std::optional<std::uint32_t> Entry_Index_From_Item_Id(const std::string& item_Id);

  // --- panels and backdrops
  bool Show_Or_Hide_Skin_Items_In_GPS_Panel(bool hide);
  bool Set_Invisible_Status_Panel_Subview_Items(std::uint32_t subpane, bool hide_Item);
  bool Hide_Apps_Drawer_Backdrop_Artwork();
  bool Hide_GPS_Backdrop_Artwork();
  // The panel whose items the view draws: "GPS.Slider" while the GPS drawer is open.
  std::string Visible_Panel_Name() const;

  // --- icons
  bool Connect_Action_And_Target_Programmable_Apps_Icons(std::function<void(const std::string& item_Id)> action);
  bool Connect_Action_And_Target_Programmable_GPS_Icons(std::function<void(const std::string& item_Id)> action);
  void Attach_Tooltip_For_Programmable_Apps_Icons();
  void Disconnect_Tooltip_For_Programmable_Apps_Icons();
  void Attach_Tooltip_For_Programmable_GPS_Icons();
  void Disconnect_Tooltip_For_Programmable_GPS_Icons();
  std::optional<std::string> Calculate_Tooltip_For_Programmable_Apps_Icons(const std::string& invoker_Id);
  std::optional<std::string> Calculate_Tooltip_For_Programmable_GPS_Icons(const std::string& invoker_Id);
  bool Swap_Programmable_Apps_Icons_If_User_Defined();
  bool Swap_Programmable_Gps_Icons_If_User_Defined();
  bool Swap_Programmable_Icon_If_User_Defined(const std::string& key, bool is_GPS, bool unswap, std::uint32_t index_Offset);

  // --- satellites icon, NMEA button, satellites tooltip
  void Attach_Tooltip_For_GPS_Satellite_Icon();
  void Disconnect_Tooltip_For_GPS_Satellite_Icon();
  std::optional<std::string> Calculate_Tooltip_For_GPS_Satellite_Icon();
  bool Connect_Action_And_Target_For_GPS_Nema_Button(std::function<void(const std::string& item_Id)> action);
  bool Change_State_GPS_Nema_Button(std::uint32_t state);
  bool Change_State_GPS_Satellites_Icon(std::uint32_t state);

  // --- GPS text fields
  void Update_Textfield_Gps_Latitude_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Longitude_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Altitude_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Timestamp_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Timestamp_Data_WithDate(const std::optional<fnd::Date>& date);
  void Update_Textfield_Gps_Satellites_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_HEPE_Data(const std::optional<std::string>& text);
  void Update_Textfield_GPS_Status(const std::optional<std::string>& text);
  void Update_Textfield_GPS_Panel_Label(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Port_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Heading_Data(const std::optional<std::string>& text);
  void Update_Textfield_GPS_Speed_Data(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Latitude_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Longitude_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Altitude_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Timestamp_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Satellites_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_HEPE_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Port_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Heading_Description(const std::optional<std::string>& text);
  void Update_Textfield_Gps_Speed_Description(const std::optional<std::string>& text);
  void Update_Available_NEMA_Port_If_Needed();
  static bool Determine_Blank_String(const std::optional<std::string>& text);

  // --- cached position and satellites count
  void Set_Gps_Latitude_Data(float value) { cached_Gps_Logic_Latitude = value; }
  void Set_Gps_Longitude_Data(float value) { cached_Gps_Logic_Longitude = value; }
  float Get_Gps_Latitude_Data() const { return cached_Gps_Logic_Latitude; }
  float Get_Gps_Longitude_Data() const { return cached_Gps_Logic_Longitude; }
  void Set_GPS_Satellites_Quality_Count(std::uint32_t count) { cached_Gps_Logic_Satellites = count; }
  std::uint32_t Get_GPS_Satellites_Quality_Count() const { return cached_Gps_Logic_Satellites; }
  bool Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(float* cached_Latitude, float* cached_Longitude) const;
  void Purge_Cached_GPS_GUI_States();
  void Refresh_Cached_GPS_From_Most_Recent_Device_Fix(const fnd::Value& fix);

  // --- launches (the click, the readiness check, the deferral)
  void Perform_Action_Programmable_Apps_Icons(const std::string& item_Id);
  void Perform_Action_Programmable_Gps_Icons(const std::string& item_Id);
  void Perform_Action_Programmable_Apps_Icons_BASE(const std::string& item_Id, bool is_Gps_drawer);
  void Perform_Action_Programmable_Apps_By_Index(std::uint32_t index, bool is_Gps_drawer, bool appsIcons);
  void Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index);
  void Perform_Action_Programmable_Gps_Icons_Network_Ready(std::uint32_t index);
  void Perform_Action_Programmable_Apps_Icons_Check_Network(std::uint32_t index);
  void Perform_Action_Programmable_Apps_Icons_Network_Ready(std::uint32_t index, bool appsIcons);
  void Perform_Action_Programmable_Apps_Icons_BASE_READY(std::optional<std::uint32_t> index, bool network_Ready,
                                                         bool is_Gps_drawer, bool appsIcons);

  // --- the queue
  void Queue_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                               std::uint32_t button_Index, bool is_Gps_Drawer, bool is_Gps_Useful);
  // One pass; the controller's 1.0 s timer calls it through the drawer manager.
  void Launch_Pending_GPS_Queued_Items();
  static bool Determine_Any_GPS_Items_Waiting(const std::vector<Queued_App_Or_Url_Dictionary_Launch>* queue);
  std::size_t Queued_Launches() const { return user_Launchable_Items_Queue.size(); }
  void Show_Wait_For_GPS_Dialog_If_Useful(fnd::Value& entry);
  void Decrement_Wait_For_GPS_Dialog_If_Useful(fnd::Value& entry);
  std::uint32_t Get_GPS_Wait_Dialog_Pushdown() const { return gps_Wait_Dialog_Pushdown; }
  void Set_GPS_Wait_Dialog_Pushdown(std::uint32_t count) { gps_Wait_Dialog_Pushdown = count; }
  void Hide_Wait_For_GPS_Dialog() {}

  // --- starting one entry
  void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                               std::uint32_t button_Index, bool is_Gps_drawer);
  bool Launch_Icon_Position(std::uint32_t index, bool is_GPS, const std::string& executable_Path,
                            const std::vector<std::string>& executable_Arguments, bool has_Valid_Index_Location);
  Launched_Icon_Record* Search_For_Launched_Executable_Path(const std::string& path_To_Compare);
  static std::vector<std::string> Copy_Commandline_Into_Os_Arguments_Array(const std::string& text);
  static void Zap_Executable_Task_Info(Launched_Icon_Record& record);
  const Launched_Icon_Record& App_Icon_Record(std::uint32_t i) const { return app_Icons[i]; }
  const Launched_Icon_Record& Gps_Icon_Record(std::uint32_t i) const { return gps_Icons[i]; }

  // How URLs reach the default browser (xdg-open by default); true when it was handed over.
  void Set_URL_Opener(std::function<bool(const std::string& url)> opener) { url_Opener_ = std::move(opener); }
  // The executable that stands for a path: a desktop entry's Exec program (its further Exec words
  // before `arguments`), an application bundle's main executable, or the path itself; nullopt when
  // none can be found.
  static std::optional<std::string> Resolve_Launchable_Executable(const std::string& path, std::vector<std::string>* arguments);

 private:
  void Update_Field(const std::optional<std::string>& text, const char* key);
  bool Swap_Icons(bool is_GPS);
  Variable_String_Replacement* Tokens();
  bool Network_Reachable();
  void Launch_Pending_GPS_Queued_Ready_Items(bool has_Semi_Fresh_GPS);
  bool Open_URL(const std::string& url);
  void Refresh_Position_For_Launch(bool is_Gps_drawer);

  Drawer_Skin_Surface* surface_ = nullptr;
  Drawer_Device_Source* devices_ = nullptr;
  Drawer_Manager* delegate_ = nullptr;
  std::function<bool(const std::string&)> url_Opener_;

  bool is_Initialization_Completed = false;
  bool completed_NIB_Time_Initializaton = false;
  std::array<Rect, kRegions> m_Panel_Items_Default_Rect{};
  std::array<Rect, kRegions> m_Panel_Items_Rect{};
  std::array<std::uint32_t, kRegions> m_Panel_Items_States{};
  bool recalculate_Hit_Regions_Needed = true;
  bool recalculate_Hit_Regions_Initialized = false;
  double cached_Bounds_Width = 0, cached_Bounds_Height = 0;
  double scalefactor_X = 1.0, scalefactor_Y = 1.0;

  float cached_Gps_Logic_Longitude = 0.0f;
  float cached_Gps_Logic_Latitude = 0.0f;
  std::uint32_t cached_Gps_Logic_Satellites = 0;
  std::array<Launched_Icon_Record, k_APPS_PANEL_ASSIGNABLE_ICONS> app_Icons{};
  std::array<Launched_Icon_Record, k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS> gps_Icons{};
  std::vector<Queued_App_Or_Url_Dictionary_Launch> user_Launchable_Items_Queue;
  bool prevent_Reenter_Launch_Pending_GPS_Queued_Ready_Items = false;
  std::uint32_t gps_Wait_Dialog_Pushdown = 0;
  std::optional<fnd::Date> no_Gps_Dialog_Show_Timer;
};

}  // namespace main_window
