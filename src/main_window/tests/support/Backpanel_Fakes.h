/*
 * Surrounds a real Window_Backpanel with doubles so that a test can set inputs and read effects as
 * plain fields. The fixture builds the doubles, registers the controller as the application
 * delegate, fills the skin and then starts the panel. From there a test changes the device
 * source's fields, calls the panel, and checks item states and texts in the skin or recorded
 * entries in the controller. Changing a field does not notify the panel; it sees the new value
 * when it next asks.
 */
#pragma once
// Test doubles of the back panel's neighbours: a skin surface that keeps items by key, a device
// source whose answers the test sets, and a controller that records its log lines and calls.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "main_window/Backpanel_Device_Source.h"
#include "main_window/Backpanel_Skin_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/tests/support/Backpanel_Device_Source_Defaults.h"

namespace main_window::testing {

struct Fake_Item {
  // Decides the item's kind: true for an image or button, false for a text field. Operations meant
  // for one kind refuse the other.
  bool bitmap = true;
  bool hidden = false;
  std::uint32_t state = 0;
  // A count, not the highest state: states run from 0, so 5 states make 4 the top one.
  std::uint32_t states = 6;
  std::string text;
  // Stored when the panel connects the item; empty until then, and calling an empty std::function
  // throws.
  std::function<void()> action;
  // Meter orientation, handed to the panel through Determine_Proven_Reverse_Order_Powerbars; a
  // test sets these before the call that draws.
  bool reverse = false, highest_Disabled = false, lowest_Disabled = false;
  // Counts each accepted write, even of an unchanged text, so a test can detect needless updates.
  int text_Writes = 0;
};

class Fake_Skin_Surface : public Backpanel_Skin_Surface {
 public:
  // A map keeps references to its items valid while others are added or erased, so a test may hold
  // a Fake_Item& across panel calls.
  std::map<std::string, Fake_Item> items;
  int redraws = 0;

  Fake_Item& Add_Bitmap(const std::string& key, std::uint32_t states = 6) {
    // Creates the item or reuses the one under that key. On reuse only the kind and state count
    // are set; visibility, state, text and action survive.
    Fake_Item& i = items[key];
    i.bitmap = true;
    i.states = states;
    return i;
  }
  Fake_Item& Add_Text(const std::string& key) {
    Fake_Item& i = items[key];
    i.bitmap = false;
    return i;
  }
  // Uses find rather than the index operator so that asking for an absent key does not create it.
  // Case matters here, unlike in the partial-key searches. The result is null when absent.
  Fake_Item* Find(const std::string& key) {
    auto it = items.find(key);
    return it == items.end() ? nullptr : &it->second;
  }
  // Adds every item of the Ostrowave main window that the back panel addresses.
  void Add_Ostrowave_Main_Window_Items();
  // Keys of the visible items that end in `partial`.
  std::vector<std::string> Visible_Keys_Ending_In(const std::string& partial);

  bool Change_State_Via_Enum_For_Image_In_Panel(const std::string& key, std::uint32_t state) override;
  bool Change_State_Via_Enum_For_Visible_Image_In_Panel(const std::string& key, std::uint32_t state) override;
  bool Change_Hidden_Status_For_Image_In_Panel(const std::string& key, bool hide) override;
  bool Change_Hidden_Status_Via_Partial_End_Key(const std::string& partial, bool hide) override;
  bool Is_Visible_Image_In_Panel(const std::string& key) override;
  std::optional<std::string> Get_Visible_Key_Via_Partial_End_Key(const std::string& partial) override;
  std::optional<std::uint32_t> Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key) override;
  std::optional<std::uint32_t> Get_Current_Abstract_State_For_Image_In_Panel(const std::string& key) override;
  bool Determine_Proven_Reverse_Order_Powerbars(const std::string& key, bool* highest, bool* lowest) override;
  bool Connect_Target_In_Panel_With_Optional_Actions(std::function<void()> action, const std::string& key) override;
  // True for hidden items and for both kinds; it says nothing about visibility.
  bool Item_Exists(const std::string& key) override { return Find(key) != nullptr; }
  bool Change_Hidden_Status_For_Item_Grouping(const std::string& group, bool hide) override;
  bool Update_Textfield_In_Panel(const std::string& text, const std::string& key) override;
  bool Update_Visible_Textfield_In_Panel(const std::string& text, const std::string& key, bool only_Visibles) override;
  bool Update_Best_Expected_Visible_Textfield_In_Panel(const std::string& text, const std::string& key,
                                                       const std::string& alternate) override;
  bool Is_Text_Key_Invisible(const std::string& key) override;
  void Schedule_Text_To_Flash_Periodically(const std::string& key, bool flash) override {}
  // Only counts the request; no item's text_Writes changes.
  void Force_Redraw_Of_All_Visible_Text_Strings() override { ++redraws; }
};

