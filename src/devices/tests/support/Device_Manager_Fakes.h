#pragma once
// Fakes for the device manager tests: modem controllers whose SDK starts when the test says so, an
// interface tree, a main window, a profile manager, an application controller in the roles the
// manager uses and scripted alerts; and a fixture that builds a manager on a run loop with a
// manual clock (virtual time) and private user defaults, with fake controllers registered for the
// WiMAX and Sierra controller classes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/NQLDeviceManager.h"
#include "devices/ProfileManagerServices.h"
#include "devices/tests/support/Device_Manager_Tree_Defaults.h"
#include "devices/tests/support/Device_Manager_Window_Defaults.h"
#include "devices/tests/support/ProfileManagerServices_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"

namespace manager_test {

using devices::DeviceController;

// A modem controller. Its SDK starts on the start attempt `startsOnAttempt` (counted from the
// arrival; 0: never) and only while the manager has it attached (a real SDK cannot open a device
// that is gone).
class Fake_Modem : public DeviceController {
 public:
  // The category is fixed by the factory entry that creates the modem, which is how one class can
  // play both the WiMAX and the CDMA device.
  Fake_Modem(fnd::RunLoop* loop, std::string catagory) : DeviceController(loop), catagory(std::move(catagory)) {}

  std::string catagory;
  // With 3 here, the first two calls of startSDK return -1 and the third returns 0, provided the
  // modem is attached by then.
  int startsOnAttempt = 1;
  // Counts failed attempts too and is not cleared by stopSDK, so a modem that has started once
  // starts again at the first new attempt while it is attached.
  int startAttempts = 0;
  int stopCalls = 0;
  // Returned by connect as it stands; the fake does not bring up a link for any value.
  int connectAnswer = 0;
  int connects = 0;
  int disconnects = 0;
  std::optional<std::string> carrier = "Ostro";
  bool enabled = true, activated = true, dual = false, locked = false, roamGuard = false, roaming = false,
       oma = false, omaIsConnected = false;
  int eri = 1;
  // While empty, connectionState falls through to the state stored in the base class. Setting it
  // changes only what is reported, not the stored state.
  std::optional<int> connectionStateAnswer;  // the state the device reports, when it differs from the stored one
  int supportsIOTAAnswer = 0;
  // Zero is a real answer meaning no bars; only a negative value hands the question to the base
  // class.
  int barsAnswer = -1;  // -1: the base class's bars
  int maxBarsAnswer = 6;
  std::vector<std::string> calls;
  // Empty means that each product id is accepted; list an id here to have the modem refuse it.
  std::vector<std::uint16_t> unsupportedProducts;

  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  int startSDK(devices::DeviceManagerDelegate*) override {
    ++startAttempts;
    // Attachment is checked on each attempt, so a modem pulled out between retries keeps failing
    // even when its attempt number has been reached.
    if (startsOnAttempt > 0 && startAttempts >= startsOnAttempt && isDeviceAttached()) {
      setSDKStarted(true);
      return 0;
    }
    return -1;
  }
  // false: stopSDK only asks the SDK to close (it reports later).
  bool stopClosesAtOnce = true;
  int stopSDK() override {
    ++stopCalls;
    // When the flag is false the SDK still counts as started after this call, and the test has to
    // call setSDKStarted(false) later to play the delayed close.
    if (stopClosesAtOnce) setSDKStarted(false);
    return 0;
  }
  bool isProductSupported(std::uint16_t product) override {
    return std::find(unsupportedProducts.begin(), unsupportedProducts.end(), product) == unsupportedProducts.end();
  }
  std::string getHardwareCatagory() override { return catagory; }
  std::optional<std::string> homeCarrier() override { return carrier; }
  int connectionState() override { return connectionStateAnswer.value_or(DeviceController::connectionState()); }
  std::string privateFirmwareVersion() override { return "1.0"; }
  bool isEnabled() override { return enabled; }
  // Changes the answer of isEnabled at once, so a caller that asks right after enabling sees the
  // new state; disableDevice works the same way.
  void enableDevice() override {
    enabled = true;
    calls.push_back("enableDevice");
  }
  void disableDevice() override {
    enabled = false;
    calls.push_back("disableDevice");
  }
  bool isActivated() override { return activated; }
  std::optional<std::string> getNai() override { return std::string("user@ostro"); }
  bool supportsDualMode() override { return dual; }
  bool isModemLocked() override { return locked; }
  bool shouldShowRoamGuardDialog() override { return roamGuard; }
  int bars() override { return barsAnswer >= 0 ? barsAnswer : DeviceController::bars(); }
  int maxBars() override { return maxBarsAnswer; }
  bool isRoaming() override { return roaming; }
  int getERI() override { return eri; }
  bool supportsOMA() override { return oma; }
  int supportsIOTA() override { return supportsIOTAAnswer; }
  int startOMAType(int type) override {
    calls.push_back("startOMAType:" + std::to_string(type));
    return 0;
  }
  void cancelOMA() override { calls.push_back("cancelOMA"); }
  // Kept both as a number and as an entry, so a test can check how often it was called as well as
  // its order among the other calls.
  int connect() override {
    ++connects;
    calls.push_back("connect");
    return connectAnswer;
  }
  int disconnect() override {
    ++disconnects;
    calls.push_back("disconnect");
    return 0;
  }
  std::string ESN() override { return "0x80ABCDEF"; }
  // Records the request and answers false; no sleeping state is kept, so wakeDevice does not
  // depend on it.
  bool sleepDevice() override {
    calls.push_back("sleepDevice");
    return false;
  }
  void wakeDevice() override { calls.push_back("wakeDevice"); }
  // Drives the record to a connected link without a dial.
  void forceConnected(bool connected) { mConnected = connected; }
};

// Answers by category from two maps. A category that is not listed gets status 5 and counts as one
// that should be connected, so a test lists only its exceptions.
class Fake_Tree : public devices::Device_Manager_Tree_Defaults {
 public:
  std::map<std::string, int> status;
  std::map<std::string, bool> shouldConnect;
  bool validConnection = false;
  std::vector<std::string> calls;

