// The controller's device state hooks: the device acknowledgement, the GPS button and lock icon,
// the update request's connection field, the modem self-test, the deferred raise of a launched
// program in virtual time, and the advert HTML with its language choice.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Stand-ins for device controllers: the controller only passes them on, it never looks inside.
int device_A_Storage, device_B_Storage;
// Two separate ints give two distinct, non-null addresses, which is all the tests compare. No
// DeviceController lives there, so dereferencing either pointer would be undefined.
devices::DeviceController* const kDevice_A = reinterpret_cast<devices::DeviceController*>(&device_A_Storage);
devices::DeviceController* const kDevice_B = reinterpret_cast<devices::DeviceController*>(&device_B_Storage);

// Lets a test choose the ready device apart from current_Controller, the device that
// doEnableCurrentDevcie acts on.
class Hook_Parts : public Recording_Controller_Parts {
 public:
  // Null means no ready device. The parts also have a ready record with present and connected,
  // used by the request field and the self-test; setting one does not set the other, so a test has
  // to fill the one its hook reads.
  devices::DeviceController* ready_Controller = nullptr;
  devices::DeviceController* Current_Ready_Device_Controller() override { return ready_Controller; }
};

// Replaces the skin, GPS, feature and HTML look-ups by fields, so that the choices made by the
// base class are tested without any content files.
class Hooks_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  bool kestrel = false;
  bool gps_Enabled = false;
  // Keyed by the full feature path, compared exactly. A missing key means the setting is absent,
  // while an empty value is still a value.
  std::map<std::string, std::string> features;
  // Each requested page name in order, whether or not a page was found for it.
  std::vector<std::string> html_Asked;
  std::map<std::string, std::string> html;
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  bool isGPSEnabledOnDevice() override { return gps_Enabled; }
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    return it == features.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<std::string> Get_Current_HTML(const std::optional<std::string>& name) override {
    // A missing name is noted as "(nil)" but looked up as the empty string, so an entry under ""
    // would answer it.
    html_Asked.push_back(name.value_or("(nil)"));
    auto it = html.find(name.value_or(""));
    return it == html.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Unlike a full start, the fixture only builds the controller; tests that depend on timers call
// Launch first. The controller is built from parts and loop and stays last, so that it is
// destroyed before them.
class DeviceHooks : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Hook_Parts parts;
  std::unique_ptr<Hooks_Controller> controller = std::make_unique<Hooks_Controller>(parts, loop);

  // Runs the start-up calls in order and leaves the clock 0.5 s past a slow tick. A request made
  // right after it therefore sees ticks at 0.5, 1.5, 2.5 s and so on, and the raise tests count on
  // these times. A failed assertion in here ends Launch but not the calling test.
  void Launch() {
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    clock->advance(20.0);  // the start-up boost is over: the slow timer ticks every 1.0 s
    ASSERT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 1.0);
    // Now exactly on a slow tick, then half way to the next one.
    clock->advance(controller->Get_Timer(1)->fireDate().since(clock->now()));
    // Standing between two ticks keeps each later whole-second advance clear of the edge: it
    // contains exactly one tick.
    clock->advance(0.5);
    // Start-up makes calls and log lines of its own, which would otherwise enter the tests'
    // counts.
    parts.calls.clear();
    parts.log.clear();
  }
  int Logged(const std::string& line) const { return static_cast<int>(std::count(parts.log.begin(), parts.log.end(), line)); }
  // Clears the calls and the log only. Raised processes, the GPS button counter and the settings
  // of the parts stay as they are.
  void Reset() {
    parts.calls.clear();
    parts.log.clear();
  }
};

