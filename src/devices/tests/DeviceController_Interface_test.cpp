// The device interface of the base class: a controller that overrides nothing answers every
// operation with the neutral value callers rely on (-1 for failed or unsupported, "Unknown" and
// "N/A" for no value, nil for no object) and never touches a device.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/Device_Controller_Fakes.h"

namespace devices_test {
namespace {

using namespace devices;

// Overrides nothing and inherits the constructors, so whatever the tests read through it comes
// from DeviceController itself. An override added here would make the table check this class
// instead of the base.
class Bare_Device : public DeviceController {
 public:
  using DeviceController::DeviceController;
};

// The show overloads turn results of different types into one text form, so that a single table
// can hold them. A const char* argument would land here, because pointer to bool is a standard
// conversion and beats the user-defined one to std::string. An answer that is text must therefore
// arrive as a std::string.
std::string show(bool b) { return b ? "YES" : "NO"; }
std::string show(int i) { return std::to_string(i); }
// An unsigned 64-bit count needs its own overload: its conversions to bool, int, double and float
// rank equally, and the call would be ambiguous.
std::string show(std::uint64_t i) { return std::to_string(i); }
// One fixed decimal, so -1 reads "-1.0" and cannot be mistaken for an integer answer of "-1".
std::string show(double d) { return fmt::format("{:.1f}", d); }
std::string show(float f) { return fmt::format("{:.1f}", f); }
// The added quotes keep text apart from other answers: an empty string reads as two quotes and not
// as nothing, and the string "0" of getUAT1024 differs from the number 0 of driversLoaded.
std::string show(const std::string& s) { return "\"" + s + "\""; }
// An empty optional gives nil without quotes, while a string holding the word nil would be quoted.
std::string show(const std::optional<std::string>& s) { return s ? show(*s) : "nil"; }
// A null value reads the same as an empty optional, so a row expecting nil does not tell which of
// the two types the method returned.
std::string show(const fnd::Value& v) { return v.isNull() ? "nil" : v.description(); }
// Tells only whether there is an object. Without this overload the pointer would convert to bool
// and read as YES or NO.
std::string show(DeviceController* d) { return d ? "object" : "nil"; }

// Adds nothing to the common fixture, which supplies the loop and the manager used below; it only
// gives these tests their own suite name.
class Base_Answers : public Device_Controller_Test {};

// Each row calls one method on the same device, in table order. A call that changed the device
// could therefore show up in a later row: isSDKStarted is still NO after the startSDK row has run
// and answered -1.
TEST_F(Base_Answers, AControllerThatOverridesNothing) {
  Bare_Device d(&loop);
  // Gives the rows for getXMLKeyName, productNameForDisplay and isProductName a known name to
  // answer with.
  d.setProductName(std::string("Bare Modem"));
  // The call is stored and not its result, so nothing runs while the table is being built and a
  // mismatch can be reported with the label of its row.
  struct Answer {
    const char* what;
    // Every lambda has its own type, so std::function is what lets them share one vector. They
    // capture by reference, which means that the device must outlive the table.
    std::function<std::string()> answer;
    // Holds the text as show produces it, so an expected string contains its own escaped quotes.
    // Comparing it with a std::string compares characters, not pointers.
    const char* expected;
  };
  // Not every default is a refusal: several support and permission questions answer YES, and
  // overrideStatusStringBefore4gFallover and lockGPS hand back their argument. A new row needs a
  // show overload that fits the return type of its method.
  const std::vector<Answer> answers = {
      // life cycle and SDK
      {"startSDK: -1", [&] { return show(d.startSDK(&manager)); }, "-1"},
      {"stopSDK -1", [&] { return show(d.stopSDK()); }, "-1"},
      {"shouldAllowStartingSDK YES", [&] { return show(d.shouldAllowStartingSDK()); }, "YES"},
      {"alwaysStart3GSideFirst YES", [&] { return show(d.alwaysStart3GSideFirst()); }, "YES"},
      {"openDriver -1", [&] { return show(d.openDriver()); }, "-1"},
      {"closeDriver -1", [&] { return show(d.closeDriver()); }, "-1"},
      {"driversLoaded 0", [&] { return show(d.driversLoaded()); }, "0"},
      {"isProductSupported: YES", [&] { return show(d.isProductSupported(0x1234)); }, "YES"},
      {"supportedManufacturer: NO", [&] { return show(d.supportedManufacturer("x")); }, "NO"},
      {"temperature -1", [&] { return show(d.temperature()); }, "-1"},
      {"privateFirmwareVersion \"Unknown\"", [&] { return show(d.privateFirmwareVersion()); }, "\"Unknown\""},
      {"isSDKStarted NO", [&] { return show(d.isSDKStarted()); }, "NO"},
      // power, radio and dual mode
      {"sleepDevice NO", [&] { return show(d.sleepDevice()); }, "NO"},
      {"isSleeping NO", [&] { return show(d.isSleeping()); }, "NO"},
      {"isEnabled NO", [&] { return show(d.isEnabled()); }, "NO"},
      {"isEnableCycleRequiredAfterActivation YES", [&] { return show(d.isEnableCycleRequiredAfterActivation()); }, "YES"},
      {"isEnabledByWorkMode YES", [&] { return show(d.isEnabledByWorkMode()); }, "YES"},
      {"workMode -1", [&] { return show(d.workMode()); }, "-1"},
      {"deviceTrueWorkMode -1", [&] { return show(d.deviceTrueWorkMode()); }, "-1"},
      {"enableWiMAX NO", [&] { return show(d.enableWiMAX()); }, "NO"},
      {"supportsDualMode NO", [&] { return show(d.supportsDualMode()); }, "NO"},
      {"siblingDeviceController nil", [&] { return show(d.siblingDeviceController()); }, "nil"},
      {"siblingProductID 0", [&] { return show(d.siblingProductID()); }, "0"},
      {"siblingMACAddress \"Unknown\"", [&] { return show(d.siblingMACAddress()); }, "\"Unknown\""},
      {"overrideStatusStringBefore4gFallover: its argument",
       [&] { return show(d.overrideStatusStringBefore4gFallover("as given")); }, "\"as given\""},
      {"lowPowerScanLimit 0", [&] { return show(d.lowPowerScanLimit()); }, "0"},
      {"scanInterval 0.0", [&] { return show(d.scanInterval()); }, "0.0"},
      // connection and template
      {"connectionState 0", [&] { return show(d.connectionState()); }, "0"},
      {"connectionCallbackExists NO", [&] { return show(d.connectionCallbackExists()); }, "NO"},
      {"getXMLServiceFileName \"none.xml\"", [&] { return show(d.getXMLServiceFileName()); }, "\"none.xml\""},
      {"getXMLKeyName the product name", [&] { return show(d.getXMLKeyName()); }, "\"Bare Modem\""},
      {"isNDIS_connection NO", [&] { return show(d.isNDIS_connection()); }, "NO"},
      {"supportsNDIS NO", [&] { return show(d.supportsNDIS()); }, "NO"},
      {"checkConfigMethod YES", [&] { return show(d.checkConfigMethod()); }, "YES"},
      {"serviceType \"Unknown\"", [&] { return show(d.serviceType()); }, "\"Unknown\""},
      {"serviceIconType 0", [&] { return show(d.serviceIconType()); }, "0"},
      {"serviceTypeShortString empty", [&] { return show(d.serviceTypeShortString()); }, "\"\""},
      {"supportsSetConnectionMode YES", [&] { return show(d.supportsSetConnectionMode()); }, "YES"},
      {"getUserName nil", [&] { return show(d.getUserName()); }, "nil"},
      {"reRegisterNetworkSelection -1", [&] { return show(d.reRegisterNetworkSelection()); }, "-1"},
      // roaming and signal
      {"isRoaming NO", [&] { return show(d.isRoaming()); }, "NO"},
      {"supportsInternationalRoaming YES", [&] { return show(d.supportsInternationalRoaming()); }, "YES"},
      {"shouldShowRoamGuardDialog NO", [&] { return show(d.shouldShowRoamGuardDialog()); }, "NO"},
      {"privateHasSignal YES", [&] { return show(d.privateHasSignal()); }, "YES"},
      {"maxBars 6", [&] { return show(d.maxBars()); }, "6"},
      {"signalStrength -125", [&] { return show(d.signalStrength()); }, "-125"},
      {"bars 0", [&] { return show(d.bars()); }, "0"},
      {"frequency -1.0", [&] { return show(d.frequency()); }, "-1.0"},
      {"BSID empty", [&] { return show(d.BSID()); }, "\"\""},
      {"networkOperator \"Unknown\"", [&] { return show(d.networkOperator()); }, "\"Unknown\""},
      // identity
      {"manufacturer \"Unknown\"", [&] { return show(d.manufacturer()); }, "\"Unknown\""},
      {"ESN \"Unknown\"", [&] { return show(d.ESN()); }, "\"Unknown\""},
      {"imei nil", [&] { return show(d.imei()); }, "nil"},
      {"MDN \"Unknown\"", [&] { return show(d.MDN()); }, "\"Unknown\""},
      {"homeCarrierID -1", [&] { return show(d.homeCarrierID()); }, "-1"},
      {"homeSystemID -1", [&] { return show(d.homeSystemID()); }, "-1"},
      {"getHardwareCatagory \"CDMA Devices\"", [&] { return show(d.getHardwareCatagory()); }, "\"CDMA Devices\""},
      {"productNameForDisplay the product name", [&] { return show(d.productNameForDisplay()); }, "\"Bare Modem\""},
      {"isProductName: equality", [&] { return show(d.isProductName("Bare Modem")); }, "YES"},
      {"firmwareVersion \"Unknown\"", [&] { return show(d.firmwareVersion()); }, "\"Unknown\""},
      {"driverVersion \"Unknown\"", [&] { return show(d.driverVersion()); }, "\"Unknown\""},
      {"TxPowerOffset \"Unknown\"", [&] { return show(d.TxPowerOffset()); }, "\"Unknown\""},
      // provisioning and lock
      {"isActivated NO", [&] { return show(d.isActivated()); }, "NO"},
      {"supportsIOTA 0", [&] { return show(d.supportsIOTA()); }, "0"},
      {"startIOTA -1", [&] { return show(d.startIOTA()); }, "-1"},
      {"startOMAType: -1", [&] { return show(d.startOMAType(1)); }, "-1"},
      {"supportsNetworkInitiatedOMAConnectedDialog YES", [&] { return show(d.supportsNetworkInitiatedOMAConnectedDialog()); }, "YES"},
      {"getNai \"Unknown\"", [&] { return show(d.getNai()); }, "\"Unknown\""},
      {"isNaiValid NO", [&] { return show(d.isNaiValid()); }, "NO"},
      {"setMSID: -1", [&] { return show(d.setMSID("1")); }, "-1"},
      {"privateResetDevice -1", [&] { return show(d.privateResetDevice()); }, "-1"},
      {"getActivationDate \"N/A\"", [&] { return show(d.getActivationDate()); }, "\"N/A\""},
      {"getLifetimeBytes 0", [&] { return show(d.getLifetimeBytes()); }, "0"},
      {"supportsLockDevice YES", [&] { return show(d.supportsLockDevice()); }, "YES"},
      {"willModemBeLocked NO", [&] { return show(d.willModemBeLocked()); }, "NO"},
      {"lockModem: -1", [&] { return show(d.lockModem("0000")); }, "-1"},
      {"unlockModem:withPUK: -1", [&] { return show(d.unlockModem_withPUK("0000", "1")); }, "-1"},
      {"isSIMok YES", [&] { return show(d.isSIMok()); }, "YES"},
      {"maxNumCarrierUnlockAttempts 8", [&] { return show(d.maxNumCarrierUnlockAttempts()); }, "8"},
      // engineering values, features, GPS, PRL
      {"getUAT1024 \"0\"", [&] { return show(d.getUAT1024()); }, "\"0\""},
      {"getAccessOverloadClass -1", [&] { return show(d.getAccessOverloadClass()); }, "-1"},
      {"lastMIPError 0", [&] { return show(d.lastMIPError()); }, "0"},
      {"mobileIPBehavior \"Unknown\"", [&] { return show(d.mobileIPBehavior()); }, "\"Unknown\""},
      {"maxMessages -1", [&] { return show(d.maxMessages()); }, "-1"},
      {"deviceKeepsSentMessages YES", [&] { return show(d.deviceKeepsSentMessages()); }, "YES"},
      {"readPhonebook nil", [&] { return show(d.readPhonebook()); }, "nil"},
      {"lockGPS: its argument", [&] { return show(d.lockGPS(true)); }, "YES"},
      {"getPDE_IPAddress \"0.0.0.0\"", [&] { return show(d.getPDE_IPAddress()); }, "\"0.0.0.0\""},
      {"GetHardwareDriverPTYName \"en0\"", [&] { return show(d.GetHardwareDriverPTYName()); }, "\"en0\""},
      {"isGPSSupported NO", [&] { return show(d.isGPSSupported()); }, "NO"},
      {"supportsUpdatePRL YES", [&] { return show(d.supportsUpdatePRL()); }, "YES"},
      {"PRLVersion \"Unknown\"", [&] { return show(d.PRLVersion()); }, "\"Unknown\""},
      {"PRLVersionAsInteger \"0\"", [&] { return show(d.PRLVersionAsInteger()); }, "\"0\""},
      {"getNumberOfProfiles -1", [&] { return show(d.getNumberOfProfiles()); }, "-1"},
      {"createProfileForIndex: nil", [&] { return show(d.createProfileForIndex(0)); }, "nil"},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports all the rows that differ, each with its
  // label.
  for (const auto& a : answers) EXPECT_EQ(a.answer(), a.expected) << a.what;
  // None of it touched the manager or changed the device's state.
  EXPECT_TRUE(manager.calls.empty());
  // The rows for startSDK, stopSDK, openDriver and closeDriver have all run by now, and the state
  // is still idle.
  EXPECT_EQ(d.getConnectionState(), kStateIdle);
}

// The pulled mark alone makes isShuttingDownSDK answer true; setShuttingDownSDK is not called. The
// check before it shows that a new device starts with false.
TEST_F(Base_Answers, ShuttingDownAfterThePlugWasPulled) {
  Bare_Device d(&loop);
  EXPECT_FALSE(d.isShuttingDownSDK());
  d.setDevicePulled();
  EXPECT_TRUE(d.isShuttingDownSDK());
}

// The base class uses the product name as the service key, and setProductName cleans the name when
// it is stored. Spellings that differ only in dropped characters therefore lead to the same key.
TEST_F(Base_Answers, TwoDevicesWithOneProductNameShareTheServiceKey) {
  Bare_Device a(&loop), b(&loop);
  a.setProductName(std::string("Sierra Wireless 595U"));
  b.setProductName(std::string("Sierra\xE2\x84\xA2 Wireless 595U"));
  // The key below is made from this last name. The question mark is dropped on storing, which
  // leaves the same text as the name of the first device.
  b.setProductName(std::string("Sierra Wireless 595U?"));
  EXPECT_EQ(a.getXMLKeyName(), b.getXMLKeyName());
}

// A null number must leave the counter as it was. Reading it as zero would wipe a count that is
// already known.
TEST_F(Base_Answers, NumberSettersIgnoreNil) {
  Bare_Device d(&loop);
  // Bytes in are the received count and bytes out the sent count. The two values differ so that a
  // mix-up would show.
  d.setBytesInWithNumber(fnd::Value(std::int64_t(4096)));
  d.setBytesOutWithNumber(fnd::Value(std::int64_t(512)));
  // Comes after a real value on purpose: the 4096 has to survive this call.
  d.setBytesInWithNumber(fnd::Value());
  std::uint64_t sent = 0, received = 0;
  // Fills both counters through its reference parameters, sent first and received second. Swapped
  // arguments would give 4096 and 512 and fail both checks.
  d.getBytesSent(sent, received);
  EXPECT_EQ(sent, 512u);
  EXPECT_EQ(received, 4096u);
  // The same count is also available as a value object, equal to the one that was passed in.
  EXPECT_EQ(d.bytesReceivedAsNumber(), fnd::Value(std::int64_t(4096)));
}

}  // namespace
}  // namespace devices_test