// Answers from public fields that the test fills in. Operations it does not override, such as
// isDeviceResetting, keep the base's fixed answers.
class Fake_Device_Source : public Backpanel_Device_Source_Defaults {
 public:
  Six_Statuses statuses{};
  // State strings by technology number. A number without an entry answers nullopt, while an entry
  // holding an empty string answers that string.
  std::map<int, std::string> state_Keys;
  // blocking_Animation starts true, matching the base class; a test of the animation has to clear
  // it.
  bool scanning = false, blocking_Animation = true, resetting_Dual = false, waiting_For_Wimax = false;
  bool dual_Mode = false, airplane = false, valid_Path = false;
  bool has_3G_Device = false, has_4G_Device = false;
  Six_Bars bars{}, max_Bars{};
  unsigned connect_Calls = 0, disconnect_Calls = 0, check_UI_Calls = 0;
  // Empty until the panel calls setAutoConnect, so a test can tell "never set" from "set to
  // false".
  std::optional<bool> auto_Connect;
  // Devices: opaque handles; the test sets what they answer.
  struct Device {
    // Category and technology are separate answers and are not checked against each other, so a
    // test must give a matching pair.
    std::string catagory = "WiMAX";
    int technology = 1;
    bool connected = false, locked = false, sdk = true, roaming = false;
    std::uint32_t connect_Time = 0;
    int connection_State = 0;
    int eri = 0;
    std::optional<std::string> profile_Name;
  };
  // Each device is allocated separately, so pointers from Add_Device stay valid when the vector
  // grows.
  std::vector<std::unique_ptr<Device>> devices;
  // Neither pointer owns its device. Both may be null, and adding a device sets neither, so a test
  // assigns them itself.
  Device* current = nullptr;
  Device* ready = nullptr;

  Device* Add_Device(const std::string& catagory, int technology) {
    devices.push_back(std::make_unique<Device>());
    devices.back()->catagory = catagory;
    devices.back()->technology = technology;
    return devices.back().get();
  }
  // The handle is a Device under another type: it may be passed around and compared but never
  // dereferenced as a DeviceController. Null stays null.
  static devices::DeviceController* Handle(Device* d) { return reinterpret_cast<devices::DeviceController*>(d); }
  // Accepts only handles made by Handle; a real DeviceController would be read as the wrong type.
  static Device* Of(devices::DeviceController* c) { return reinterpret_cast<Device*>(c); }

