/*
 * Lets a test drive a drawer manager with no real window, device or skin. The test sets the public
 * fields of Controller and Devices as the answers the manager will get, runs an action, and then
 * reads back the logs, alerts, counters and queues, or what Surface stored under each item key. A
 * launch that waits for a connection goes through Devices: the queue calls store an index,
 * Connection_Comes_Up() posts it to the main run loop, and the loop must then run before the
 * manager sees it. The manager pointers are plain and not owned, so the test sets them and keeps
 * the manager alive.
 */
#pragma once
// Test doubles for the launch drawer: a controller that records logs, alerts and prompts, a device
// source with one simulated device (identity, connection, GPS fixes) whose connection comes up like
// the device manager's (deferred launches handed back through the main run loop), and a skin
// surface that records what was set by item key. Header-only so the area's other tests do not
// compile it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/RunLoop.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Drawer_Skin_Surface.h"
#include "main_window/tests/support/Drawer_Device_Source_Defaults.h"
#include "main_window/tests/support/Drawer_Skin_Surface_Defaults.h"

namespace drawer_test {

// The tests of one file may run at once, one process each, with one HOME: every test keeps its
// settings in a preferences folder of its own. Call before the settings are first used.
inline void Use_Private_Preferences() {
  // The folder name joins suite and test name, so test Opens of suite Drawer gets
  // prefs-Drawer-Opens under HOME. It has to run inside a test, because current_test_info() is
  // null outside one, and HOME must be set.
  const std::string folder = std::string(std::getenv("HOME")) + "/prefs-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

// Answers come from plain fields that a test may change between calls. Calls that would show or
// launch something only leave a record.
struct Controller : app::Controller_Services_Defaults, app::Controller_Drawer_Services_Defaults {
  std::vector<std::string> log;
  std::vector<std::pair<std::string, std::string>> alerts;
  std::vector<std::pair<std::string, std::string>> non_Modal_Alerts;
  std::vector<std::string> prompts;
  // While this is empty, a prompt returns nullopt, as when no answer was given.
  std::optional<std::string> prompt_Answer;
  bool consent = true;
  int beeps = 0;
  bool backpanel = true;
  // One flag answers for both the update manager and its registry, so the two cannot differ in a
  // test.
  bool update_Manager = true;
  main_window::Variable_String_Replacement* tokens = nullptr;
  main_window::Drawer_Manager* manager = nullptr;
  std::optional<std::string> map_Key = "Google.Maps";
  std::uint32_t map_Index = 0;
  std::optional<std::string> map_Root = "http://maps.example/";
  std::map<std::string, std::string> resources;
  std::optional<double> window_Width = 500;
  float scale = 1.0f;
  std::optional<std::string> storage_Folder, bundle_Path, bundle_Version, executable_Name;
  bool tidewell_Quit = false;
  int tidewell_Launches = 0;

  void Log_Error(const std::string& message, const std::string&) override { log.push_back(message); }
  // The key comes back in angle brackets instead of a translation, so "kTitle" gives "<kTitle>"
  // and a test can see which key was looked up.
  std::string Get_Multilanguage_String(const std::string& key) override { return "<" + key + ">"; }
  main_window::Variable_String_Replacement* Get_Variable_String_Replacement() override { return tokens; }
  main_window::Drawer_Manager* Get_Dropdown_Drawer_Manager() override { return manager; }
  bool Has_Current_Window_Backpanel() override { return backpanel; }
  bool Has_Update_Manager() override { return update_Manager; }
  bool Has_Update_Manager_Registry() override { return update_Manager; }
  // Only the two texts are kept; the flags are ignored.
  void displayAlert(const std::string& message, const std::string& info, bool, bool) override {
    alerts.emplace_back(message, info);
  }
  void displayNonModalAlert(const std::string& message, const std::string& info) override {
    non_Modal_Alerts.emplace_back(message, info);
  }
  std::optional<std::string> doModalWithString(const std::string& fields) override {
    prompts.push_back(fields);
    return prompt_Answer;
  }
  bool runModal_GPS_APPS_PCA() override { return consent; }
  void Beep() override { ++beeps; }
  std::string Get_Multilanguage_String_Insert_Network_Service(const std::string& key) override { return "<" + key + ">"; }
  bool Determine_Any_Device_Might_GPS() override { return true; }
  std::optional<double> Get_Current_Window_Width() override { return window_Width; }
  // Both axes get the same factor, so unequal scaling cannot be simulated here.
  bool Get_Current_Window_Scaling_Factors(float* x, float* y) override {
    *x = *y = scale;
    return true;
  }
  // The name passed in is ignored. With map_Key set, type receives map_Index, 0 by default; with
  // map_Key empty, type receives 9999 and the result is nullopt, so a caller can notice the
  // missing key from either one.
  std::optional<std::string> Get_Feature_GPS_Real_Key_For_Name_Key(const std::string&, std::uint32_t* type) override {
    *type = map_Key ? map_Index : 9999;
    return map_Key;
  }
  std::optional<std::string> Get_Feature_GPS_Root_URL_For_Name(const std::string&) override { return map_Root; }
  std::optional<std::string> Get_Resource_Path(const std::string& partial) override {
    // Exact match on the partial path; a path the test did not register counts as a missing
    // resource.
    auto it = resources.find(partial);
    if (it == resources.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::string> Get_Best_External_User_Storage_Directory(int kind, bool all_Users) override {
    // The folder is given only for kind 42 with all_Users true. Any other request gets nullopt, so
    // a caller that asks for the wrong directory finds nothing.
    return kind == 42 && all_Users ? storage_Folder : std::nullopt;
  }
  bool Get_Tidewell_Temporarily_Quit() override { return tidewell_Quit; }
  void Set_Tidewell_Temporarily_Quit(bool quit) override { tidewell_Quit = quit; }
  void Launch_Best_Tidewell_App() override { ++tidewell_Launches; }
  std::optional<std::string> Get_Application_Bundle_Path() override { return bundle_Path; }
  std::optional<std::string> Get_Application_Bundle_Version() override { return bundle_Version; }
  std::optional<std::string> Get_Application_Executable_Name() override { return executable_Name; }

  // Looks for part anywhere within a logged message, so a test need not spell out the whole line.
  // An empty part matches as soon as anything has been logged.
  bool Logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // Counts messages, not occurrences: a line that contains part twice adds one.
  int Count_Logged(const std::string& part) const {
    int n = 0;
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }
};

// One simulated device behind the device manager and the GPS manager.
struct Devices : main_window::Drawer_Device_Source_Defaults {
  // Affects the identity alone. The other getters keep answering from their fields when this is
  // false, so a test for no device should not expect them to go empty.
  bool ready = true;
  std::optional<std::string> nai = "user@ostrowave.net", mdn = "5551234567", meid = "A0000012345678", esn = "0x8012ABCD",
                             make = "Sierra", model = "AirCard 598U", nmea = "/dev/ttyUSB2", network_Type = "EVDO";
  bool enabled = true, activated = true, nai_Valid = true, connected = false, locked = false, gps_Device_Enabled = true;
  bool sdk = true, airplane = false, network = false;
  int connect_Requests = 0, fix_Requests = 0;
  std::vector<std::uint32_t> queued_Apps, queued_Gps;
  // The two fixes are independent, so a test can give the GPS manager and the device different
  // positions, or only one of them a fix.
  fnd::Value gps_Fix;     // the GPS manager's current fix
  fnd::Value device_Fix;  // the device's own fix
  bool gps_On = false;
  int gps_Mode = 0;
  bool needs_Draw = false;
  std::vector<std::pair<const void*, std::string>> dhcp;
  main_window::Drawer_Manager* manager = nullptr;

  // The object's own address serves as the identity: it stays the same for the life of the object,
  // and Set_Info_String_DHCP_IP compares against it.
  const void* Ready_Device_Identity() override { return ready ? this : nullptr; }
  std::optional<std::string> getNai() override { return nai; }
  std::optional<std::string> MDN_Without_Dashes() override { return mdn; }
  std::optional<std::string> MEID() override { return meid; }
  std::optional<std::string> ESN() override { return esn; }
  std::optional<std::string> manufacturer() override { return make; }
  std::optional<std::string> deviceModel() override { return model; }
  std::optional<std::string> sharedNMEAPort() override { return nmea; }
  std::optional<std::string> getPreferredNetworkType() override { return network_Type; }
  bool isEnabled() override { return enabled; }
  bool isActivated() override { return activated; }
  bool isNaiValid() override { return nai_Valid; }
  bool isConnected() override { return connected; }
  bool isModemLocked() override { return locked; }
  bool isGPSEnabled() override { return gps_Device_Enabled; }
  bool isSDKStarted() override { return sdk; }
  // Only counts the request. The connection stays down until the test calls Connection_Comes_Up(),
  // which leaves room to check the waiting state in between.
  void connectUsingDelegate() override { ++connect_Requests; }
  fnd::Value Device_Current_Fix() override { return device_Fix; }
  fnd::Date getCurrentFixTimeStamp() override {
    // The time is read from the fix itself, so a test sets it through device_Fix. A fix with no
    // "Timestamp" entry, or one that holds no date, falls back to the distant past.
    if (const fnd::Value* t = device_Fix.find("Timestamp"))
      if (auto d = t->getDate()) return *d;
    return fnd::Date::distantPast();
  }
  bool Get_M_Gps_Data_Needs_Draw() override { return needs_Draw; }
  void Set_M_Gps_Data_Needs_Draw(bool needs) override { needs_Draw = needs; }
  bool getAirplaneMode() override { return airplane; }
  bool Any_Valid_Connection() override { return network; }
  // The device manager keeps one pending index of each kind; a later one replaces it.
  void queueOpenApp(std::uint32_t index) override { queued_Apps = {index}; }
  // Assigning a one-element list replaces the earlier index: queueing 2 and then 5 leaves only 5.
  void queueOpenGPSApp(std::uint32_t index) override { queued_Gps = {index}; }
  bool Set_Info_String_DHCP_IP(const void* identity, const std::string& address) override {
    // Refuses an identity other than this device's, null included, and refuses everything while
    // the SDK is not started; a refused address is not recorded.
    if (identity != this || !sdk) return false;
    dhcp.emplace_back(identity, address);
    return true;
  }
  fnd::Value GPS_getCurrentFixGPS() override { return gps_Fix; }
  // Same answer as GPS_getCurrentFixGPS(), and neither touches fix_Requests; only
  // GPS_setFixNeeded() counts there.
  fnd::Value GPS_getCurrentFixGPS_WithoutStartingFix() override { return gps_Fix; }
  bool GPS_isGPSEnabled() override { return gps_On; }
  int GPS_getGPS_Mode() override { return gps_Mode; }
  void GPS_setFixNeeded() override { ++fix_Requests; }
  // Takes effect at once, so the next GPS_isGPSEnabled() is true. The mode is left as the test set
  // it.
  void GPS_enableAndStartGPS() override { gps_On = true; }

  // The connection comes up (`pppConnectionIsUp`): pending launches go back to the drawer manager
  // through the main run loop, then are forgotten.
  void Connection_Comes_Up() {
    // The state changes before anything is posted, so the launches find the device connected when
    // they run.
    connected = true;
    network = true;
    for (std::uint32_t index : queued_Apps)
      fnd::RunLoop::main().post([this, index] {
        // The manager is looked up when the task runs, not when it is posted, so it may be set or
        // cleared in between. The task holds a pointer to this object, which must therefore live
        // until the loop has run.
        if (manager) manager->Perform_Action_Programmable_Apps_Icons_Network_Ready(index);
      });
    for (std::uint32_t index : queued_Gps)
      fnd::RunLoop::main().post([this, index] {
        if (manager) manager->Perform_Action_Programmable_Gps_Icons_Network_Ready(index);
      });
    // Clearing now does not disturb the posted tasks, since each carries its own copy of the
    // index. A second call without new requests posts nothing.
    queued_Apps.clear();
    queued_Gps.clear();
  }
};

// Accepts any item key and reports success, whether or not a skin would have such an item. The
// maps keep the last value for each key, while subpanes keeps the whole sequence of calls.
struct Surface : main_window::Drawer_Skin_Surface_Defaults {
  std::map<std::string, std::string> texts;
  std::map<std::string, std::uint32_t> states;
  std::map<std::string, std::function<void(const std::string&)>> actions;
  std::map<std::string, std::function<std::optional<std::string>(const std::string&)>> tooltips;
  std::vector<std::pair<std::uint32_t, bool>> subpanes;
  std::map<std::string, std::string> art;
  int redisplays = 0;

  bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& key, std::uint32_t state) override {
    states[key] = state;
    return true;
  }
  bool Update_Textfield_In_Panel(const std::string& text, const std::string& key) override {
    texts[key] = text;
    return true;
  }
  bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void(const std::string&)> action,
                                                     const std::string& key) override {
    // The callback is kept so that a test can click the item by calling actions[key] with an item
    // id.
    actions[key] = std::move(action);
    return true;
  }
  bool Connect_Target_In_Panel_With_Active_Tooltip(std::function<std::optional<std::string>(const std::string&)> provider,
                                                   const std::string& key) override {
    tooltips[key] = std::move(provider);
    return true;
  }
  // True only if a tooltip was connected under this key, so a second disconnect in a row answers
  // false.
  bool Disconnect_Target_In_Panel_With_Active_Tooltip(const std::string& key) override { return tooltips.erase(key) > 0; }
  bool Hide_Subview_Window_Objects_In_Subpane(std::uint32_t subpane, bool hide) override {
    subpanes.emplace_back(subpane, hide);
    return true;
  }
  // Searching backwards from position 0 tests for a prefix: "imagebutton:a" is a bitmap item,
  // "text:imagebutton:a" is not.
  bool Is_Bitmap_Item(const std::string& key) override { return key.rfind("imagebutton:", 0) == 0; }
  bool Unswap_Icon_Art(const std::string& key) override {
    // The three art calls write to the same entry with different markers, "stock", "skin:" or
    // "file:", so the entry tells which source was used last.
    art[key] = "stock";
    return true;
  }
  bool Reattach_Highlighted_Image_Using_Art_Name(const std::string& key, const std::string& name) override {
    art[key] = "skin:" + name;
    return true;
  }
  bool Swap_Icon_Image_File(const std::string& key, const std::string& path) override {
    art[key] = "file:" + path;
    return true;
  }
  void Set_Redisplay_Needed() override { ++redisplays; }
};

}  // namespace drawer_test