TEST_F(DeviceHooks, AcknowledgementRecordsLocksAndTellsTheWindow) {
  struct Case {
    const char* name;
    bool attached;
    devices::DeviceController* device;
    // Applies to kDevice_A even in the rows that pass no device.
    bool device_Reports_Locked;
    bool backpanel;
    bool locked;
    std::vector<std::string> calls;
  };
  // The lock shows only when a device is attached, passed in and reports itself locked. The
  // history entry needs an attached device, the DHCP abort a departing one; with a null device
  // both are skipped. Without a window the Backpanel calls drop out, but the cached lock state is
  // still recorded.
  const Case cases[] = {
      {"attached, unlocked", true, kDevice_A, false, true, false,
       {"Add_To_Device_History_List", "Drawer_Purge_Cached_GPS_GUI_States", "Backpanel_Show_Modem_Locked_NO",
        "Backpanel_Notify_Device_Connecting_YES"}},
      {"attached, locked", true, kDevice_A, true, true, true,
       {"Add_To_Device_History_List", "Drawer_Purge_Cached_GPS_GUI_States", "Backpanel_Show_Modem_Locked_YES",
        "Backpanel_Notify_Device_Connecting_YES"}},
      // A device that has gone never shows the lock, whatever it reports.
      {"gone, locked", false, kDevice_A, true, true, false,
       {"Abort_DHCP_Server_Query", "Drawer_Purge_Cached_GPS_GUI_States", "Backpanel_Show_Modem_Locked_NO",
        "Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel", "Backpanel_Notify_Device_Connecting_NO"}},
      {"gone, no device", false, nullptr, false, true, false,
       {"Drawer_Purge_Cached_GPS_GUI_States", "Backpanel_Show_Modem_Locked_NO",
        "Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel", "Backpanel_Notify_Device_Connecting_NO"}},
      {"attached without a device", true, nullptr, false, true, false,
       {"Drawer_Purge_Cached_GPS_GUI_States", "Backpanel_Show_Modem_Locked_NO", "Backpanel_Notify_Device_Connecting_YES"}},
      {"attached, locked, no window", true, kDevice_A, true, false, true,
       {"Add_To_Device_History_List", "Drawer_Purge_Cached_GPS_GUI_States"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.backpanel = c.backpanel;
    // The cached state starts the other way round, so that each case shows it is rewritten.
    parts.locked_Devices.clear();
    // Device B supplies the opposite state: it reports locked when the row expects unlocked, and
    // the other way round.
    if (!c.locked) parts.locked_Devices.push_back(kDevice_B);
    controller->Acknowledge_Device_Connecting(true, kDevice_B);
    // Without this check a hook that wrote nothing could still pass, because the state might
    // already have the expected value.
    ASSERT_EQ(controller->Get_Cached_State_Main_Device_User_Locked(), !c.locked);
    // Device B's lock is withdrawn here, so only what device A reports can decide the row.
    parts.locked_Devices.clear();
    if (c.device_Reports_Locked) parts.locked_Devices.push_back(kDevice_A);
    // Drops the calls and the log line of the preparing acknowledgement, since the comparisons
    // below cover everything recorded.
    Reset();
    controller->Acknowledge_Device_Connecting(c.attached, c.device);
    EXPECT_EQ(parts.calls, c.calls);
    EXPECT_EQ(controller->Get_Cached_State_Main_Device_User_Locked(), c.locked);
    EXPECT_EQ(parts.log, (std::vector<std::string>{std::string("Acknowledge_Device_Connecting: ") + (c.attached ? "1" : "0")}));
  }
}

// Enabling acts on the current device: a disabled one is not ready, and it is the one to enable.
TEST_F(DeviceHooks, EnablingTheCurrentDeviceReachesADeviceThatIsNotReady) {
  parts.current_Controller = kDevice_A;
  // No device is ready, so the single Device_Enable can only come from the current one.
  parts.ready_Controller = nullptr;
  controller->doEnableCurrentDevcie();
  EXPECT_EQ(parts.count("Device_Enable"), 1);
  parts.current_Controller = nullptr;
  controller->doEnableCurrentDevcie();
  EXPECT_EQ(parts.count("Device_Enable"), 1) << "no device, nothing to enable";
}

TEST_F(DeviceHooks, AcknowledgementAsksTheNextSlowerTickForASettingsCheck) {
  Launch();
  // The control run: a slower tick with no acknowledgement before it checks no settings.
  controller->Awake_From_Slower_Timer_Watchdog();
  EXPECT_EQ(parts.count("checkSettings"), 0);
  // A departure without any device is enough to ask for the check.
  controller->Acknowledge_Device_Connecting(false, nullptr);
  // Clears whatever the acknowledgement itself recorded, so the one checkSettings counted below
  // comes from the tick.
  Reset();
  controller->Awake_From_Slower_Timer_Watchdog();
  EXPECT_EQ(parts.count("checkSettings"), 1);
}

TEST_F(DeviceHooks, GpsButtonDimsForEachReasonAndSaysWhy) {
  struct Case {
    const char* name;
    bool detaching;
    devices::DeviceController* ready;
    bool locked;
    bool gps_Device;
    bool gps_Enabled;
    bool dim;
    const char* reason;  // nullptr: nothing logged
  };
  // Where possible a row has a single cause: the locked and detaching rows have GPS hardware and
  // GPS enabled, and the row without hardware has GPS enabled as well, so nothing else could dim
  // the button there.
  const Case cases[] = {
      {"no device", false, nullptr, false, false, false, true, "no Device attached."},
      {"detaching", true, kDevice_A, false, true, true, true, "no Device attached. (Detaching this device)"},
      {"locked", false, kDevice_A, true, true, true, true, "Device is password locked."},
      {"gps off by the user", false, kDevice_A, false, true, false, true, "user has disabled GPS functionality."},
      {"gps on", false, kDevice_A, false, true, true, false, nullptr},
      {"no gps hardware", false, kDevice_A, false, false, true, true, "Device currently has no GPS support."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reasons are logged a limited number of times, as the ten-check test below shows.
    // Starting each row at 0 keeps that limit from swallowing a line the row expects.
    parts.gps_Button_Counter = 0;
    parts.ready_Controller = c.ready;
    parts.locked_Devices.clear();
    if (c.locked) parts.locked_Devices.push_back(kDevice_A);
    parts.gps_Device_Current = c.gps_Device;
    controller->gps_Enabled = c.gps_Enabled;
    Reset();
    EXPECT_EQ(controller->Determine_GPS_Button_Should_Dim(c.detaching), c.dim);
    if (c.reason) EXPECT_EQ(parts.log, (std::vector<std::string>{std::string("GPS Drawer Button Will be Disabled :  ") + c.reason}));
    else EXPECT_TRUE(parts.log.empty());
    // The same answer reaches the window.
    Reset();
    // This hook takes no detaching argument, so it cannot repeat the detaching row; with GPS on
    // and a ready device it would not dim.
    if (!c.detaching) {
      controller->Reexamine_GPS_Button_Lockout_For_Front_Modem();
      // Just one of the two is called: dimming the button, or letting the GPS manager update it.
      EXPECT_EQ(parts.only({"Backpanel_Dim_GPS_Button", "GPS_Manager_Update_UI"}),
                (std::vector<std::string>{c.dim ? "Backpanel_Dim_GPS_Button" : "GPS_Manager_Update_UI"}));
    }
  }
  // Without a main window the button is dimmed, and nothing is drawn or logged.
  parts.backpanel = false;
  // With the counter at 0, an empty log shows that nothing was said, not that the limit had been
  // reached.
  parts.gps_Button_Counter = 0;
  Reset();
  EXPECT_TRUE(controller->Determine_GPS_Button_Should_Dim(false));
  controller->Update_Modem_GPS_Dimmed_GUI_Items(true);
  EXPECT_TRUE(parts.log.empty());
  EXPECT_TRUE(parts.calls.empty());
}

TEST_F(DeviceHooks, TenGpsButtonChecksWithoutADeviceLogEightLines) {
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(controller->Determine_GPS_Button_Should_Dim(false));
  // The answer stays true for all ten checks; only the logging stops after the eighth.
  EXPECT_EQ(Logged("GPS Drawer Button Will be Disabled :  no Device attached."), 8);
  EXPECT_EQ(parts.log.size(), 8u);
  // The counter stops at the limit too, and does not go on to 10.
  EXPECT_EQ(parts.gps_Button_Counter, 8u);
}

TEST_F(DeviceHooks, RequestFieldNamesTheConnectionOnlyWithAReadyDeviceOnline) {
  struct Case {
    const char* name;
    bool backpanel, present, connected, probably_Connected;
    const char* field;
  };
  // Either this device's own connection or probably_Connected is enough, provided a device is
  // ready and the window exists. Without one of those the answer is an empty string even when
  // probably_Connected is true. The leading ampersand is part of the answer.
  const Case cases[] = {
      {"ready and connected", true, true, true, false, "&connectedto=WiMax"},
      {"ready, another modem online", true, true, false, true, "&connectedto=WiMax"},
      {"ready, all offline", true, true, false, false, ""},
      {"no ready device", true, false, false, true, ""},
      {"no window", false, true, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.backpanel = c.backpanel;
    parts.ready.present = c.present;
    parts.ready.connected = c.connected;
    parts.probably_Connected = c.probably_Connected;
    EXPECT_EQ(controller->Get_CCS_Active_Connection_If_Our_Drivers(), c.field);
  }
}

TEST_F(DeviceHooks, ModemSelfTestReportsInvalidVersionsPerRead) {
  // The text ends in a space, and the number of the read, "(1)" or "(2)", follows directly.
  const std::string bad = "***** Debug_Test_Sierra_Modal_Runtime_Calls : NOTE : current_Device is returning invalid modem "
                          "version. modem version call failed ! ***** ";
  struct Case {
    const char* name;
    bool present;
    std::optional<std::string> prl;
    std::vector<std::string> log;
  };
  // The version is read twice and each read reports for itself, hence two lines per bad value.
  // Absent, empty and "UNKNOWN" in capitals all count as invalid. Without a modem the version
  // given in the row is not read at all.
  const std::vector<Case> cases = {
      {"no device", false, std::string("1.0"), {"***** Debug_Test_Sierra_Modal_Runtime_Calls : NOTE : no default modem selected"}},
      {"good version", true, std::string("60675"), {}},
      {"nil", true, std::nullopt, {bad + "(1)", bad + "(2)"}},
      {"empty", true, std::string(), {bad + "(1)", bad + "(2)"}},
      {"unknown in capitals", true, std::string("UNKNOWN"), {bad + "(1)", bad + "(2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.ready.present = c.present;
    parts.prl_Version = c.prl;
    Reset();
    controller->Debug_Test_Sierra_Modal_Runtime_Calls();
    EXPECT_EQ(parts.log, c.log);
    EXPECT_EQ(parts.count("Read_Ready_Device_Modem_Versions"), c.present ? 2 : 0);
  }
  // The last row's "UNKNOWN" version and present modem are still set, so the empty log is due to
  // the missing window alone.
  parts.backpanel = false;
  Reset();
  controller->Debug_Test_Sierra_Modal_Runtime_Calls();
  EXPECT_TRUE(parts.log.empty());
}

TEST_F(DeviceHooks, RaiseWithAKnownProcessHappensOnTheFirstSlowTickTwoSecondsLater) {
  Launch();  // half way between two slow ticks
  // The process is already known here (second argument true), so no look-up by process id is
  // expected, as the count of 0 below confirms.
  controller->Set_Deferred_Front_Process_Elevation(4242, true, 4242);
  for (int tick = 1; tick <= 2; ++tick) {
    clock->advance(1.0);  // 0.5 s and 1.5 s after the request
    EXPECT_TRUE(parts.raised.empty()) << "tick " << tick;
  }
  // The wait is two seconds but is checked on slow ticks only, so the raise comes at 2.5 s, the
  // first tick past it.
  clock->advance(1.0);  // 2.5 s
  EXPECT_EQ(parts.raised, (std::vector<std::uint64_t>{4242}));
  EXPECT_EQ(Logged("Elevate_Deferred_Front_Process_If_Needed : front launched tool asked to move to top"), 1);
  EXPECT_EQ(parts.count("Get_Process_For_Pid"), 0);
  EXPECT_FALSE(controller->Get_Process_To_Raise_Top_Desktop_Soon_Pending());
  // Five more ticks show that the request was used up by the raise.
  clock->advance(5.0);
  EXPECT_EQ(parts.raised.size(), 1u);
}

TEST_F(DeviceHooks, RaiseLooksTheProcessUpUntilItAppears) {
  Launch();
  // With false as second argument only the process id is known, and the process has to be looked
  // up on each tick once the wait is over.
  controller->Set_Deferred_Front_Process_Elevation(0, false, 777);
  clock->advance(5.0);  // ticks 0.5 and 1.5 s after the request wait; 2.5, 3.5 and 4.5 look up in vain
  EXPECT_EQ(parts.count("Get_Process_For_Pid"), 3);
  // The id becomes known before the tick at 5.5 s, which is the fourth look-up and the first to
  // succeed.
  parts.resolvable_Pids = {777};
  clock->advance(1.0);
  EXPECT_EQ(Logged("note : GetProcessForPID STILL failed! Despite our task being the launch owner ! (task merely already "
                   "exited?) result = -600"),
            3);
  // Logged on success because earlier look-ups had failed; the raise follows on the same tick.
  EXPECT_EQ(Logged("note : GetProcessForPID FAILED, but worked eventually after task reentry delays"), 1);
  EXPECT_EQ(parts.raised, (std::vector<std::uint64_t>{777}));
}

TEST_F(DeviceHooks, ProcessThatNeverAppearsGivesElevenFailuresAndNoRaise) {
  Launch();
  controller->Set_Deferred_Front_Process_Elevation(0, false, 31337);
  // Holds 30 slow ticks, far more than are used: the look-ups run from 2.5 s to 12.5 s, eleven in
  // all, and then the request is dropped.
  clock->advance(30.0);
  EXPECT_EQ(Logged("note : GetProcessForPID STILL failed! Despite our task being the launch owner ! (task merely already "
                   "exited?) result = -600"),
            11);
  EXPECT_EQ(parts.count("Get_Process_For_Pid"), 11);
  EXPECT_TRUE(parts.raised.empty());
  EXPECT_FALSE(controller->Get_Process_To_Raise_Top_Desktop_Soon_Pending());
}

TEST_F(DeviceHooks, RaiseFailureAndTheClockGoingBack) {
  Launch();
  parts.raise_Result = -609;
  controller->Set_Deferred_Front_Process_Elevation(55, true, 55);
  // The clock goes back: the wait is not kept.
  clock->setDate(clock->now().adding(-60.0));
  // One tick is enough. With the clock behind the time of the request the two-second wait counts
  // as over; otherwise the raise would be held up for about another minute.
  clock->advance(1.0);
  // The parts note the attempt even though it fails with -609. It is not repeated: 55 still
  // appears once at the end of the test.
  EXPECT_EQ(parts.raised, (std::vector<std::uint64_t>{55}));
  EXPECT_EQ(Logged("Elevate_Deferred_Front_Process_If_Needed : SetFrontProcess failed. Task may already have quit though. "
                   "result = -609"),
            1);
  // A new request replaces a pending one and starts its own wait and count.
  parts.raise_Result = 0;
  controller->Set_Deferred_Front_Process_Elevation(0, false, 90);
  clock->advance(3.0);  // one look-up in vain
  EXPECT_EQ(parts.count("Get_Process_For_Pid"), 1);
  // Replaces the request for 90 before that was found. The wait starts afresh, so two seconds
  // later nothing has been raised yet.
  controller->Set_Deferred_Front_Process_Elevation(91, true, 91);
  clock->advance(2.0);
  EXPECT_EQ(parts.raised.size(), 1u);
  clock->advance(1.0);
  EXPECT_EQ(parts.raised, (std::vector<std::uint64_t>{55, 91}));
  // Still the one look-up from before the replacement: 90 was given up, and 91 came with its
  // process known.
  EXPECT_EQ(parts.count("Get_Process_For_Pid"), 1);
}

// The language list lives in the process-wide user defaults, so it is removed before each test, to
// start without leftovers, and after it, to keep the choice out of other tests.
class AdvertTest : public DeviceHooks {
 protected:
  void SetUp() override { Defaults().removeObjectForKey("AppleLanguages"); }
  void TearDown() override { Defaults().removeObjectForKey("AppleLanguages"); }
  static fnd::UserDefaults& Defaults() { return fnd::UserDefaults::standardUserDefaults(); }
};

TEST_F(AdvertTest, KestrelChoosesTheAdvertByLanguage) {
  const std::string multiple = "fm ::group ::feature :>id :=General ::setting :>id :=MultipleLanguageSupportForAdvertiseHTML";
  const std::string enc = "fm ::group ::feature :>id :=General ::setting :>id :=AdvertiseHTML.ENC";
  const std::string frc = "fm ::group ::feature :>id :=General ::setting :>id :=AdvertiseHTML.FRC";
  const std::string enc_Missing = "TarvelCMAppleDelegate::Get_Current_Advert_HTML: error - Get_Feature for AdvertiseHTML.ENC returned nil";
  const std::string frc_Missing = "TarvelCMAppleDelegate::Get_Current_Advert_HTML: error - Get_Feature for AdvertiseHTML.FRC returned nil";
  const std::string none = "TarvelCMAppleDelegate::Get_Current_Advert_HTML: error - function_Result is nil";
  struct Case {
    const char* name;
    std::optional<std::string> multiple_Value;
    // Every row has to give a language, because the loop dereferences it without a check.
    std::optional<std::string> language;
    bool has_Enc, has_Frc;
    std::optional<std::string> advert;
    std::vector<std::string> log;
  };
  // The French advert needs the support setting at "true" and a first language equal to "fr" in
  // either case; "fr_CA" does not match. A missing advert is not replaced by the other language's:
  // with French chosen and only the English text present the answer is nullopt, with one line for
  // the missing setting and one for the empty result.
  const std::vector<Case> cases = {
      {"French first", std::string("true"), std::string("fr"), true, true, std::string("<p>bonjour</p>"), {}},
      {"French in capitals", std::string("true"), std::string("FR"), true, true, std::string("<p>bonjour</p>"), {}},
      {"German first", std::string("true"), std::string("de"), true, true, std::string("<p>hello</p>"), {}},
      {"Canadian French is another language", std::string("true"), std::string("fr_CA"), true, true,
       std::string("<p>hello</p>"), {}},
      {"support off", std::string("false"), std::string("fr"), true, true, std::string("<p>hello</p>"), {}},
      {"support absent", std::nullopt, std::string("fr"), true, true, std::string("<p>hello</p>"), {}},
      {"French advert missing", std::string("true"), std::string("fr"), true, false, std::nullopt, {frc_Missing, none}},
      {"English advert missing", std::nullopt, std::string("de"), false, true, std::nullopt, {enc_Missing, none}},
  };
  controller->kestrel = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->features.clear();
    if (c.multiple_Value) controller->features[multiple] = *c.multiple_Value;
    if (c.has_Enc) controller->features[enc] = "<p>hello</p>";
    if (c.has_Frc) controller->features[frc] = "<p>bonjour</p>";
    // English stands second in every list, so the rows show that the first entry decides: "fr"
    // before "en" still gives the French advert.
    Defaults().setObject("AppleLanguages", fnd::Value(fnd::Value::Array{fnd::Value(*c.language), fnd::Value(std::string("en"))}));
    Reset();
    EXPECT_EQ(controller->Get_Current_Advert_HTML(), c.advert);
    EXPECT_EQ(parts.log, c.log);
  }
}

TEST_F(AdvertTest, OtherEditionsShowTheAdvertisingPage) {
  controller->html = {{"Advertising", "file:///ads/DynamicAdvertising.html"}, {"Theatre", "file:///t/StaticTheatre.html"}};
  // Kestrel's setting is present but must not be used: kestrel is false here, and the answer has
  // to be the page.
  controller->features["fm ::group ::feature :>id :=General ::setting :>id :=AdvertiseHTML.ENC"] = "<p>unused</p>";
  EXPECT_EQ(controller->Get_Current_Advert_HTML(), std::optional<std::string>("file:///ads/DynamicAdvertising.html"));
  EXPECT_EQ(controller->Get_Current_Theater_HTML(), std::optional<std::string>("file:///t/StaticTheatre.html"));
  EXPECT_EQ(controller->html_Asked, (std::vector<std::string>{"Advertising", "Theatre"}));
  controller->html.clear();
  // A missing page gives nullopt without an error line, unlike a missing advert in the Kestrel
  // edition.
  EXPECT_EQ(controller->Get_Current_Advert_HTML(), std::nullopt);
  EXPECT_TRUE(parts.log.empty());
}

TEST_F(DeviceHooks, ConnectInfoQueryAndWindowForwards) {
  Reset();
  // An empty interface name reaches the query as no name at all, which the parts note as "(nil)";
  // "ppp0" passes through as given.
  controller->Launch_New_Connect_Info_Tasks(kDevice_A, "");
  controller->Launch_New_Connect_Info_Tasks(kDevice_A, "ppp0");
  controller->Abort_New_Connect_Info_Tasks(kDevice_B);
  controller->Update_Modem_Locked_GUI_Items(true);
  controller->Inform_GUI_Skin_Enterring_Disconnect_State();
  // Compares everything recorded since the Reset, so a forward that made a second call would fail
  // here.
  EXPECT_EQ(parts.calls, (std::vector<std::string>{"Launch_DHCP_Server_Query_(nil)", "Launch_DHCP_Server_Query_ppp0",
                                                   "Abort_DHCP_Server_Query", "Backpanel_Show_Modem_Locked_YES",
                                                   "Backpanel_Inform_Enterring_Disconnect_State"}));
  EXPECT_TRUE(controller->Is_Server_Still_Launched());
  EXPECT_TRUE(controller->Launch_GPS_Server());
}

}  // namespace