  Six_Statuses Get_Enabled_Communications_Status() override { return statuses; }
  std::optional<std::string> connectionStateStringForDeviceOfTechnology(int t) override {
    auto it = state_Keys.find(t);
    if (it == state_Keys.end()) return std::nullopt;
    return it->second;
  }
  // Both scanning queries share one flag, so this double cannot make them disagree.
  bool Is_Wimax_Technology_Probably_Scanning() override { return scanning; }
  bool Modified_Is_Wimax_Technology_Probably_Scanning() override { return scanning; }
  bool isBlockingOpenSdkAnimation() override { return blocking_Animation; }
  bool isDeviceResettingDualDevice() override { return resetting_Dual; }
  bool isWaitingForWiMAX() override { return waiting_For_Wimax; }
  bool Is_Any_Wimax_Technology_Dual_Mode() override { return dual_Mode; }
  bool getAirplaneMode() override { return airplane; }
  // Writes the field that getAirplaneMode reads, so a switch made by the panel shows in its next
  // query.
  void setAirplaneMode(bool on) override { airplane = on; }
  void setAutoConnect(bool on) override { auto_Connect = on; }
  bool Has_Attached_Device_For_Technology(const std::string& c) override {
    // Only the exact string "WiMAX" asks about 4G; any other category, even a differently cased
    // one, gets the 3G flag.
    return c == "WiMAX" ? has_4G_Device : has_3G_Device;
  }
  devices::DeviceController* currentDevice() override { return Handle(current); }
  devices::DeviceController* currentReadyDevice() override { return Handle(ready); }
  // This and the other per-device answers check for null first, so a panel without a current
  // device gets 0, false or an empty value.
  int Determine_Service(devices::DeviceController* d) override { return d ? Of(d)->technology : 0; }
  std::string getHardwareCatagory(devices::DeviceController* d) override { return d ? Of(d)->catagory : ""; }
  bool isModemLocked(devices::DeviceController* d) override { return d && Of(d)->locked; }
  bool isSDKStarted(devices::DeviceController* d) override { return d && Of(d)->sdk; }
  bool isConnected(devices::DeviceController* d) override { return d && Of(d)->connected; }
  std::uint32_t getConnectTime(devices::DeviceController* d) override { return d ? Of(d)->connect_Time : 0; }
  int connectionState(devices::DeviceController* d) override { return d ? Of(d)->connection_State : 0; }
  bool isRoaming(devices::DeviceController* d) override { return d && Of(d)->roaming; }
  int getERI(devices::DeviceController* d) override { return d ? Of(d)->eri : 0; }
  std::optional<std::string> Profile_Name_For_Device(devices::DeviceController* d) override {
    return d ? Of(d)->profile_Name : std::nullopt;
  }
  Six_Bars getCachedPreviousPowerBars() override { return bars; }
  Six_Bars getCachedPreviousMaxPowerBars() override { return max_Bars; }
  // One field answers for every combination of the two flags.
  bool anyValidConnectionCheckingCurrentTechnology(bool, bool) override { return valid_Path; }
  void checkUI() override { ++check_UI_Calls; }
  // Only counts the request: the device's connected field stays as it was, so a test that needs a
  // connection sets it separately.
  void userConnect() override { ++connect_Calls; }
  void userDisconnect() override { ++disconnect_Calls; }
};

class Fake_Controller : public app::Controller_Services_Defaults, public app::Controller_Main_Window_Services_Defaults {
 public:
  // The delegate is global and the destructor sets it back to null, so two controllers must not
  // overlap: the first to go would leave the other unregistered.
  Fake_Controller() { app::Set_Tarvel_CM_App_Delegate(this); }
  ~Fake_Controller() override { app::Set_Tarvel_CM_App_Delegate(nullptr); }
  std::vector<std::string> log;
  // Calls in the order they were made, by method name, kept apart from the log lines.
  std::vector<std::string> calls;
  bool almost_Initialized = true;

  // Keeps the message and drops the second argument, so tests compare message text alone.
  void Log_Error(const std::string& message, const std::string&) override { log.push_back(message); }
  bool Logged(const std::string& line) const;
  int Count_Logged(const std::string& line) const;

