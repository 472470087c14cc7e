// What the device controller base shows of a device: its state key, status lines, signal bars,
// byte counts, roaming and carrier texts and engineering values.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/Bundle.h"
#include "foundation/StringsTable.h"

#include "devices/HardwareNodeServices.h"
#include "devices/ProfileManagerServices.h"
#include "support/Device_Controller_Fakes.h"
#include "support/HardwareNodeServices_Defaults.h"
#include "support/ProfileManagerServices_Defaults.h"

namespace devices_test {
namespace {

using namespace devices;

// Puts a Test_Device into a known condition through the fakes of Device_Controller_Test, then
// compares the text or value it returns with a literal. State is set through connection state,
// signal, stored settings and flags on the manager or controller, and tests of independent cases
// call fresh() before each one so the cases stay apart. Plain tests here see "No translation" for
// looked-up texts, while the Bundle_Texts tests further down install a real strings file and check
// the finished sentences.
class Device_Texts : public Device_Controller_Test {};

class Fixed_Node : public HardwareNodeServices_Defaults {
 public:
  // Read again on every isChildInUse() call, so a test can flip it after the node has been handed
  // to the device.
  bool inUse = true;
  bool isChildInUse() override { return inUse; }
};

TEST_F(Device_Texts, StateKeys) {
  using D = Test_Device;
  using M = Recording_Manager;
  // One row: prepare brings a fresh device and its manager into the condition, and key is the
  // state key expected afterwards.
  struct Case {
    const char* what;
    std::function<void(D&, M&)> prepare;
    const char* key;
  };
  // Without a started SDK the key comes from the "no SDK" rows above all else, so every later row
  // starts here before it sets what it is about.
  auto started = [](D& d) { d.setSDKStarted(true); };
  const std::vector<Case> cases = {
      {"no SDK", [](D&, M&) {}, "_noDevice"},
      {"no SDK, airplane mode", [](D&, M& m) { m.airplane = true; }, "_Radio_Off"},
      {"no SDK, starting", [](D& d, M&) { d.setConnectionState(kStateSDKStartup); }, "_starting_device"},
      {"no SDK, starting, animation blocked",
       [](D& d, M& m) {
         // The state is the same as in the row before; the blocking flag alone turns
         // "_starting_device" into "_switching_Deviceto4G".
         d.setConnectionState(kStateSDKStartup);
         m.blocking = true;
       },
       "_switching_Deviceto4G"},
      {"disabled setting without a node",
       [&](D& d, M&) {
         started(d);
         // The stored setting counts here because no node is attached. NodeNotInUseMeansDisabled
         // shows that it is ignored once there is one.
         fnd::UserDefaults::standardUserDefaults().setString("deviceDisabled.Test_3G", "Disabled");
       },
       "_DeviceDisabled"},
      {"resetting", [&](D& d, M& m) { started(d); m.resetting = true; }, "_reseting_device"},
      {"waiting for a reset", [&](D& d, M& m) { started(d); m.waitingForReset = true; }, "_reseting_device"},
      {"switching to 4G", [&](D& d, M& m) { started(d); m.waitingForWiMAX = true; }, "_switching_Deviceto4G"},
      {"switching to 3G", [&](D& d, M& m) { started(d); m.waitingFor3g = true; }, "_switching_Deviceto3G"},
      {"ready after a signal",
       [&](D& d, M&) {
         started(d);
         // A usable signal is not enough for "_ready": the next row has the same -80 without the
         // seen flag and still reads "_searchingnetwork".
         d.setSignalStrength(-80);
         d.setHasSeenSignal(true);
       },
       "_ready"},
      {"idle without a signal yet", [&](D& d, M&) {
         started(d);
         d.setSignalStrength(-80);
       },
       "_searchingnetwork"},
      {"signal below the minimum after a signal",
       [&](D& d, M&) {
         started(d);
         // With the seen flag set, a signal too weak to use means the network was lost, so the key
         // is "_nonetwork" and not the searching one.
         d.setSignalStrength(-110);
         d.setHasSeenSignal(true);
       },
       "_nonetwork"},
      {"no signal read yet", [&](D& d, M&) { started(d); }, "_searchingnetwork"},
      {"connecting",
       [&](D& d, M&) {
         started(d);
         d.setSignalStrength(-80);
         d.setConnectionState(kStateConnecting);
       },
       "_connecting"},
      {"connected with a weak signal", [&](D& d, M&) {
         started(d);
         // Weaker than the -110 that gives "_nonetwork" when idle, which shows that an established
         // connection is reported whatever the signal.
         d.setSignalStrength(-120);
         d.setConnectionState(kStateConnecting);
         d.setConnectionState(kStateConnected);
       },
       "_connected"},
      {"disconnecting", [&](D& d, M&) {
         started(d);
         d.setSignalStrength(-80);
         d.setConnectionState(kStateDisconnecting);
       },
       "_disconnecting"},
      {"disconnected with a quick connect", [&](D& d, M& m) {
         started(d);
         d.setSignalStrength(-80);
         d.setConnectionState(kStateDisconnected);
         // Turns an otherwise disconnected device into one that reads as connecting.
         m.quickConnect = true;
       },
       "_connecting"},
      {"searching, search paused by the toggle", [&](D& d, M& m) {
         started(d);
         d.setSignalStrength(-80);
         d.setConnectionState(kStateSearchingForNetwork);
         m.toggle = true;
       },
       "_nonetwork"},
      {"not ready", [&](D& d, M&) {
         started(d);
         d.setSignalStrength(-80);
         // Not ready wins over the usable signal set just before.
         d.setConnectionState(kStateNotReady);
       },
       "_searchingnetwork"},
      {"starting with the animation blocked", [&](D& d, M& m) {
         started(d);
         d.setSignalStrength(-80);
         d.setConnectionState(kStateSDKStartup);
         // With the SDK started, the same state and flag no longer give "_switching_Deviceto4G" as
         // they do in the row without an SDK.
         m.blocking = true;
       },
       "_searchingnetwork"},
      {"locked modem", [&](D& d, M&) {
         started(d);
         // No signal is set, so without the lock this row would read "_searchingnetwork", as "no
         // signal read yet" does.
         d.locked = true;
       },
       "_DeviceDisabled"},
      {"IOTA", [&](D& d, M&) {
         started(d);
         d.IOTAHasStarted();
       },
       "_updating_profile"},
      {"radio off", [&](D& d, M&) {
         started(d);
         d.enabled = false;
       },
       "_off"},
      {"radio off, dual mode on WiMAX", [&](D& d, M&) {
         started(d);
         d.enabled = false;
         // Dual mode with WiMAX enabled changes the key for the same disabled radio from "_off" to
         // "_Radio_Off".
         d.dual = true;
         d.wimaxEnabled = true;
       },
       "_Radio_Off"},
      {"reporting disabled while connected", [&](D& d, M&) {
         started(d);
         d.setConnectionState(kStateConnecting);
         d.setConnectionState(kStateConnected);
         // Disabling comes after the connection is up. The connection state then decides, and the
         // key does not fall to "_off" as it does for an idle device.
         d.enabled = false;
       },
       "_connected"},
      {"reporting disabled while disconnected", [&](D& d, M&) {
         started(d);
         d.setConnectionState(kStateDisconnected);
         d.enabled = false;
       },
       "_disconnecting"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    fresh();
    c.prepare(*device, manager);
    EXPECT_EQ(device->connectionStateString(), c.key);
  }
}

TEST_F(Device_Texts, NodeNotInUseMeansDisabled) {
  Fixed_Node node;
  device->setNodeForDevice(&node);
  device->setSDKStarted(true);
  node.inUse = false;
  EXPECT_EQ(device->connectionStateString(), "_DeviceDisabled");
  // Back in use, the device falls through to the ordinary checks, and with no signal read it is
  // searching.
  node.inUse = true;
  // With a node, the disabled setting is not what decides.
  defaults().setString("deviceDisabled.Test_3G", "Disabled");
  EXPECT_EQ(device->connectionStateString(), "_searchingnetwork");
  EXPECT_FALSE(controller.logged("Device Reporting Disabled When Connected"));
}

class Fixed_Profiles : public ProfileManagerServices_Defaults {
 public:
  fnd::Value profile;
  // Gives the same profile for any technology and flag, so the tests control the lookup by
  // changing the field alone.
  fnd::Value findProfileForTechnology(const std::string&, bool) override { return profile; }
};

TEST_F(Device_Texts, StatusLinesByEdition) {
  Fixed_Profiles profiles;
  // The shared service is global and points at a local object, so it has to be reset before this
  // test ends.
  ProfileManagerServices::setShared(&profiles);
  // Without translations every key reads "No translation"; the pattern's "%@" is what shows the
  // name went in.
  EXPECT_EQ(device->connectedStatusText(), "No translation");
  EXPECT_EQ(device->connectingStatusText(), "No translation");
  controller.ostrowave = true;
  profiles.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "Home"}});
  EXPECT_EQ(device->profileName(), std::optional<std::string>("Home"));
  // The profile of the connection wins while connected.
  device->setProfileManagerProfile(fnd::Value::dictionaryOf({{"Veldra Profile Name", "Travel"}}));
  EXPECT_EQ(device->profileName(), std::optional<std::string>("Home"));
  // Both profiles stay as they were; being connected is what moves the answer from "Home" to
  // "Travel".
  connectWith(std::make_shared<Fake_Connection>());
  EXPECT_EQ(device->profileName(), std::optional<std::string>("Travel"));
  // With the looked-up profile and the connection's profile both empty there is no name at all,
  // and the result is an empty optional, not an empty string.
  profiles.profile = fnd::Value();
  device->setProfileManagerProfile(fnd::Value());
  EXPECT_FALSE(device->profileName());
  ProfileManagerServices::setShared(nullptr);
}

