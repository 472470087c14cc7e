/*
 * Lets a test drive one real DeviceController and read back what it asked of its surroundings. The
 * controller reaches its manager through setDelegate, but the application controller, the alert
 * presenter and the user defaults through process-wide registrations, so two of these fixtures
 * must not be live at once in one process. A test sets answer fields first, then acts on the
 * device or moves the clock, and finally compares the recorded strings, counters and values.
 * Recording and answering are kept apart: a recorded request does not change what the matching
 * query answers, except for the current device.
 */
#pragma once
// Fakes for the device controller base tests: a manager, an application controller and an alert
// presenter that record what they are told, a connection object with scripted status, a test
// controller whose device answers are fields, and a fixture that puts all of them together on a
// run loop with a manual clock (virtual time) and private user defaults.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "devices/DeviceManagerDelegate.h"
#include "devices/DeviceNetworkConnection.h"
#include "platform/NetworkConnection.h"
#include "devices/tests/support/DeviceManagerDelegate_Defaults.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"

namespace devices_test {

using devices::DeviceController;

// Everything the manager is told, in order, as "name" or "name:argument".
class Recording_Manager : public devices::DeviceManagerDelegate_Defaults {
 public:
  // Matched as whole strings, arguments included: after setAutoConnect(true) the entry is
  // "setAutoConnect:YES", so saw("setAutoConnect") stays false.
  std::vector<std::string> calls;
  // Text from showInfoString goes only here, so saw and count do not find it.
  std::vector<std::string> infoLines;
  // The full parameters of the arrivals and departures. The calls list gets just the bare name, so
  // the second "deviceAppeared" there belongs to appeared[1].
  std::vector<fnd::Value> appeared, disappeared;
  // Answers.
  DeviceController* current = nullptr;
  // Answers to the yes/no queries. The recording setters leave them alone: after
  // setDeviceResetting(true), isDeviceResetting still answers what the field holds, so a test that
  // needs the two to agree must change the field itself.
  bool quickConnect = false, terminating = false, waitingForReset = false, resetting = false;
  bool waitingForWiMAX = false, waitingFor3g = false, blocking = false, toggle = false, airplane = false;
  bool dsa = false, successDialogQueued = false;
  int reconnects = 0;
  int minSignal = -105;

  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  DeviceController* currentDevice() override { return current; }
  // This setter also changes an answer, so currentDevice returns the new device from here on. The
  // pointer is borrowed, and clearing it gets its own entry, which lets a test tell it from
  // selecting a device.
  void setCurrentDevice(DeviceController* device) override {
    current = device;
    calls.push_back(device ? "setCurrentDevice" : "setCurrentDevice:nil");
  }
  void showDeviceStatus(DeviceController*) override { calls.push_back("showDeviceStatus"); }
  void showConnectionInfo(DeviceController*) override { calls.push_back("showConnectionInfo"); }
  void showInfoString(const std::string& line) override { infoLines.push_back(line); }
  void setDisconnectStatusMessage(const std::string& message) override {
    calls.push_back("setDisconnectStatusMessage:" + message);
  }
  // The entry is shorter than the method's name; tests have to look for "Recognize_Possibly".
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override { calls.push_back("Recognize_Possibly"); }
  void checkUI() override { calls.push_back("checkUI"); }
  void checkUIConnectDisconnectOnly() override { calls.push_back("checkUIConnectDisconnectOnly"); }
  void playEventSound(const std::string& key) override { calls.push_back("playEventSound:" + key); }
  void connect() override { calls.push_back("connect"); }
  void userConnect() override { calls.push_back("userConnect"); }
  void pppConnectionIsUp(DeviceController*) override { calls.push_back("pppConnectionIsUp"); }
  void setQuickCancelConnect(bool on) override { calls.push_back(on ? "setQuickCancelConnect:YES" : "setQuickCancelConnect:NO"); }
  bool isQuickConnectSet() override { return quickConnect; }
  int reconnectCount() override { return reconnects; }
  void checkAttemptReconnect(DeviceController*) override { calls.push_back("checkAttemptReconnect"); }
  void queueReconnectAttempt() override { calls.push_back("queueReconnectAttempt"); }
  // The delay is cut to whole seconds, so 2.9 is recorded as "checkAutoConnectTimer:2" and a
  // fractional difference cannot be seen in the entry.
  void checkAutoConnectTimer(double seconds) override { calls.push_back("checkAutoConnectTimer:" + std::to_string(int(seconds))); }
  void checkAutoConnect() override { calls.push_back("checkAutoConnect"); }
  void setAutoConnect(bool on) override { calls.push_back(on ? "setAutoConnect:YES" : "setAutoConnect:NO"); }
  void stopConnectionRetries() override { calls.push_back("stopConnectionRetries"); }
  void stopConnectionRetriesAndTurnOffAutoConnect() override { calls.push_back("stopConnectionRetriesAndTurnOffAutoConnect"); }
  bool appTryingToTerminate() override { return terminating; }
  void deviceAppeared(const fnd::Value& params) override {
    appeared.push_back(params);
    calls.push_back("deviceAppeared");
  }
  void deviceDisappeared(const fnd::Value& params) override {
    disappeared.push_back(params);
    calls.push_back("deviceDisappeared");
  }
  void Acknowledge_Device_Connecting(DeviceController*) override { calls.push_back("Acknowledge_Device_Connecting"); }
  void setStartBlockingOpenSdkAnimation() override { calls.push_back("setStartBlockingOpenSdkAnimation"); }
  void setBlockingOpenSdkAnimation(bool on) override {
    calls.push_back(on ? "setBlockingOpenSdkAnimation:YES" : "setBlockingOpenSdkAnimation:NO");
  }
  bool isBlockingOpenSdkAnimation() override { return blocking; }
  void resetSearchMessageToggle() override { calls.push_back("resetSearchMessageToggle"); }
  bool searchMessageToggle() override { return toggle; }
  int minSignalStrength() override { return minSignal; }
  bool isAirplaneModeOn() override { return airplane; }
  bool isWaitingForWiMAX() override { return waitingForWiMAX; }
  bool isWaitingFor3g() override { return waitingFor3g; }
  bool isWaitingForReset() override { return waitingForReset; }
  void queueDeviceReset(bool queued) override { calls.push_back(queued ? "queueDeviceReset:YES" : "queueDeviceReset:NO"); }
  bool isDeviceResetting() override { return resetting; }
  void setDeviceResetting(bool on) override { calls.push_back(on ? "setDeviceResetting:YES" : "setDeviceResetting:NO"); }
  // Shares its prefix with setDeviceResetting but carries a second suffix, for example
  // "setDeviceResetting:YES:dual", so a search for one form does not match the other. The valid
  // argument is not part of the entry.
  void setDeviceResetting_deviceIsDualValid(bool on, bool valid, bool dual) override {
    calls.push_back(std::string("setDeviceResetting:") + (on ? "YES" : "NO") + (dual ? ":dual" : ":single"));
  }
  void clearLastERI() override { calls.push_back("clearLastERI"); }
  bool deviceSupportsDSA(std::uint16_t, std::uint16_t) override { return dsa; }
  void startOMA() override { calls.push_back("startOMA"); }
  void queueActivationSuccessDialog(bool success) override {
    calls.push_back(success ? "queueActivationSuccessDialog:YES" : "queueActivationSuccessDialog:NO");
  }
  bool isActivationSuccessDialogQueued() override { return successDialogQueued; }
  void doActivationSuccessDialog() override { calls.push_back("doActivationSuccessDialog"); }
  void clearDisplayOMAMessage() override { calls.push_back("clearDisplayOMAMessage"); }
  void clearDeviceResettingBeforeOMA() override { calls.push_back("clearDeviceResettingBeforeOMA"); }
  void setDeviceResettingAfterOMA() override { calls.push_back("setDeviceResettingAfterOMA"); }
};

// The application controller in its core and device roles.
class Recording_App_Controller : public app::Controller_Services_Defaults, public app::Controller_Device_Services_Defaults {
 public:
  // Kept apart from the role calls because logged searches this list and saw searches the other.
  // Only the message of Log_Error is stored; its second argument is dropped.
  std::vector<std::string> log;    // debug-log lines
  std::vector<std::string> calls;  // device-role calls
  bool ostrowave = false, harrowgate = false, kestrel = false, showTotalBytes = false;
  // One answer for whatever feature path is asked, since Get_Feature does not look at the path. It
  // stays absent until a test sets it.
  std::optional<std::string> dsaFeature;

  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  void Log_Error(const std::string& message, const std::string&) override { log.push_back(message); }
  // Wraps the key instead of translating it, so "Foo" comes back as "<Foo>" and a test can check
  // which key was looked up without any language table.
  std::string Get_Multilanguage_String(const std::string& key) override { return "<" + key + ">"; }
  std::optional<std::string> Get_Feature(const std::string& path) override { return dsaFeature; }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }

  // The device is not in the entry; it is pushed to event_Devices in the same call, so the two
  // lists can be matched by the order of the logEvent entries.
  void logEvent(const std::string& type, const std::string& description, devices::DeviceController* device) override {
    calls.push_back("logEvent:" + type + ":" + description);
    event_Devices.push_back(device);
  }
  // Borrowed pointers, good for comparing identity; they do not keep a device alive.
  std::vector<devices::DeviceController*> event_Devices;
  void disconnectionEvent(int code) override { calls.push_back("disconnectionEvent:" + std::to_string(code)); }
  void Inform_GUI_Skin_Enterring_Disconnect_State() override { calls.push_back("Inform_GUI_Skin_Enterring_Disconnect_State"); }
  void Recognize_New_Device_States_And_Reorg_Views() override { calls.push_back("Recognize_New"); }
  void switchToCDMA() override { calls.push_back("switchToCDMA"); }
  void doOMA() override { calls.push_back("doOMA"); }
  void doIOTA(devices::DeviceController*) override { calls.push_back("doIOTA"); }
  void doManualActivateDevice(devices::DeviceController*) override { calls.push_back("doManualActivateDevice"); }
  void doDeviceSelfActivation(devices::DeviceController*) override { calls.push_back("doDeviceSelfActivation"); }
  bool Is_Skin_Choice_Product_Ostrowave() override { return ostrowave; }
  bool Is_Skin_Choice_Product_Harrowgate() override { return harrowgate; }
  bool Is_Skin_Choice_Showing_Disconnected_Total_Bytes() override { return showTotalBytes; }
  // Marked differently from the plain lookup, "<Foo+vendor>" against "<Foo>", so a test notices
  // when the wrong one of the two was used.
  std::string Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) override { return "<" + key + "+vendor>"; }
};