  bool Get_Primary_Application_Almost_Initialiazed() override { return almost_Initialized; }
  void showMainWindow() override { calls.push_back("showMainWindow"); }
  void openEventManagerWindow() override { calls.push_back("openEventManagerWindow"); }
  void openSettingsWindow() override { calls.push_back("openSettingsWindow"); }
  void openMobileInfoWindow() override { calls.push_back("openMobileInfoWindow"); }
  void Display_Unimplemented_Feature_Dialog() override { calls.push_back("Display_Unimplemented_Feature_Dialog"); }
  void Speedup_Boost_All_Timers_Ten_Seconds() override { calls.push_back("Speedup_Boost_All_Timers_Ten_Seconds"); }
  void switchToWiMAX() override { calls.push_back("switchToWiMAX"); }
  void switchToCDMA() override { calls.push_back("switchToCDMA"); }
  void Terminate_Application() override { calls.push_back("Terminate_Application"); }
  // The text is part of the entry, so "75%" is recorded as "signal 75%".
  void updateSignalStrengthInStatusMenu(const std::string& text) override { calls.push_back("signal " + text); }
};

// A back panel on a manual clock with the three fakes, set up as after launch.
struct Backpanel_Fixture {
  // Member order matters. The loop is built from the clock, and the panel comes last so that it is
  // destroyed first, while the skin, loop, devices and controller it may use still exist.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Fake_Controller controller;
  Fake_Skin_Surface skin;
  Fake_Device_Source devices;
  std::unique_ptr<Window_Backpanel> panel;

  Backpanel_Fixture() {
    // Filled before the panel starts, because connecting an action or setting a state on an absent
    // key fails and is not repeated when the item is added later.
    skin.Add_Ostrowave_Main_Window_Items();
    panel = std::make_unique<Window_Backpanel>(&skin, &loop);
    panel->Initialize();
    // The device source arrives only in this step and still has its default answers. A test that
    // changes them afterwards has to make the panel look again, as Wimax_Panel does with its
    // reorganising call.
    panel->Initialize_Post_Launch(&devices);
  }
};

// Item keys of the Ostrowave main window used by the tests.
namespace keys {
// These strings must equal the ones built in Add_Ostrowave_Main_Window_Items. A single differing
// character makes Find return null, and tests dereference that result directly.
inline const std::string kWimaxStatusNormalOn =
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Status";
inline const std::string kGprsStatusNormal =
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Status";
inline const std::string kGprsStatusConnectedWimax =
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax::connectedwimax:gprs Status";
inline const std::string kWimaxConnectNormalOn =
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect";
inline const std::string kGprsConnectNormal =
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Connect";
inline const std::string kNodeviceConnect =
    "imagebutton:GV==_nodevice grouping:technology grouping:nodevice grouping:nodevice Connect";
// Main and alternate form a pair: the same time text in the normal and the connectedgprs subgroup,
// so a test can hide one and see the text go to the other.
inline const std::string kWimaxTimeMain =
    "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:cdma grouping:wimaxui Time";
inline const std::string kWimaxTimeAlternate =
    "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:cdma grouping:wimaxui Time";
inline const std::string kGprsTimeMain = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:gprs Time";
inline const std::string kGprsTimeAlternate =
    "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:gprs Time";
// Only this radio-on meter of the normal subgroup has a name here; the one under connectedgprs
// ends in "gprs Signal_Strength".
inline const std::string kWimaxMeter =
    "image:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Signal_Strength";
inline const std::string kGprsMeter = "image:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Signal_Strength";
inline const std::string kNodeviceText = "text:GV==_nodevice grouping:technology grouping:nodevice grouping:nodevice Title";
inline const std::string kWimaxTab = "imagebutton:cdma grouping:wimax.button";
inline const std::string kGprsTabTop = "imagebutton:cdma grouping:gprs.button.Top";
inline const std::string kGprsTabBottom = "imagebutton:cdma grouping:gprs.button.Bottom";
inline const std::string kTopTabBackground = "image:cdma grouping:Top_Tab_Background";
inline const std::string kBottomTabBackground = "image:cdma grouping:Bottom_Tab_Background";
inline const std::string kBytesReceived = "text:cdma grouping:GPRS BytesReceived";
inline const std::string kBytesSent = "text:cdma grouping:GPRS BytesSent";
// The lower-case "total" is significant, since full keys are compared with case.
inline const std::string kBytesTotal = "text:cdma grouping:GPRS total";
}  // namespace keys

}  // namespace main_window::testing
