// Dialing the modem's network service: the first connect that has the service made by the real
// privileged helper tool, the saved service dialled again, hang-up and a dropped line through the
// simulated dialer in virtual time, all three attempts failing, a refreshed service, the helper's
// answers, and the dial's status callback.

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "devices/AlertPresenter.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/DeviceController.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkConnection.h"
#include "platform/NetworkConnectionSession.h"
#include "platform/NetworkConnectionSimulated.h"
#include "platform/NetworkServiceStore.h"
#include "platform/tests/PrivateFolder.h"
#include "privhelper/CommandSet.h"
#include "privhelper/tests/HelperProcess.h"
#include "support/Device_Controller_Fakes.h"
#include "support/ProfileManagerServices_Defaults.h"

namespace devices_test {
namespace {

using namespace devices;

// The manager as the dial sees it: current device, rights for the helper, the connection coming up.
class Dial_Manager : public Recording_Manager {
 public:
  // Owned by this fake, which hands out only its address, so the manager has to outlive any dial
  // that still holds the rights.
  HelperAuthorization authorization;
  // When true, acquireRights returns null, which is how the dial learns that the user gave no
  // rights.
  bool refuseRights = false;
  // Counts the rights given back. A dial that ran the helper leaves 1, a dial of the saved service
  // adds nothing, and refused rights leave 0 because there was nothing to return.
  int relinquished = 0;
  AuthorizationRef acquireRights() override { return refuseRights ? nullptr : &authorization; }
  void relinquishRights() override { ++relinquished; }
  // The manager's pppConnectionIsUp sets the connected state.
  void pppConnectionIsUp(DeviceController* device) override {
    // Recorded before the state changes, so a test can check separately that the manager was told
    // and that the device ended up connected.
    calls.push_back("pppConnectionIsUp");
    device->setConnectionState(kStateConnected);
  }
};

// Opens up the parts of the controller a dial depends on. mParams becomes public so that
// StatusCallbacks can preset its disconnected flag and check its magic value, and the overrides
// put fixed answers where the dial asks for a template name or a MIP error.
class Dial_Device : public DeviceController {
 public:
  using DeviceController::DeviceController;
  using DeviceController::mParams;
  // Has to match the resource written by makeBundle, since the dial looks the template up in the
  // main bundle under this name.
  std::string getXMLServiceFileName() override { return "dialtest.xml"; }
  // Sets the field directly, so no driver lookup is needed before a dial. The value ends up as
  // DeviceName in the completed template, and a later change of it makes the saved service out of
  // date.
  void setModemTty(const std::string& tty) { mXMLDeviceName = tty; }
  // The failing dial reports this code in its log beside the start error: with 67 the log reads
  // "Connection 3 (MIP) Error 67", while connect() still returns the start error.
  int lastMIPError() override { return mipError; }
  int mipError = 0;
  void resetScanCount() override { ++scanResets; }
  int scanResets = 0;
};

// Answers each alert at once with 0 and keeps its message, so a dial that raises one does not wait
// for a person.
class Quiet_Presenter : public AlertPresenter {
 public:
  int displayAlert(const std::string& message, const std::string&, bool, bool) override {
    alerts.push_back(message);
    return 0;
  }
  // Gives the key back as its own translation, so texts do not depend on a language or a strings
  // file.
  std::string localizedString(const std::string& key) override { return key; }
  std::vector<std::string> alerts;
};

// A helper-tool kit whose replies come from the test.
class Scripted_Kit : public HelperToolKit {
 public:
  std::deque<fnd::Value> replies;  // null: the user cancels
  // Holds every request, also those answered with a cancel, because it is filled before the reply
  // is chosen.
  std::vector<fnd::Value> requests;
  std::int32_t setDefaultRules(AuthorizationRef, const privhelper::BASCommandSpec*, const std::string&,
                               const std::string&) override {
    return 0;
  }
  std::int32_t executeRequestInHelperTool(AuthorizationRef, const privhelper::BASCommandSpec*, const std::string&,
                                          const fnd::Value& request, fnd::Value& reply) override {
    requests.push_back(request);
    // An empty queue gives a null value, so a request too many ends like a cancel: -128 comes back
    // and the caller's reply stays untouched.
    fnd::Value next = replies.empty() ? fnd::Value() : replies.front();
    if (!replies.empty()) replies.pop_front();
    if (next.isNull()) return -128;
    reply = next;
    return 0;
  }
  std::uint32_t diagnoseFailure(AuthorizationRef, const std::string&) override { return 0; }
  std::int32_t fixFailure(AuthorizationRef, const std::string&, const std::string&, const std::string&,
                          std::uint32_t) override {
    // Refuses the repair, so a failed request stays failed. WhatIsKeptOfTheToolsAnswer relies on
    // this when it expects exactly one request for each case.
    return -1;
  }
};

// Each test gets its own preferences, bundle and simulated dialer and drives one device by hand.
// Tests that need a service made call startHelper() for the real tool or install a Scripted_Kit.
class Dialing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder and the domain are set before the standard defaults are reset, so the defaults
    // built afterwards belong to the private folder.
    fnd::UserDefaults::setPreferencesDirectory(folder.path() + "/Preferences");
    // The same identifier goes into Info.plist and is used by WhatIsKeptOfTheToolsAnswer to erase
    // the saved service ID. If they differed, that erasure would miss the stored value.
    fnd::UserDefaults::setStandardDomain(privhelper::kBundleIdentifier);
    fnd::UserDefaults::resetStandardUserDefaults();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    DeviceAlerts::setShared(alerts);
    AlertPresenter::setShared(presenter);
    makeBundle();
    platform::NetworkConnection::setDefaultBackend(platform::NetworkConnection::Backend::Simulated);
    // Two virtual seconds from start to link up leave room to look at the device while it is still
    // connecting.
    platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf({{"Connect Delay", 2.0}}));
    device = std::make_shared<Dial_Device>(&loop);
    device->setDelegate(&manager);
    device->setProductName(std::string("Dial Modem"));
    device->setDeviceModel(std::string("Model X"));
    device->setModemTty("ttyUSB2");
    // connect() returns 0 without doing anything for a device that is not the manager's current
    // one, so this is needed before any dial.
    manager.current = device.get();
  }
  void TearDown() override {
    // The device goes first, while the delegate, presenter and alerts it was using are still in
    // place.
    device.reset();
    platform::NetworkConnectionSession::resetAll();
    platform::NetworkConnectionSimulated::setScenario(fnd::Value());
    // The kit and the shared objects below are static. They are cleared because they would
    // otherwise carry this fixture's objects into the next test.
    BASAuthorizationClientInterface::setKit(nullptr);
    AlertPresenter::setShared(nullptr);
    DeviceAlerts::setShared(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
    fnd::Bundle::setMainBundlePath("");
    fnd::UserDefaults::resetStandardUserDefaults();
  }
  // Writes the smallest application bundle a dial needs: an Info.plist and the service template.
  // The names in the template differ from the device's own, so finding "ttyUSB2" or "Dial Modem
  // Model X" in a result proves that the dial filled them in.
  void makeBundle() {
    const std::string bundle = folder.path() + "/Dial.app";
    std::filesystem::create_directories(bundle + "/Contents/Resources");
    fnd::plist::writeFile(bundle + "/Contents/Info.plist",
                          fnd::Value::dictionaryOf({{"CFBundleIdentifier", privhelper::kBundleIdentifier},
                                                    {"CFBundleExecutable", "airdeck"}}));
    // A PPP service over the modem's serial device.
    fnd::plist::writeFile(
        bundle + "/Contents/Resources/dialtest.xml",
        fnd::Value::dictionaryOf({{"UserDefinedName", "template"},
                                  {"Hardware", "Modem"},
                                  {"Type", "PPP"},
                                  {"DeviceName", "template-tty"},
                                  {"Interface", fnd::Value::dictionaryOf({{"DeviceName", "template-tty"},
                                                                          {"Hardware", "Modem"},
                                                                          {"Type", "PPP"},
                                                                          {"SubType", "PPPSerial"}})},
                                  {"IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})},
                                  {"DNS", fnd::Value::dictionaryOf({})},
                                  {"PPP", fnd::Value::dictionaryOf({{"DialOnDemand", 0}})}}));
    // Set last, when the bundle's files are already on disk.
    fnd::Bundle::setMainBundlePath(bundle);
  }
  // The real tool on a private socket.
  std::unique_ptr<privtest::HelperProcess> startHelper() {
    // The tool is told to accept the uid of the test itself, which therefore needs no
    // administrator group. The caller keeps the returned pointer for the length of the test, as
    // the process belongs to it.
    auto helper = std::make_unique<privtest::HelperProcess>(
        folder.socketPath(), std::vector<std::string>{"--allow-uid", std::to_string(::getuid()), "--admin-group", ""});
    // The kit must use the same socket path the tool was started with, or its requests would reach
    // nobody.
    BASAuthorizationClientInterface::setKit(HelperToolKit::linuxKit(folder.socketPath()));
    return helper;
  }
  // Reads what the running service has published, for example State:/Network/Service/<id>/IPv4.
  // The result is null while the service is down, which is how the tests see that a hang-up really
  // took effect.
  fnd::Value serviceState(const std::string& id, const char* entity) {
    return states->copyValue(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", id, entity));
  }
  // Compares whole lines, not parts of them, so an expected text has to be complete.
  bool saw(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  // A debug line of the device ("(<product>) <text>\n" with the text's own line end).
  bool infoSaw(const std::string& text) {
    return saw(manager.infoLines, "(Dial Modem) " + text + "\n\n") || saw(manager.infoLines, "(Dial Modem) " + text + "\n");
  }
  // The manager sets "Connecting" and asks the current device to connect.
  int connect() {
    // The state has to come before the dial: a report of a finished connection is taken up only
    // while connecting, and from idle it changes nothing, as StatusCallbacks shows.
    device->setConnectionState(kStateConnecting);
    return device->connect();
  }
  // Virtual time passes; calls that callbacks posted on the way run as they would on a running loop
  // (the manual clock runs posts only in the passes it makes for timers and at its end).
  void advance(double seconds) {
    // The zero-length steps after the real one move no time. Each gives calls posted during the
    // previous pass a chance to run, so a short chain of posts is finished when this returns.
    clock->advance(seconds);
    for (int i = 0; i < 4; ++i) clock->advance(0);
  }
  // After a hang-up the manager's periodic repair brings the device back to idle.
  void hangUp() {
    // Expects a connected device and spends 37 virtual seconds. The disconnect is over within the
    // first 31, and checkConnectionState() after 6 more makes the device ready to be dialled
    // again.
    device->disconnect();
    advance(31);
    advance(6);
    device->checkConnectionState();
  }

  // Members are built in this order and destroyed in reverse. The loop is made from the clock and
  // the device from the loop, so both must stand before their users, and the folder, being first,
  // is removed last.
  platformtest::PrivateFolder folder;
  // A fixed start date makes every run see the same times.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::fromReference(800000000.0));
  fnd::RunLoop loop{clock};
  Recording_App_Controller controller;
  Dial_Manager manager;
  std::shared_ptr<Scripted_Alerts> alerts = std::make_shared<Scripted_Alerts>();
  std::shared_ptr<Quiet_Presenter> presenter = std::make_shared<Quiet_Presenter>();
  std::shared_ptr<Dial_Device> device;
  // The test's own session with the dynamic store, used only to read what the simulated connection
  // publishes there.
  std::shared_ptr<platform::DynamicStore> states = platform::DynamicStore::create("dial-test");
};

TEST_F(Dialing, FirstConnectHasTheToolMakeTheServiceThenDialsItAndHangsUp) {
  auto helper = startHelper();
  ASSERT_TRUE(helper->ready());
  // Zero means that the dial was started, not that the line is up: the device is still connecting
  // one second later.
  EXPECT_EQ(connect(), 0);

  // Attempt 2 had nothing to dial; the tool made the service; attempt 3 dialled it.
  std::optional<std::string> id = device->savedServiceID();
  // An assertion and not an expectation, because the ID is dereferenced in nearly every check that
  // follows.
  ASSERT_TRUE(id);
  EXPECT_TRUE(infoSaw("Attempting Connection 2 to Service ID: (null)"));
  EXPECT_TRUE(infoSaw("Attempting Connection 3 to Service ID: " + *id));
  EXPECT_TRUE(controller.logged("Service Created: " + *id));
  // The rights were taken for a single run of the tool and given back once it had answered.
  EXPECT_EQ(manager.relinquished, 1);
  // The tool stored the completed template.
  platform::NetworkServiceStore store;
  fnd::Value entities;
  ASSERT_EQ(store.copyEntitiesDict(*id, entities), 0);
  EXPECT_EQ(entities["Interface"]["DeviceName"].toString(), "ttyUSB2");
  EXPECT_EQ(entities["UserDefinedName"].toString(), "Dial Modem Model X");
  // 1800 is the timer written while the inactivity time-out is not enabled. The other values are
  // in TemplateIsCompletedFromTheProfileAndTheSettings.
  EXPECT_EQ(entities["PPP"]["DisconnectOnIdleTimer"].toInteger(), 1800);

  // With a connect delay of 2 seconds the line is not up after 1.0 and is up after 1.0 + 1.5 =
  // 2.5.
  advance(1.0);
  EXPECT_EQ(device->getConnectionState(), kStateConnecting);
  advance(1.5);
  EXPECT_TRUE(manager.saw("pppConnectionIsUp"));
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  EXPECT_TRUE(infoSaw("Major Status: kSCNetworkConnectionConnected (2)"));
  EXPECT_TRUE(infoSaw("Minor Status: kSCNetworkConnectionPPPConnected (8)"));
  // The getters return values kept by the last read, so the addresses have to be read once the
  // service is up.
  device->readNetworkAddresses();
  EXPECT_EQ(device->getIPAddress(), "10.64.64.64");
  EXPECT_EQ(device->getGatewayAddress(), "10.64.64.65");

  // Hang up.
  device->disconnect();
  // disconnect() only begins the hang-up. The final state, the removal of the IPv4 entity and the
  // release of the connection object come with the time passed below.
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  advance(31);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  EXPECT_TRUE(serviceState(*id, "IPv4").isNull());
  EXPECT_FALSE(device->connectionObject());
  EXPECT_EQ(device->getIPAddress(), "");
}

TEST_F(Dialing, SavedServiceIsDialledAgainAndADroppedLineEndsTheConnection) {
  auto helper = startHelper();
  ASSERT_TRUE(helper->ready());
  ASSERT_EQ(connect(), 0);
  advance(3);
  // Returns the device to idle, so that the second connect starts from the same state as the first
  // and differs only in having a saved service.
  hangUp();
  const std::string id = device->savedServiceID().value_or("");
  ASSERT_FALSE(id.empty());

  // The second connect dials the saved service at once; the line drops after a minute.
  platform::NetworkConnectionSimulated::setScenario(
      fnd::Value::dictionaryOf({{"Connect Delay", 2.0}, {"Drop After", 60.0}}));
  // The first dial logged "Attempting Connection 3" with this same ID, so without clearing the
  // lines the check that there is no third attempt would fail.
  manager.infoLines.clear();
  manager.calls.clear();
  ASSERT_EQ(connect(), 0);
  EXPECT_TRUE(infoSaw("Attempting Connection 2 to Service ID: " + id));
  EXPECT_FALSE(infoSaw("Attempting Connection 3 to Service ID: " + id));
  // Still the one from the first connect: dialling a saved service needs neither the tool nor the
  // rights.
  EXPECT_EQ(manager.relinquished, 1);
  advance(3);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
  EXPECT_FALSE(serviceState(id, "IPv4").isNull());
  // 3 + 60 = 63 seconds have now passed since the start. That is beyond the drop whether its
  // minute runs from the start of the dial (60) or from the link coming up (62).
  advance(60);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnecting);
  EXPECT_TRUE(serviceState(id, "IPv4").isNull());
  advance(31);
  EXPECT_EQ(device->getConnectionState(), kStateDisconnected);
  // Unlike a hang-up by the user, a dropped line is expected to ask the manager for a reconnect
  // attempt.
  EXPECT_TRUE(manager.saw("queueReconnectAttempt"));
}

TEST_F(Dialing, AllThreeAttemptsFailing) {
  auto helper = startHelper();
  ASSERT_TRUE(helper->ready());
  // The tool works as usual and only the start of a connection fails, so the dial goes through all
  // its attempts.
  platform::NetworkConnectionSimulated::setScenario(fnd::Value::dictionaryOf({{"Start Error", 1001}}));
  device->mipError = 67;
  EXPECT_EQ(connect(), 1001);
  // The service itself was made, so its ID stays saved although it could not be dialled.
  EXPECT_TRUE(device->savedServiceID());
  EXPECT_TRUE(controller.logged("Connection 3 (MIP) Error 67"));
  EXPECT_TRUE(controller.logged("All 3 Connection Attempts Have Failed"));
  EXPECT_TRUE(infoSaw("SCNetworkConnectionStart Error: 1001, Failed!"));
  EXPECT_TRUE(infoSaw("\tError: 1001, Failed!"));
  // A dial that failed completely falls back to idle by itself, without a hang-up, and resets the
  // scan count once.
  EXPECT_EQ(device->getConnectionState(), kStateIdle);
  EXPECT_EQ(device->scanResets, 1);
}

TEST_F(Dialing, ANewDeviceFileRefreshesTheServiceUnderItsOldID) {
  auto helper = startHelper();
  ASSERT_TRUE(helper->ready());
  ASSERT_EQ(connect(), 0);
  advance(3);
  hangUp();
  const std::string id = device->savedServiceID().value_or("");

  // The saved service still names ttyUSB2, so it no longer fits the device. The dial has to skip
  // attempt 2, let the tool rewrite the service, and then dial it as attempt 3.
  device->setModemTty("ttyUSB3");
  manager.infoLines.clear();
  ASSERT_EQ(connect(), 0);
  EXPECT_TRUE(controller.logged("File name in /dev changed, refreshing service"));
  EXPECT_TRUE(controller.logged("Old File Name: ttyUSB2, New File Name: ttyUSB3"));
  EXPECT_FALSE(infoSaw("Attempting Connection 2 to Service ID: " + id));
  EXPECT_TRUE(infoSaw("Attempting Connection 3 to Service ID: " + id));
  // The refreshed service keeps its old ID and only its device name changes, so the saved ID stays
  // valid.
  EXPECT_EQ(device->savedServiceID(), id);
  EXPECT_EQ(device->readDeviceNameFromNetworkService(id), "ttyUSB3");
  advance(3);
  EXPECT_EQ(device->getConnectionState(), kStateConnected);
}

TEST_F(Dialing, WhatIsKeptOfTheToolsAnswer) {
  auto kit = std::make_shared<Scripted_Kit>();
  BASAuthorizationClientInterface::setKit(kit);
  // Builds an answer of the tool whose outer error is 0 in each case, so that success or failure
  // depends on ResultCode and the text in ResultData alone.
  auto reply = [](fnd::Value code, const char* data) {
    fnd::Value r = fnd::Value::dictionaryOf({{"com.apple.dts.BetterAuthorizationSample.error", 0}});
    if (!code.isNull()) r.set("ResultCode", code);
    if (data) r.set("ResultData", data);
    return r;
  };
  // These two lengths lie on both sides of the limit: an ID of 111 characters is kept, one of 112
  // is dropped as if none had come.
  const std::string longID(112, 'L');
  const std::string longest(111, 'M');
  // The ID is the text between two XXZZXXVV markers, so "XXZZXXVVNEW-1XXZZXXVV" gives NEW-1. The
  // result is 6 where an ID was kept, as the scripted kit makes no service behind it to dial, and
  // 2 where none was kept.
  struct Case {
    const char* what;
    fnd::Value reply;
    std::optional<std::string> saved;
    int result;
    std::vector<std::string> logged;
  } cases[] = {
      {"both markers", reply(0, "CreateService: Service ID: XXZZXXVVNEW-1XXZZXXVV\n"), "NEW-1", 6, {"Service Created: NEW-1"}},
      {"the longest ID kept", reply(0, ("XXZZXXVV" + longest + "XXZZXXVV").c_str()), longest, 6, {}},
      {"one marker only", reply(0, "XXZZXXVVNEW-2"), std::nullopt, 2, {}},
      {"no marker", reply(0, "MoreSCNewService error"), std::nullopt, 2,
       {"Service Not Created. Start of Results", "MoreSCNewService error", "Service Not Created. End of Results"}},
      {"an ID too long to keep", reply(0, ("XXZZXXVV" + longID + "XXZZXXVV").c_str()), std::nullopt, 2, {}},
      {"a failed request", reply(1, "XXZZXXVVNEW-3XXZZXXVV"), std::nullopt, 2, {"Service Creation Tool Error: -1\n"}},
      {"the user cancels", fnd::Value(), std::nullopt, 2, {"Service Creation Tool Error: -1\n"}},
  };
  for (const Case& c : cases) {
    // The ID is saved under the product name. Without erasing it, the case after a kept ID would
    // find a saved service and not start from nothing.
    fnd::UserDefaults::setValueForKeyInDomain("Dial Modem", fnd::Value(), privhelper::kBundleIdentifier);
    controller.log.clear();
    kit->replies = {c.reply};
    kit->requests.clear();
    // The failed request carries a well-formed ID, NEW-3, and still nothing is saved: a nonzero
    // ResultCode outweighs the data. A cancel, which the kit returns as -128, is logged as -1 like
    // any other failure.
    EXPECT_EQ(connect(), c.result) << c.what;
    EXPECT_EQ(device->savedServiceID(), c.saved) << c.what;
    for (const std::string& line : c.logged) EXPECT_TRUE(controller.logged(line)) << c.what << ": " << line;
    // Checked with an assertion because the lines below index the first request.
    ASSERT_EQ(kit->requests.size(), 1u) << c.what;
    EXPECT_EQ(kit->requests[0]["OldKeyName"].toString(), "") << c.what;
    EXPECT_EQ(kit->requests[0]["SaveService"].toInteger(), 0) << c.what;
    EXPECT_EQ(kit->requests[0]["MoveServiceToTop"].toInteger(), 0) << c.what;
  }
}

TEST_F(Dialing, WithoutRightsNothingIsMadeAndNoThirdAttempt) {
  auto kit = std::make_shared<Scripted_Kit>();
  BASAuthorizationClientInterface::setKit(kit);
  // With no authorization the dial stops before the tool: no request is sent, no rights are given
  // back, and connect() returns 2 as in the cases where no ID was kept.
  manager.refuseRights = true;
  EXPECT_EQ(connect(), 2);
  EXPECT_TRUE(kit->requests.empty());
  EXPECT_FALSE(infoSaw("Attempting Connection 3 to Service ID: (null)"));
  EXPECT_EQ(manager.relinquished, 0);
}

TEST_F(Dialing, NothingToDoForAnotherDeviceOrAHiddenConnection) {
  Dial_Device other(&loop);
  // The other device is never dialled. It only has to be the current one, so that connect() on the
  // fixture's device returns before its first log line.
  manager.current = &other;
  EXPECT_EQ(device->connect(), 0);
  EXPECT_TRUE(manager.infoLines.empty());

  manager.current = device.get();
  device->setHiddenConnection(true);  // hidden only while not connected
  // With the connection up and hidden, connect() starts nothing and only notes the wish, which
  // isConnectionQueued() then reports.
  device->setConnected(true);
  EXPECT_EQ(device->connect(), 0);
  EXPECT_TRUE(device->isConnectionQueued());
  EXPECT_FALSE(infoSaw("Connecting..."));
}

TEST_F(Dialing, AServiceAlreadyUpIsNotDialledAgain) {
  auto helper = startHelper();
  ASSERT_TRUE(helper->ready());
  ASSERT_EQ(connect(), 0);
  advance(3);
  ASSERT_EQ(device->getConnectionState(), kStateConnected);
  manager.infoLines.clear();
  // Calls the device directly, since the fixture's connect() would first set the state back to
  // connecting and hide the case under test.
  EXPECT_EQ(device->connect(), -35);
  EXPECT_TRUE(infoSaw("Service is already connected."));
  EXPECT_TRUE(infoSaw("\tError: -35, Unknown Error"));
}

TEST_F(Dialing, StatusCallbacks) {
  // Wraps a PPP status code in the nested dictionary that the connection passes as its extended
  // status.
  auto ppp = [](int minor) { return fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"Status", minor}})}}); };
  // Major 2 is connected and minor 8 is PPP connected. Both are needed before the manager is told:
  // major 2 with minor 7 leaves the device connecting.
  struct Case {
    const char* what;
    int state;
    bool disconnected;  // the dial's disconnect was finished
    int major;
    fnd::Value extended;
    int stateAfter;
    bool up;
  } cases[] = {
      {"connected while connecting", kStateConnecting, false, 2, ppp(8), kStateConnected, true},
      {"connected while idle", kStateIdle, false, 2, ppp(8), kStateIdle, false},
      {"link up but the network still negotiating", kStateConnecting, false, 2, ppp(7), kStateConnecting, false},
      {"the line went down", kStateConnected, false, 0, ppp(0), kStateDisconnecting, false},
      {"news after the finished disconnect", kStateConnected, true, 2, ppp(8), kStateDisconnected, false},
      {"no PPP entity", kStateConnecting, false, 1, fnd::Value::dictionaryOf({}), kStateConnecting, false},
  };
  for (const Case& c : cases) {
    // A new device for each case, so that neither the state nor the flags of the case before can
    // decide the outcome.
    auto d = std::make_shared<Dial_Device>(&loop);
    d->setDelegate(&manager);
    d->setProductName(std::string("Dial Modem"));
    manager.current = d.get();
    // Reaches connected by way of connecting, in the order a real dial goes through.
    if (c.state == kStateConnected) d->setConnectionState(kStateConnecting);
    d->setConnectionState(c.state);
    // With the disconnect already finished, even a late report of a good connection has to end in
    // disconnected.
    d->mParams.disconnected = c.disconnected;
    manager.calls.clear();
    d->networkConnectionStatusChanged(c.major, c.extended);
    // Runs whatever the callback posted to the loop. The step is far too short for the hang-up's
    // own wait to end, so a lost line is still seen as disconnecting.
    advance(0.01);
    EXPECT_EQ(d->getConnectionState(), c.stateAfter) << c.what;
    EXPECT_EQ(manager.saw("pppConnectionIsUp"), c.up) << c.what;
    // The callback must leave the magic value of its parameters intact in every case.
    EXPECT_EQ(d->mParams.magic, CallbackParams::magicValue()) << c.what;
  }
}