// Alerts answered from a script (0 / 1 for two-button alerts, a choice for three-button ones).
class Scripted_Alerts : public devices::DeviceAlerts {
 public:
  // What an alert was shown with. For three-button alerts allowIgnore and allowCancel are the
  // fixed values false and true, not arguments, and the alternate button and the help anchor are
  // not kept.
  struct Shown {
    std::string message, info;
    bool allowIgnore = false, allowCancel = false;
    std::string defaultButton, otherButton;
  };
  std::vector<Shown> shown;
  // Taken from the front, one for each two-button alert. When it runs out the answer is 0, so an
  // unexpected extra alert does not fail by itself; check the size of shown for that.
  std::deque<int> answers;
  // A queue of its own, so two-button alerts in between do not shift it. When it is empty the
  // answer is Choice::Alternate.
  std::deque<Choice> choices;
  // Called while an alert is up (to look at the controller meanwhile).
  std::function<void()> whileShown;

  int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                   const std::string& defaultButton, const std::string& otherButton) override {
    shown.push_back({message, info, allowIgnore, allowCancel, defaultButton, otherButton});
    // Runs after the alert is recorded and before its answer is taken, so the callback finds the
    // alert in shown.back() and may still queue the answer. An alert raised from inside the
    // callback takes its answer first: with 1 and 0 queued, the inner one gets 1 and the outer one
    // 0.
    if (whileShown) whileShown();
    int answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  Choice displayThreeButtonAlert(const std::string& message, const std::string& info, const std::string& defaultButton,
                                 const std::string& alternateButton, const std::string& otherButton,
                                 const std::string& helpAnchor) override {
    shown.push_back({message, info, false, true, defaultButton, otherButton});
    if (whileShown) whileShown();
    Choice choice = choices.empty() ? Choice::Alternate : choices.front();
    if (!choices.empty()) choices.pop_front();
    return choice;
  }
};

// A connection object with scripted answers.
class Fake_Connection : public devices::DeviceNetworkConnection {
 public:
  // Returned by each stop call until changed; stops counts the call whatever is returned.
  int stopError = 0;
  int stops = 0;
  // Set on the first unschedule and not cleared again, so it tells that it happened but not how
  // often.
  bool unscheduled = false;
  fnd::Value extended;
  fnd::Value stats;

  int stop() override {
    ++stops;
    return stopError;
  }
  // The system connection's own wording of its errors.
  std::string errorText(int error) override { return platform::NetworkConnection::errorString(error); }
  fnd::Value extendedStatus() override { return extended; }
  fnd::Value statistics() override { return stats; }
  void unscheduleFromRunLoop() override { unscheduled = true; }