  // Joins the key and the flag: no key with checkForConnect set is recorded as
  // "interfaceChanged:nil:YES".
  void interfaceChanged(const std::optional<std::string>& key, bool checkForConnect) override {
    calls.push_back("interfaceChanged:" + key.value_or("nil") + (checkForConnect ? ":YES" : ":NO"));
  }
  int getInterfaceStatus(const std::string& catagory) override {
    auto it = status.find(catagory);
    return it == status.end() ? 5 : it->second;
  }
  bool shouldBeConnectedTo(const std::string& catagory) override {
    auto it = shouldConnect.find(catagory);
    return it == shouldConnect.end() ? true : it->second;
  }
  // Both arguments are ignored; the field answers every form of the question.
  bool anyValidConnectionCheckingCurrentTechnology(bool, bool) override { return validConnection; }
};

// Every push, as "name" or "name:argument".
class Fake_Window : public devices::Device_Manager_Window_Defaults {
 public:
  std::vector<std::string> calls;
  // The window's own scale, separate from the modem's maxBarsAnswer, which starts at 6. The two
  // differ unless a test makes them equal.
  int maxBars = 5;
  // Holds only the latest push. The start value -1 lets a test tell "nothing pushed" from a pushed
  // fraction of 0.
  double lastFraction = -1;
  // A marker that differs from an empty text, so clearing the field can be told from never
  // touching it.
  std::string signalText = "<unset>";
  // Keeps the whole sequence, as banners does, because for these two the order of changes can be
  // checked and not just the last one.
  std::vector<int> roamingIndicator;
  std::vector<std::string> banners;

  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  // Entries here use shortened names, so tests look for "Recognize" and not for the name of the
  // method.
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override { calls.push_back("Recognize"); }
  void Inform_GUI_Modem_Attempting_Connect() override { calls.push_back("Attempting_Connect"); }
  void Inform_GUI_Modem_Attempting_Disconnect() override { calls.push_back("Attempting_Disconnect"); }
  void Change_State_Via_Enum_For_All_Service_Panels() override { calls.push_back("All_Service_Panels"); }
  // The entry starts with the panel key and has no method name in front, for example "Key:2" for
  // state 2. Text pushes use another form, "Panel:Key=text".
  void Change_State_Via_Enum_For_Image_In_Panel(const std::string& key, int state) override {
    calls.push_back(key + ":" + std::to_string(state));
  }
  int Get_Maximum_Enum_For_Signal_Strength(int) override { return maxBars; }
  void Change_State_With_Fraction_For_Signal_Strength(double fraction, int, int) override { lastFraction = fraction; }
  void Update_Textfield_Cdma_SignalValue(const std::string& text) override { signalText = text; }
  void Change_State_Via_Enum_For_GPRS_Roaming_Indicator(int state) override { roamingIndicator.push_back(state); }
  void Update_Textfield_Cdma_Roaming_Banner(const std::string& text, bool) override { banners.push_back(text); }
  void Update_Textfield_In_Panel(const std::string& text, const std::string& key) override {
    calls.push_back("Panel:" + key + "=" + text);
  }
  // All three arguments are joined in order, so the text "A" with icon 2 and technology 1 gives
  // "Type:A:2:1".
  void Update_Cdma_Connection_Type_Fields(const std::string& text, int icon, int technology) override {
    calls.push_back("Type:" + text + ":" + std::to_string(icon) + ":" + std::to_string(technology));
  }
  void Update_Connection_Tickcount_Time(devices::DeviceController*, int technology) override {
    calls.push_back("Tickcount:" + std::to_string(technology));
  }
  void Change_State_Connection_Time_Icon(int state) override { calls.push_back("TimeIcon:" + std::to_string(state)); }
};

// Looks profiles up by category and returns an empty value when there is none to use. The chosen
// profile is only stored in current; applying its options is merely counted.
class Fake_Profiles : public devices::ProfileManagerServices_Defaults {
 public:
  // Profiles by category; a "Manual" one is skipped by automatic connects.
  std::map<std::string, fnd::Value> profiles;
  fnd::Value current;
  int launchOptions = 0;