TEST_F(Device_Texts, SearchingTextAfterAnSDKStart) {
  device->markSDKStartTime();
  EXPECT_EQ(device->sdkStartingString("searching"), "No translation");  // "SDS_StartSDK"
  // The start text holds up to and including 3.5 seconds after the mark. At 3.6 seconds the
  // caller's own text comes back.
  advance(3.5);
  EXPECT_EQ(device->sdkStartingString("searching"), "No translation");
  advance(0.1);
  EXPECT_EQ(device->sdkStartingString("searching"), "searching");
}

TEST_F(Device_Texts, SignalBars) {
  // The pairs sit on both sides of most steps, for example -74 gives 6 bars and -75 gives 5. Zero
  // is not the strongest signal: it gives no bars.
  const std::vector<std::pair<int, int>> bars = {{0, 0},    {-50, 6},   {-74, 6},  {-75, 5}, {-84, 5}, {-85, 4},
                                                 {-89, 4},  {-90, 3},   {-95, 2},  {-99, 2}, {-100, 1}, {-104, 1},
                                                 {-105, 0}, {-125, 0}};
  for (const auto& [dBm, expected] : bars) {
    device->setSignalStrength(dBm);
    EXPECT_EQ(device->bars(), expected) << dBm;
  }
  // Zero is stored as -125, so the number and its text both show the floor value.
  device->setSignalStrength(0);
  EXPECT_EQ(device->signalStrength(), -125);
  EXPECT_EQ(device->signalStrengthAsString(), "-125 dBm");
  // -80 falls in the 5-bar step, and 5 of 6 bars is 83.3 percent, shown without the fraction.
  device->setSignalStrength(-80);
  EXPECT_EQ(device->barsAsPercentString(), "(83%)");
  // The low 16 bits are 0xFFB5, or 65461; as a signed value that is 65461 - 65536 = -75. The bit
  // above them is dropped.
  device->setSignalStrengthWithNumber(0x1FFB5);  // read as 16 bits: -75
  EXPECT_EQ(device->signalStrength(), -75);
}