// The profile's manual DNS and addresses and the inactivity settings go into the template.
class Profile_With_Manual_Addresses : public ProfileManagerServices_Defaults {
 public:
  // Returned as it is at the time of each call, so the test can fill it in after construction.
  fnd::Value profile;
  fnd::Value getCurrentProfile() override { return profile; }
};

TEST_F(Dialing, TemplateIsCompletedFromTheProfileAndTheSettings) {
  Profile_With_Manual_Addresses profiles;
  profiles.profile = fnd::Value::dictionaryOf(
      {{"Obtain DNS Manually", "Yes"},
       {"DNS Servers", fnd::Value::arrayOf({fnd::Value::dictionaryOf({{"dns", "10.0.0.53"}}),
                                            fnd::Value::dictionaryOf({{"dns", ""}}),
                                            fnd::Value::dictionaryOf({{"dns", "10.0.0.54"}})})},
       {"Obtain IP Manually", "Yes"},
       {"IP Address", "10.1.2.3"},
       {"Subnet Address", "255.255.255.0"},
       {"Gateway Address", "10.1.2.1"}});
  ProfileManagerServices::setShared(&profiles);
  // The timer follows both settings: switched off it is 1800, switched on without a time it is
  // 1799, and with a time of 600 it is 600.
  struct Case {
    const char* what;
    fnd::Value enabled, timeout;
    int onIdle, timer;
  } cases[] = {
      {"inactivity time-out off", fnd::Value(), fnd::Value(), 0, 1800},
      {"on without a time", fnd::Value(1), fnd::Value(), 1, 1799},
      {"on with a time", fnd::Value(1), fnd::Value(600), 1, 600},
  };
  const std::string templatePath = fnd::Bundle::mainBundle()->pathForResource("dialtest", "xml");
  for (const Case& c : cases) {
    // Both settings are written in every case, so none is left over from the one before.
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject("Inactivity Timeout Enabled", c.enabled);
    defaults.setObject("Inactivity Timeout", c.timeout);
    // The completed copy goes to the temporary folder and its path is returned. The template in
    // the bundle is read again below.
    const std::string completed = device->checkXML(templatePath);
    EXPECT_EQ(completed, folder.tmp() + "/dialtest.xml") << c.what;
    fnd::Value xml;
    ASSERT_TRUE(fnd::plist::readFile(completed, xml).ok) << c.what;
    EXPECT_EQ(xml["PPP"]["DisconnectOnIdle"].toInteger(), c.onIdle) << c.what;
    EXPECT_EQ(xml["PPP"]["DisconnectOnIdleTimer"].toInteger(), c.timer) << c.what;
    // The profile lists three servers, and the one with an empty address is left out, so two
    // remain in their order.
    EXPECT_EQ(xml["DNS"]["ServerAddresses"], fnd::Value::arrayOf({"10.0.0.53", "10.0.0.54"})) << c.what;
    EXPECT_EQ(xml["DeviceName"].toString(), "ttyUSB2") << c.what;
    EXPECT_EQ(xml["Interface"]["UserDefinedName"].toString(), "Dial Modem Model X") << c.what;
  }
  fnd::Value xml = device->getNetworkServiceTemplateXML(templatePath);
  // Manual addressing replaces the whole IPv4 entity: the method changes from PPP to Manual, and
  // the comparison would also catch a leftover key.
  device->setManualIPAssignmentIntoXML(xml);
  EXPECT_EQ(xml["IPv4"], fnd::Value::dictionaryOf({{"ConfigMethod", "Manual"},
                                                   {"Addresses", fnd::Value::arrayOf({"10.1.2.3"})},
                                                   {"SubnetMasks", fnd::Value::arrayOf({"255.255.255.0"})},
                                                   {"Router", "10.1.2.1"}}));
  // A template that cannot be read leaves the given path.
  EXPECT_EQ(device->checkXML(folder.path() + "/missing.xml"), folder.path() + "/missing.xml");
  // The profile object is local to this test, so the shared pointer must not outlive it.
  ProfileManagerServices::setShared(nullptr);
}

}  // namespace
}  // namespace devices_test