  fnd::Value findProfileForTechnology(const std::string& technology, bool ignoreMode) override {
    auto it = profiles.find(technology);
    if (it == profiles.end()) return {};
    // Despite the name, ignoreMode set to true is what makes a Manual profile count as missing;
    // with false it is returned like any other.
    if (ignoreMode && it->second["Veldra Profile Mode"].toString() == "Manual") return {};
    return it->second;
  }
  void setCurrentProfile(const fnd::Value& profile) override { current = profile; }
  void handleConnectionOptionsForCurrentProfile() override { ++launchOptions; }
};

// The application controller in the roles the manager uses.
class Fake_App_Controller : public app::Controller_Services_Defaults,
                            public app::Controller_Device_Services_Defaults,
                            public app::Controller_Device_Manager_Services_Defaults {
 public:
  std::vector<std::string> log;
  std::vector<std::string> calls;
  bool ostrowave = false, kestrel = false, fractional = false, flashing = false, anyRoaming = false, busy = false;
  // Looked up by the exact path. A missing path gives no value, while a path stored with an empty
  // text gives that text, so both cases can be tested.
  std::map<std::string, std::string> features;
  // Borrowed, and null until SetUp points it at the fixture's window; a test can set it back to
  // null to run the manager without one.
  Fake_Window* window = nullptr;

  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // For messages that must appear an exact number of times, where logged would hide a repetition.
  size_t loggedCount(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  void Log_Error(const std::string& message, const std::string&) override { log.push_back(message); }
  std::string Get_Multilanguage_String(const std::string& key) override { return "<" + key + ">"; }
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    if (it == features.end()) return std::nullopt;
    return it->second;
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  bool Is_Skin_Choice_Product_Ostrowave() override { return ostrowave; }
  std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) override { return "<" + key + "+vendor>"; }

  devices::Device_Manager_Window* Get_Device_Manager_Window() override { return window; }
  void Acknowledge_Device_Connecting(bool connecting, devices::DeviceController*) override {
    calls.push_back(connecting ? "Acknowledge:YES" : "Acknowledge:NO");
  }
  bool Determine_Updating_Firmware_Or_Prl() override { return busy; }
  void connectionEvent() override { calls.push_back("connectionEvent"); }
  void Abort_All_Pending_Network_Data_For_Termination() override { calls.push_back("Abort_All_Pending"); }
  void replyToApplicationShouldTerminate(bool yes) override { calls.push_back(yes ? "replyTerminate:YES" : "replyTerminate:NO"); }
  // Records the tag and the direction, so item 7 being removed reads "ToolsItem:7:out".
  void Set_Tools_Menu_Item_Present(int tag, bool present) override {
    calls.push_back("ToolsItem:" + std::to_string(tag) + (present ? ":in" : ":out"));
  }
  bool Is_Skin_Choice_Using_Fractional_Powerbars() override { return fractional; }
  bool Is_Skin_Choice_With_Flashing_Roaming_String() override { return flashing; }
  bool Is_Skin_Choice_With_Any_Roaming_String() override { return anyRoaming; }
};

// Alerts answered from a script (0 when the script is empty).
class Scripted_Alerts : public devices::DeviceAlerts {
 public:
  // Button titles are not kept here, so tests of this manager can check the texts and the two
  // flags only.
  struct Shown {
    std::string message, info;
    bool allowIgnore = false, allowCancel = false;
  };
  std::vector<Shown> shown;
  std::deque<int> answers;