TEST_F(Device_Texts, SignalSeenOnlyWhenTheDeviceHasOne) {
  EXPECT_TRUE(device->hasSignal());
  EXPECT_TRUE(device->hasSeenSignal());
}

TEST_F(Device_Texts, StorageSizes) {
  // The unit is chosen from the exact byte count before rounding: 1048575 is still below a
  // megabyte, so it stays in KB and rounds up to "1024.0". GB is the largest unit, so 5 << 40
  // bytes read as 5120.0 GB.
  const std::vector<std::pair<std::uint64_t, std::string>> sizes = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {5ull << 40, "5120.0 GB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(DeviceController::computeStorageString(bytes), text) << bytes;
}

TEST_F(Device_Texts, TotalBytesShownWhenConnectedOrWhenTheSkinWantsThem) {
  // Sent and received are added, 1000 + 24 = 1024, which is exactly 1.0 KB.
  device->setBytesSent(1000);
  device->setBytesReceived(24);
  EXPECT_EQ(device->getBytesTotalAsString(), "");
  controller.showTotalBytes = true;
  EXPECT_EQ(device->getBytesTotalAsString(), "1.0 KB");
  // Without an application delegate the wish to show totals is gone too, and the text is empty
  // again.
  app::Set_Tarvel_CM_App_Delegate(nullptr);
  EXPECT_EQ(device->getBytesTotalAsString(), "");
}

TEST_F(Device_Texts, RoamGuard) {
  struct Case {
    const char* what;
    bool roaming;
    std::optional<std::string> setting;
    int eri;
    bool shows;
  };
  // The rows that hide the dialog for other reasons use ERI 200, inside the guarded range, so the
  // ERI cannot be what hides it. The default row uses 5, outside the range, so the ERI cannot be
  // what shows it. The range includes both ends, 199 and 239.
  const Case cases[] = {
      {"not roaming", false, std::nullopt, 200, false},
      {"always ask (the default)", true, std::nullopt, 5, true},
      {"never ask", true, "Never Ask", 200, false},
      {"ERI range, low end", true, "Ask In Guarded Areas", 199, true},
      {"ERI range, high end", true, "Ask In Guarded Areas", 239, true},
      {"ERI past the range", true, "Ask In Guarded Areas", 240, false},
      {"ERI before the range", true, "Ask In Guarded Areas", 198, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    device->roaming = c.roaming;
    device->eri = c.eri;
    // A row without a setting leaves the key unwritten, which is how the default choice is tested.
    if (c.setting) defaults().setString("Roam Guard Prompt Choice", *c.setting);
    EXPECT_EQ(device->shouldShowRoamGuardDialog(), c.shows);
  }
}

TEST_F(Device_Texts, RoamingTexts) {
  struct Case {
    bool roaming;
    int eri;
    const char* status;
    const char* text;
  };
  // Not roaming gives "No" even with ERI 160, which reads "Domestic" when roaming. ERI 1 is shown
  // as 0 in the longer text, while other values appear unchanged.
  const Case cases[] = {
      {false, 160, "No", "<No>"},
      {true, 160, "Domestic", "<Yes> (160)"},
      {true, 228, "International", "<Yes> (228)"},
      {true, 1, "Yes", "<Yes> (0)"},
      {true, 64, "Yes", "<Yes> (64)"},
  };
  // No fresh() is needed here, since each row overwrites both fields the texts depend on.
  for (const auto& c : cases) {
    device->roaming = c.roaming;
    device->eri = c.eri;
    EXPECT_EQ(device->roamingStatus(), c.status);
    EXPECT_EQ(device->isRoamingAsString(), c.text);
  }
  EXPECT_TRUE(device->isRoamingAllowed());  // the default choice is 38
  defaults().setInteger("RoamingAllowedChoice", 39);
  EXPECT_FALSE(device->isRoamingAllowed());
}

TEST_F(Device_Texts, CarrierNames) {
  EXPECT_EQ(DeviceController::homeCarrierName(0), "Reserved");
  // A known identifier with an empty name, unlike an unlisted one, which gives "Unknown Carrier".
  EXPECT_EQ(DeviceController::homeCarrierName(1), "");
  // rfind with position 0 can match only at the start, so this checks for the prefix.
  for (int id = 10; id <= 13; ++id) EXPECT_EQ(DeviceController::homeCarrierName(id).rfind("(Calyx) ", 0), 0u) << id;
  // These identifiers sit at the edges of the named ranges; the loop below takes their neighbours
  // 30 and 9993, which are unknown.
  for (int id : {2, 29, 9994, 9999}) {
    std::string name = DeviceController::homeCarrierName(id);
    EXPECT_FALSE(name.empty()) << id;
    EXPECT_NE(name, "Unknown Carrier") << id;
  }
  for (int id : {-1, 30, 9993, 10000}) EXPECT_EQ(DeviceController::homeCarrierName(id), "Unknown Carrier") << id;
  EXPECT_EQ(device->homeCarrier(), "Unknown Carrier");  // homeCarrierID -1
  EXPECT_EQ(device->networkName(), "<Container_String+vendor>");
}

TEST_F(Device_Texts, PhoneNumbers) {
  // Digits are cut by position into three, three and up to four, after a leading 1 in the
  // eleven-digit number. Short input leaves empty groups but keeps both dashes, so "55512" becomes
  // "555-12-". Twelve digits lose the last two, and "555-1234" comes back unchanged.
  const std::vector<std::pair<const char*, std::string>> numbers = {
      {"15551234567", "1-555-123-4567"},
      {"5551234567", "555-123-4567"},
      {"555-1234", "555-1234"},
      {"55512", "555-12-"},
      {"55", "55--"},
      {"555123456789", "555-123-4567"},
      {"", "--"},
  };
  for (const auto& [given, text] : numbers) EXPECT_EQ(DeviceController::formatPhoneNumber(given), text) << given;
  // A null pointer gives an empty text, while an empty string gives "--".
  EXPECT_EQ(DeviceController::formatPhoneNumber(nullptr), "");
}

TEST_F(Device_Texts, EngineeringValues) {
  fnd::Value::Array sixteen;
  // Multiples of 17 are 0x00, 0x11 up to 0xff, so each byte has its own repeated digit and the
  // output shows order, leading zeros and the break after eight bytes.
  for (int i = 0; i < 16; ++i) sixteen.push_back(fnd::Value(i * 17));
  EXPECT_EQ(DeviceController::getUAT1024FromArray(fnd::Value(sixteen)),
            "0011223344556677\n8899aabbccddeeff");
  // One byte short is treated like no array at all: the result is "0x00", not a partial key.
  fnd::Value::Array fifteen(sixteen.begin(), sixteen.end() - 1);
  EXPECT_EQ(DeviceController::getUAT1024FromArray(fnd::Value(fifteen)), "0x00");
  EXPECT_EQ(DeviceController::getUAT1024FromArray(fnd::Value()), "0x00");

  EXPECT_EQ(device->getSessionState(), "Inactive State");
  EXPECT_EQ(device->PRLVersionAsInteger(), "0");
  for (const char* none : {"", "NA", "na", "unknown"}) {
    device->prl = none;
    EXPECT_EQ(device->PRLVersionAsInteger(), "0") << none;
  }
  device->prl = std::nullopt;
  EXPECT_EQ(device->PRLVersionAsInteger(), "0");
  device->prl = "60120";
  EXPECT_EQ(device->PRLVersionAsInteger(), "60120");
}

TEST_F(Device_Texts, CDMATime) {
  // The manual clock's now, in CDMA seconds (since 6 January 1980).
  const double nowCDMA = clock->now().since1970() - 315964800.0;
  // The cast drops fractions of a second, which is why the comparison below allows a difference of
  // one second.
  auto at = [&](double cdma) { return device->getDateFromCDMATime(static_cast<std::uint32_t>(cdma)); };
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(at(nowCDMA));
  EXPECT_NEAR(at(nowCDMA)->since1970(), clock->now().since1970(), 1.0);
  // A day has 86400 seconds: a time 86000 seconds old is accepted, and one 86500 seconds old gives
  // no date.
  EXPECT_TRUE(at(nowCDMA - 86000));
  EXPECT_FALSE(at(nowCDMA - 86500));
}

}  // namespace
}  // namespace devices_test

