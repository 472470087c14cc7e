#pragma once
// Drawer_Manager: owns the application and GPS launch drawer below the main window and its view
// (`Drawer_Backpanel`). It hand-shakes with the controller, creates the drawer once both hand-shakes
// are done, sizes and centres it under the window from the skin's bar size, opens, closes and
// toggles it, starts GPS and a host reachability probe when the GPS drawer opens, copies the GPS
// manager's fix into the GPS fields, and is the one door through which the rest of the system
// reaches the drawer view (it implements the GPS manager's Drawer_Manager_Services).
//
// The drawer's window is kept here as its state (closed, opening, open, closing), its leading and
// trailing offsets, its content size and its opacity; the window that shows the view follows them.
//
// Main thread, except the reachability probe, which resolves its host on a worker thread and hands
// the answer to the main run loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main_window/Drawer_Backpanel.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"

namespace main_window {

class Drawer_Device_Source;
class Drawer_Skin_Surface;

class Drawer_Manager : public pgs::Drawer_Manager_Services {
 public:
  enum class Drawer_State { Closed, Opening, Open, Closing };
  // The user default that names the reachability probe's host.
  static constexpr const char* kProbe_Host_Setting = "Drawer Reachability Probe Host";
  static constexpr const char* kProbe_Host_Default = "www.ostrowave.com";
  // SystemConfiguration's connection-required flag.
  static constexpr std::uint32_t kConnection_Required = 4;
  // A probe: resolves the host and calls `done` (on any thread) with the result and the flags.
  using Reachability_Probe = std::function<void(const std::string& host, std::function<void(bool, std::uint32_t)> done)>;

  // Neither is owned; the view made by setupBottomDrawer reaches the skin and devices through them.
  Drawer_Manager(Drawer_Skin_Surface* surface, Drawer_Device_Source* devices);
  ~Drawer_Manager() override;
  Drawer_Manager(const Drawer_Manager&) = delete;
  Drawer_Manager& operator=(const Drawer_Manager&) = delete;

  // --- hand-shakes with the controller
  void awakeFromNib();
  void Init_From_File_Owner_Nib_Handshake();
  void Init_From_App_Will_Finish_Launching_Handshake();
  void Init_From_App_Final_Launching_Handshakes();
  bool Get_Has_Finished_Awake_From_Nib_Handshake() const { return has_Finished_Awake_From_Nib_Handshake; }
  bool Get_Has_Finished_App_Will_Finish_Launching_Handshake() const {
    return has_Finished_App_Will_Finish_Launching_Handshake;
  }
  bool Get_Drawer_Already_Attached() const { return drawer_Already_Attached; }
  bool Is_GPS_Drawer_Open() const { return is_GPS_Drawer_Open; }
  Drawer_Backpanel* Get_Drawer_Backpanel() const { return drawer_Backpanel.get(); }
  bool Get_Needs_More_Finish_Launching_Handshakes() const;
  void Initialize_Drawer_For_Window_Attach();

  // --- the drawer window
  void setupBottomDrawer();
  void setBottomDrawerOffsets();
  void openBottomDrawer();
  void closeBottomDrawer();
  void toggleBottomDrawer();
  bool Is_Drawer_Openning_Or_Open() const;
  void Change_Window_Opacity(float alpha);
  // The drawer window's content size to the view (`Reset_Content_Size`).
  void Reset_Content_Size() {
    if (drawer_Backpanel) drawer_Backpanel->reset_Content_Size(content_Width, content_Height);
  }
  void Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap() {
    if (drawer_Backpanel) drawer_Backpanel->Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap();
  }
  // The drawer view's `Force_Load_And_Attach_Of_All_Visible_Window_Items:` with "Drawer_Backpanel".
  void Force_Load_And_Attach_Of_All_Visible_Window_Items();
  void Initialization_After_App_Done_Launching() {
    if (drawer_Backpanel) drawer_Backpanel->Initialization_After_App_Done_Launching();
  }
  // Marks the drawer's animation finished (Opening becomes Open, Closing becomes Closed).
  void Drawer_Animation_Finished();
  std::optional<Drawer_State> Get_Drawer_State() const;
  double Get_Leading_Offset() const { return leading_Offset; }
  double Get_Trailing_Offset() const { return trailing_Offset; }
  double Get_Content_Width() const { return content_Width; }
  double Get_Content_Height() const { return content_Height; }
  float Get_Window_Opacity() const { return window_Alpha; }

  // --- panels and GPS
  void Set_Drawer_Will_Show_Gps(bool show);
  void Set_Drawer_Will_Show_Applications(bool show) { drawer_Will_Show_Applications = show; }
  bool Get_Drawer_Will_Show_Gps() const { return drawer_Will_Show_Gps; }
  void Set_GPS_Drawer_Open(bool open, bool is_Reopen_Skin_Swap);
  bool networkReachable() const;
  void Set_Reachability_Probe(Reachability_Probe probe) { probe_ = std::move(probe); }
  void clearGPSFields();
  void updateDrawerGPSData() override;
  bool Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(float* cached_Latitude, float* cached_Longitude);