  // Builds the nested form in which the counters are reported: setCounts(1000, 200) gives a "PPP"
  // dictionary with BytesIn 1000, BytesOut 200 and both packet counts 0. The totals are absolute,
  // so a test that simulates traffic passes growing numbers.
  void setCounts(std::int64_t in, std::int64_t out, std::int64_t packetsIn = 0, std::int64_t packetsOut = 0) {
    // Replaces the whole value, so other keys a test put into stats before are lost.
    stats = fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"BytesIn", in},
                                                                        {"BytesOut", out},
                                                                        {"PacketsIn", packetsIn},
                                                                        {"PacketsOut", packetsOut}})}});
  }
};

// A controller whose device answers are fields; counts the SDK and provisioning calls it gets.
class Test_Device : public DeviceController {
 public:
  using DeviceController::DeviceController;
  using DeviceController::mAbortWakeTimer;
  using DeviceController::mActivationTimeoutTimer;
  using DeviceController::mAutoActivateChecked;
  using DeviceController::mConnectionLimitTimer;
  using DeviceController::mConnectionLimitWarningTimer;
  using DeviceController::mExitCriteriaTimer;
  using DeviceController::mFinishDisconnectTimer;
  using DeviceController::mLastDataTime;
  using DeviceController::mResetTimer;
  using DeviceController::mStatusTimer;
  using DeviceController::mUserDisconnect;
  using DeviceController::mWakeParams;

  // The starting answers describe an enabled, unlocked modem with a working SIM that is not yet
  // activated. A changed field shows at the next query; nothing is posted or called when it
  // changes.
  int mipError = 0;
  bool activated = false, enabled = true, roaming = false, oma = false, omaStarted = false, wimaxEnabled = false;
  bool simOK = true, locked = false, dual = false, sleeping = false;
  int iota = 0;
  int eri = 0;
  int mipMode = -1;
  // Optional so that a test can answer with no value at all, which is a different case from the
  // text "Unknown".
  std::optional<std::string> nai = "Unknown";
  std::string msid = "Unknown", mdn = "Unknown";
  std::string catagory = devices::kCatagoryCDMA;
  std::optional<std::string> keyName;
  // True lets the base class work out the key name itself. False returns keyName instead, and
  // leaving that empty makes the device one without a key name.
  bool keyNameFromProduct = true;
  std::string firmware = "Unknown";
  int resetResult = 0;
  std::optional<std::string> prl = "Unknown";
  // Calls received.
  std::vector<std::string> calls;
  // These calls are only counted and get no entry in calls, so saw("connect") is false even after
  // connect has run.
  int connects = 0, stopSDKs = 0, resets = 0, fixes = 0, cached = 0, firmwareAsks = 0, diagOn = 0, diagOff = 0;