namespace devices_test {
namespace {

// The 3G controllers' templates shipped in the bundle: PPP services over the modem's serial device
// that the service store takes as they are.
TEST(Network_Service_Templates, ShippedTemplatesArePPPServicesTheStoreTakes) {
  // Declared before the store and therefore destroyed after it.
  platformtest::PrivateFolder folder;
  platform::NetworkServiceStore store;
  for (const char* name : {"sierra.xml", "corlind.xml"}) {
    fnd::Value xml;
    // The environment variable has to be set by whoever runs the test, because a string cannot be
    // built from the null pointer that getenv returns otherwise.
    ASSERT_TRUE(fnd::plist::readFile(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/bundle/" + name, xml).ok)
        << name;
    for (const char* entity : {"Interface", "IPv4", "DNS", "PPP"}) EXPECT_TRUE(xml[entity].isDictionary()) << name << " " << entity;
    EXPECT_EQ(xml["Type"].toString(), "PPP") << name;
    EXPECT_EQ(xml["Interface"]["Type"].toString(), "PPP") << name;
    EXPECT_EQ(xml["IPv4"]["ConfigMethod"].toString(), "PPP") << name;
    std::string id;
    // The store's own error text is added to the message, since the return code alone would not
    // tell which part of the template was refused.
    EXPECT_EQ(store.newService(xml, id, "test"), 0) << name << ": " << store.lastError();
  }
}

}  // namespace
}  // namespace devices_test