  int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                   const std::string&, const std::string&) override {
    shown.push_back({message, info, allowIgnore, allowCancel});
    // Taken after the alert is recorded; an empty script answers 0, so only alerts that need
    // another answer have to be scripted.
    int answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  // Not scripted: the answer is the default choice whatever answers holds, and nothing is taken
  // from that queue.
  Choice displayThreeButtonAlert(const std::string& message, const std::string& info, const std::string&,
                                 const std::string&, const std::string&, const std::string&) override {
    shown.push_back({message, info, false, true});
    return Choice::Default;
  }
};

// Vendor ids to pass to arrival, removal, started and modem; the manager finds a controller again
// by this number.
constexpr std::uint16_t kMoto = 0x198F, kZTE = 0x19D2, kFoxCom = 0x0489, kSierra = 0x1199;

// A fresh manager per test on virtual time.
class Device_Manager_Test : public ::testing::Test {
 public:
  void SetUp() override {
    // Together with the process id this gives each test its own directory, also when several test
    // processes run side by side.
    static std::atomic<int> serial{0};
    dir = std::filesystem::path(::getenv("HOME") ? ::getenv("HOME") : "/tmp") /
          ("manager-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir);
    fnd::UserDefaults::setPreferencesDirectory(dir.string());
    fnd::UserDefaults::setStandardDomain("org.airdeck.manager-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    // The window is connected before the controller is registered, so the manager finds it from
    // its first push on.
    controller.window = &window;
    app::Set_Tarvel_CM_App_Delegate(&controller);
    devices::DeviceAlerts::setShared(alerts);
    // Has to come before the manager is initialized, so that any controller it creates from the
    // factory is already a fake.
    registerFakes();
    manager = std::make_unique<devices::NQLDeviceManager>(&loop);
    // The tree and the profiles are set before initDeviceManager so that initialization can
    // already use them. The manager gets plain pointers, so both must outlive it.
    manager->setHardwareDataSource(&tree);
    manager->setProfileManager(&profiles);
    manager->initDeviceManager();
  }
  void TearDown() override {
    // Goes first, while the loop, the fakes and the registrations it may still use during
    // destruction exist.
    manager.reset();
    // The redirect holds a plain pointer to overrides, so it is cleared before that object is
    // destroyed below.
    app::NS_Bundle_Approve::Set_Redirect_Resource_Path(nullptr);
    // Set only when the test called writeResource. The folder is removed before the reset because
    // its path comes from the object.
    if (overrides) {
      std::error_code ignored;
      std::filesystem::remove_all(overrides->Get_Resource_Override_Str(), ignored);
    }
    overrides.reset();
    // Takes the fake creators out again so that they do not reach later tests. A fixture that
    // registers further classes in registerFakes must undo those itself.
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", nullptr);
    devices::DeviceControllerFactory::registerClass("SierraDeviceController", nullptr);
    devices::DeviceAlerts::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // Virtual so that a derived fixture can register other modems or preset their fields. SetUp
  // calls it, not the constructor, because only then does the call reach the override.
  virtual void registerFakes() {
    devices::DeviceControllerFactory::registerClass("WiMAXDeviceController", [](fnd::RunLoop* l) {
      return std::make_shared<Fake_Modem>(l, devices::kCatagoryWiMAX);
    });
    devices::DeviceControllerFactory::registerClass("SierraDeviceController", [](fnd::RunLoop* l) {
      return std::make_shared<Fake_Modem>(l, devices::kCatagoryCDMA);
    });
  }

  // A resource file in the override area, found before the application bundle's.
  void writeResource(const std::string& name, const std::string& text) {
    // The override area is created on the first call and reused by later ones. The ASSERT checks
    // leave only this helper when they fail; the test body goes on, so a test that depends on the
    // file should check for a fatal failure.
    if (!overrides) {
      std::string storage;
      ASSERT_TRUE(sal::Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
          &storage, sal::Global_Shared_Registry_Helper_Code::kApplicationSupport));
      overrides = std::make_unique<app::Resource_Path>();
      // One override folder per test process: the cases of one program run in parallel.
      ASSERT_TRUE(overrides->init_With_Version("test-" + std::to_string(::getpid())));
      std::filesystem::create_directories(overrides->Get_Resource_Override_Str());
      app::NS_Bundle_Approve::Set_Redirect_Resource_Path(overrides.get());
    }
    // The name is appended directly to the override path. The temporary stream closes at the end
    // of the statement, so the text can be read right after the call; writing the same name again
    // replaces the earlier text.
    std::ofstream(overrides->Get_Resource_Override_Str() + name) << text;
  }

  // Null when the manager has no controller for the vendor or the controller is not a Fake_Modem.
  // The pointer is borrowed, so do not keep it past the modem's removal.
  Fake_Modem* modem(std::uint16_t vendor) { return dynamic_cast<Fake_Modem*>(manager->controllerForVender(vendor)); }
  // The arrival record the USB watcher hands on.
  static fnd::Value arrival(std::uint16_t vendor, std::uint16_t product, std::uint32_t session,
                            const std::string& name = "Modem") {
    return fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(vendor)), fnd::Value(static_cast<std::int64_t>(product)),
                                fnd::Value(name), fnd::Value(static_cast<std::int64_t>(session)), fnd::Value(true)});
  }
  // Has no name element, so the session sits at index 2 and not at 3 as in the arrival record.
  // Pass the session used on arrival to describe the same device.
  static fnd::Value removal(std::uint16_t vendor, std::uint16_t product, std::uint32_t session, bool fresh = true) {
    return fnd::Value::arrayOf({fnd::Value(static_cast<std::int64_t>(vendor)), fnd::Value(static_cast<std::int64_t>(product)),
                                fnd::Value(static_cast<std::int64_t>(session)), fnd::Value(fresh)});
  }
  // Runs the loop through `seconds` of virtual time.
  void advance(double seconds) { clock->advance(seconds); }
  // A device that has arrived and started.
  Fake_Modem* started(std::uint16_t vendor, std::uint16_t product = 0x0001) {
    // The session is derived from the vendor: 0x1199 gives 0x01201199, the number to pass to
    // removal later. Two calls with the same vendor therefore use the same session.
    manager->deviceAppeared(arrival(vendor, product, 0x01200000u + vendor));
    // Virtual time for the manager's start attempts. Nothing checks that the start succeeded, so a
    // modem set to start later may be returned before its SDK is up.
    advance(1.6);
    return modem(vendor);
  }

  std::filesystem::path dir;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  // Declared after clock because it is built from it, and before manager, which holds its address.
  fnd::RunLoop loop{clock};
  Fake_App_Controller controller;
  Fake_Window window;
  Fake_Tree tree;
  Fake_Profiles profiles;
  std::shared_ptr<Scripted_Alerts> alerts = std::make_shared<Scripted_Alerts>();
  // Declared after the loop, tree and profiles it points to, so it would also be destroyed before
  // them if TearDown had not already reset it.
  std::unique_ptr<devices::NQLDeviceManager> manager;
  std::unique_ptr<app::Resource_Path> overrides;
};

}  // namespace manager_test