  int lastMIPError() override { return mipError; }
  bool isActivated() override { return activated; }
  bool isEnabled() override { return enabled; }
  bool isRoaming() override { return roaming; }
  int getERI() override { return eri; }
  bool supportsOMA() override { return oma; }
  bool performingOMA_AlreadyStarted() override { return omaStarted; }
  bool isWiMAXEnabled() override { return wimaxEnabled; }
  int supportsIOTA() override { return iota; }
  std::optional<std::string> getNai() override { return nai; }
  std::string MSID() override { return msid; }
  // The argument is ignored: mdn comes back exactly as the test stored it, with no dashes added.
  std::string MDNwithDashes(bool) override { return mdn; }
  std::string ESN() override { return "0x1234ABCD"; }
  std::string getHardwareCatagory() override { return catagory; }
  std::optional<std::string> getXMLKeyName() override {
    return keyNameFromProduct ? DeviceController::getXMLKeyName() : keyName;
  }
  bool isSIMok() override { return simOK; }
  bool isModemLocked() override { return locked; }
  bool supportsDualMode() override { return dual; }
  bool isSleeping() override { return sleeping; }
  int MIPPrefMode() override { return mipMode; }
  std::optional<std::string> PRLVersion() override { return prl; }
  // Counts the question as well as answering it, so a test can see whether the version was asked
  // for again.
  std::string privateFirmwareVersion() override {
    ++firmwareAsks;
    return firmware;
  }
  // Answers 0 without touching the connection state. A test that needs the link up has to move the
  // state itself, as connectWith does.
  int connect() override {
    ++connects;
    return 0;
  }
  int stopSDK() override {
    ++stopSDKs;
    return 0;
  }
  // Counted before the scripted result is returned, so attempts that report an error are included.
  int privateResetDevice() override {
    ++resets;
    return resetResult;
  }
  int startOMAType(int type) override {
    calls.push_back("startOMAType:" + std::to_string(type));
    return 0;
  }
  void cancelOMA() override { calls.push_back("cancelOMA"); }
  void sendFUMOResponse(int r) override { calls.push_back("sendFUMOResponse:" + std::to_string(r)); }
  void privatePeriodicTask() override { calls.push_back("privatePeriodicTask"); }
  void privateStartFixGPS() override { ++fixes; }
  void getCachedGPSData() override { ++cached; }
  void enableDevice() override { calls.push_back("enableDevice"); }
  void privateEnableDiagnostics() override { ++diagOn; }
  void privateDisableDiagnostics() override { ++diagOff; }
  void stopWaitFor3gTimer() override { calls.push_back("stopWaitFor3gTimer"); }
  void privateSetConnectionMode(int mode) override { calls.push_back("privateSetConnectionMode:" + std::to_string(mode)); }
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// A fresh world per test: manual clock and run loop, private user defaults, the fakes registered.
class Device_Controller_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared by the tests of one process and combined with the process id: process 4711 uses
    // devices-test-4711-0, then devices-test-4711-1. Parallel runs and repeated calls of SetUp
    // therefore do not meet in one directory.
    static std::atomic<int> serial{0};
    dir = std::filesystem::path(::getenv("HOME") ? ::getenv("HOME") : "/tmp") /
          ("devices-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir);
    // The directory and the domain are set before the reset and before the device exists, so the
    // test works on preferences of its own and not on those of the user running it.
    fnd::UserDefaults::setPreferencesDirectory(dir.string());
    fnd::UserDefaults::setStandardDomain("org.airdeck.devices-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    // Registers the address of a fixture member, which is why TearDown has to take it out again
    // before the fixture goes away.
    app::Set_Tarvel_CM_App_Delegate(&controller);
    devices::DeviceAlerts::setShared(alerts);
    // Built after the registrations, so construction already sees the fakes. Delegate, product
    // name and unique ID follow before the observer is added, which keeps any state change they
    // cause out of the count.
    device = std::make_shared<Test_Device>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Test Modem"));
    device->setUniqueID(std::string("Test_3G"));
    // Written straight into the field, not through setCurrentDevice, so the setup leaves no such
    // entry in calls.
    manager.current = device.get();
    // Filtered by the device's address, so posts from other controllers are not counted. The block
    // captures the fixture and must be removed before the fixture ends.
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        devices::DeviceControllerConnectionStateDidChangeNotification, device.get(),
        [this](const fnd::Notification&) { ++notifications; });
  }
  void TearDown() override {
    fnd::NotificationCenter::defaultCenter().removeObserver(observer);
    // Drops the fixture's reference while the loop, the manager and the registrations still stand,
    // so a destructor that runs here can still use them. A test that holds its own reference keeps
    // the device alive past this point.
    device.reset();
    devices::DeviceAlerts::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::UserDefaults::resetStandardUserDefaults();
    // With an error code remove_all reports a failure instead of throwing, so a leftover directory
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // A fresh device, manager, application controller and alerts for the next case of a table (the
  // clock runs on).
  void fresh() {
    // The old device has to go first, since it still points at the manager that is overwritten
    // next. The fakes are assigned in place and keep their addresses; alerts becomes a new object,
    // so SetUp must register it again.
    TearDown();
    manager = Recording_Manager();
    controller = Recording_App_Controller();
    alerts = std::make_shared<Scripted_Alerts>();
    notifications = 0;
    SetUp();
  }

  fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }
  // Runs the loop through `seconds` of virtual time (pending posts included).
  void advance(double seconds) { clock->advance(seconds); }
  // Brings the device to a connected call on `connection`.
  void connectWith(std::shared_ptr<Fake_Connection> connection) {
    // The connection object goes in first so that the state changes find it. The state passes
    // through connecting because a call normally does, so work tied to either step gets its turn.
    device->setConnectionObject(connection);
    device->setConnectionState(devices::kStateConnecting);
    device->setConnectionState(devices::kStateConnected);
  }

  std::filesystem::path dir;
  // A fixed start makes computed times the same on each run.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  // Must stay declared after clock, because members are initialized in declaration order and this
  // one reads it.
  fnd::RunLoop loop{clock};
  Recording_App_Controller controller;
  Recording_Manager manager;
  std::shared_ptr<Scripted_Alerts> alerts = std::make_shared<Scripted_Alerts>();
  std::shared_ptr<Test_Device> device;
  // The token from addObserver; TearDown needs it to remove exactly that registration.
  fnd::NotificationCenter::Token observer = 0;
  int notifications = 0;
};

}  // namespace devices_test