  // --- actions for menus and launches
  void Perform_Action_Programmable_Apps_By_Index(long index) override;
  void Perform_Action_Programmable_GPS_By_Index(long index);
  // The applications and GPS menus: the item's tag is the entry index.
  void Perform_Action_Programmable_Apps_Icons_With_MenuItem(long tag) { Perform_Action_Programmable_Apps_By_Index(tag); }
  void Perform_Action_Programmable_Gps_Icons_With_MenuItem(long tag) { Perform_Action_Programmable_GPS_By_Index(tag); }
  bool Connect_Action_And_Target_Programmable_Apps_Icons();
  bool Connect_Action_And_Target_Programmable_GPS_Icons();

  // --- forwarders to the view (nothing without a view)
  void Set_Redisplay_Needed();
  void Purge_Cached_GPS_GUI_States();
  void Update_Textfield_Gps_Latitude_Data(const std::string& text) override;
  void Update_Textfield_Gps_Longitude_Data(const std::string& text) override;
  void Update_Textfield_Gps_Altitude_Data(const std::string& text) override;
  void Update_Textfield_Gps_Timestamp_Data(const std::string& text) override;
  void Update_Textfield_Gps_Satellites_Data(const std::string& text) override;
  void Update_Textfield_Gps_HEPE_Data(const std::string& text) override;
  void Update_Textfield_Gps_Port_Data(const std::string& text);
  void Update_Textfield_Gps_Heading_Data(const std::string& text);
  void Update_Textfield_GPS_Speed_Data(const std::string& text);
  void Update_Textfield_Gps_Timestamp_Data_WithDate(const std::optional<fnd::Date>& date);
  void Update_Textfield_Gps_Latitude_Description(const std::string& text);
  void Update_Textfield_Gps_Longitude_Description(const std::string& text);
  void Update_Textfield_Gps_Altitude_Description(const std::string& text);
  void Update_Textfield_Gps_Timestamp_Description(const std::string& text);
  void Update_Textfield_Gps_Satellites_Description(const std::string& text);
  void Update_Textfield_Gps_HEPE_Description(const std::string& text);
  void Update_Textfield_Gps_Port_Description(const std::string& text);
  void Update_Textfield_Gps_Heading_Description(const std::string& text);
  void Update_Textfield_Gps_Speed_Description(const std::string& text);
  void Update_Textfield_GPS_Status(const std::string& text);
  void Update_Textfield_GPS_Panel_Label(const std::string& text);
  bool Hide_GPS_Backdrop_Artwork();
  bool Hide_Apps_Drawer_Backdrop_Artwork();
  bool Change_State_GPS_Satellites_Icon(std::uint32_t state);
  bool Change_State_GPS_Nema_Button(std::uint32_t state);
  bool Change_State_GPS_Nema_ButtonWithNumber(const fnd::Value& number) {
    return Change_State_GPS_Nema_Button(static_cast<std::uint32_t>(number.toInteger()));
  }
  bool Connect_Action_And_Target_For_GPS_Nema_Button(std::function<void(const std::string& item_Id)> action);
  void Attach_Tooltip_For_GPS_Satellite_Icon();
  void Disconnect_Tooltip_For_GPS_Satellite_Icon();
  void Attach_Tooltip_For_Programmable_GPS_Icons();
  void Disconnect_Tooltip_For_Programmable_GPS_Icons();
  void Attach_Tooltip_For_Programmable_Apps_Icons();
  void Disconnect_Tooltip_For_Programmable_Apps_Icons();
  void Launch_Pending_GPS_Queued_Items();
  bool Swap_Programmable_Gps_Icons_If_User_Defined();
  bool Swap_Programmable_Apps_Icons_If_User_Defined();
  void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                               std::uint32_t button_Index, bool is_Gps_drawer);
  void Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index) override;
  void Perform_Action_Programmable_Gps_Icons_Network_Ready(std::uint32_t index);
  void Perform_Action_Programmable_Apps_Icons_Check_Network(std::uint32_t index);
  void Perform_Action_Programmable_Apps_Icons_Network_Ready(std::uint32_t index);

 private:
  bool Drop_Empty_Text(const std::string& text) const { return text.empty() && !drawer_Will_Show_Gps; }
  struct Probe_Result;

  Drawer_Skin_Surface* surface_ = nullptr;
  Drawer_Device_Source* devices_ = nullptr;
  bool has_Finished_Awake_From_Nib_Handshake = false;
  bool has_Finished_App_Will_Finish_Launching_Handshake = false;
  bool has_Bottom_Drawer = false;
  Drawer_State drawer_State = Drawer_State::Closed;
  std::unique_ptr<Drawer_Backpanel> drawer_Backpanel;
  bool drawer_Already_Attached = false;
  bool drawer_Will_Show_Gps = false;
  bool drawer_Will_Show_Applications = true;
  bool is_GPS_Drawer_Open = false;
  const void* assumed_GPS_Device = nullptr;
  std::shared_ptr<Probe_Result> probe_Result_;
  Reachability_Probe probe_;
  bool set_Drawer_Will_Show_Gps_Invoked_Once = false;
  double leading_Offset = 0, trailing_Offset = 0, content_Width = 0, content_Height = 32;
  float window_Alpha = 1.0f;
};

}  // namespace main_window