namespace devices_test {
namespace {

// The application bundle's texts for the keys the controllers look up, with the bundle made from
// the program's resources.
class Bundle_Texts : public Device_Controller_Test {
 protected:
  void SetUp() override {
    Device_Controller_Test::SetUp();
    const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
    // getenv returns null when the variable is unset, and a path cannot be built from null. A
    // failed ASSERT here leaves SetUp, and the test body is not run.
    ASSERT_NE(source, nullptr);
    strings = std::filesystem::path(source) / "resources/bundle/English.lproj/InfoPlist.strings";
    bundle = dir / "Test.app";
    // copy_file does not create directories, so the whole bundle tree has to exist before the
    // strings file is copied.
    std::filesystem::create_directories(bundle / "Contents/Resources/English.lproj");
    std::filesystem::copy_file(strings, bundle / "Contents/Resources/English.lproj/InfoPlist.strings");
    // Set last, when the bundle on disk is complete.
    fnd::Bundle::setMainBundlePath(bundle.string());
  }
  void TearDown() override {
    // The main bundle path outlives the fixture, so it is cleared to keep later tests from reading
    // this bundle's texts.
    fnd::Bundle::setMainBundlePath("");
    Device_Controller_Test::TearDown();
  }
  std::filesystem::path strings, bundle;
};

TEST_F(Bundle_Texts, EveryKeyTheControllersLookUpHasAText) {
  std::string error;
  // Reads the source file directly, not the copy in the bundle, so a failure points at the file
  // itself.
  auto table = fnd::StringsTable::load(strings.string(), &error);
  ASSERT_TRUE(table) << error;
  // Only the presence of each key is checked, not its wording. EXPECT reports all missing keys in
  // one run.
  for (const char* key :
       {"SDS_Connecting", "SDS_Connecting_3G", "SDS_ConnectingTo", "SDS_Roaming", "SDS_Connected_3G", "SDS_Idle",
        "SDS_Idle_Ostro", "SDS_StartSDK", "SDS_DeviceRadioOff", "SDS_SwitchingTo4G", "SDS_SwitchingTo3G",
        "SDS_DeviceNoSIM", "SDS_DeviceHomeOnly", "SDS_NoNetwork", "SDS_Searching3G",
        "Error_Message_Dravon_Connection_Error", "Info_Message_Dravon_Connection_Error", "Button_Update_Services",
        "Button_Retry_Connection", "OMA_Prompt", "kConnectFailedTryAgainAlert", "kConnectFailedTryAgainAlertInfo",
        "kInactivityTimeoutMsgText", "kInactivityTimeoutInfoText", "kResetTimeoutAlert", "kResetTimeoutAlertInfo",
        "Status_Message_381"})
    EXPECT_TRUE(table->contains(key)) << key;
}

TEST_F(Bundle_Texts, StatusLinesAndPatternsFromTheBundle) {
  EXPECT_EQ(device->connectingStatusText(), "Connecting to 3G...");
  EXPECT_EQ(device->searchingStatusText(false), "Searching for a 3G network...");
  controller.ostrowave = true;
  device->roaming = true;
  // The percent sign must come out as it went in, which shows that the name is inserted as text
  // and not read as part of the pattern.
  device->setProfileManagerProfile(fnd::Value::dictionaryOf({{"Veldra Profile Name", "Home 100%"}}));
  // The profile set above is used only while connected, so the connection has to be made before
  // the texts are read.
  connectWith(std::make_shared<Fake_Connection>());
  EXPECT_EQ(device->connectingStatusText(), "Connecting to Home 100% (Roaming)...");
  EXPECT_EQ(device->idleStatusText(), "Ready to connect to Home 100% (Roaming)");
}

TEST_F(Bundle_Texts, ConnectErrorAlertShowsTheErrorNumber) {
  connectWith(std::make_shared<Fake_Connection>());
  // Set before the disconnect, because the state change itself raises the alert and puts this
  // number into its message.
  device->mipError = 131;
  device->setConnectionState(kStateDisconnected);
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].message, "Your device could not connect (error 131).");
  EXPECT_EQ(alerts->shown[0].defaultButton, "Update Services");
  EXPECT_EQ(alerts->shown[0].otherButton, "Retry");
}

TEST_F(Bundle_Texts, ActivationPromptNamesVendorPhoneAndDevice) {
  device->oma = true;
  // The prompt's answer has to be waiting before checkForAutoActivation asks the question.
  alerts->answers = {1};
  device->setSDKStarted(true);
  device->checkForAutoActivation(0);
  ASSERT_EQ(alerts->shown.size(), 1u);
  // No Info.plist values in this bundle: vendor and phone read "Unknown".
  EXPECT_EQ(alerts->shown[0].info,
            "Your device needs to be activated with Unknown. Activate it now? If activation does not finish, call "
            "Unknown and give the device number 0x1234ABCD.");
}

}  // namespace
}  // namespace devices_test
