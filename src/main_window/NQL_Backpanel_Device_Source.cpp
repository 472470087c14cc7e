/*
 * Answers the back panel's questions about devices by passing each call to the shared manager or
 * to the device controller handed in, then reshaping the result for the panel. Out-parameters and
 * records become six-slot values, an empty string becomes nullopt, and the integer airplane mode
 * becomes a bool. Nothing is cached here, so an answer reflects the manager or device at the
 * moment of the call. A pointer from currentDevice or currentReadyDevice can go straight into the
 * per-device queries, because they accept null and give a neutral answer for it.
 */
#include "main_window/NQL_Backpanel_Device_Source.h"

#include "devices/DeviceController.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/NQLDeviceManager.h"

namespace main_window {

namespace {
// Flattens a record into slots 0 to 5 in the order wimax, modem_1, modem_2, wifi, ethernet,
// dialup_Analog. Position alone tells the slots apart, so a reader has to use the same order. A
// null record gives a value-initialized result, and callers need no null test of their own.
Six_Bars To_Six(const devices::Powerbars_Record* r) {
  if (!r) return {};
  return {r->wimax, r->modem_1, r->modem_2, r->wifi, r->ethernet, r->dialup_Analog};
}
}  // namespace

Six_Statuses NQL_Backpanel_Device_Source::Get_Enabled_Communications_Status() {
  // The braces clear all six slots before the manager gets their addresses, so a slot it leaves
  // alone still holds a defined value.
  Six_Statuses s{};
  manager.Get_Enabled_Communications_Status(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
  return s;
}

std::optional<std::string> NQL_Backpanel_Device_Source::connectionStateStringForDeviceOfTechnology(int technology) {
  std::string key = manager.connectionStateStringForDeviceOfTechnology(technology);
  // An empty string is the manager's sign for having no text; callers test for presence and never
  // receive an empty key.
  if (key.empty()) return std::nullopt;
  return key;
}

bool NQL_Backpanel_Device_Source::Is_Wimax_Technology_Probably_Scanning() {
  return manager.Is_Wimax_Technology_Probably_Scanning();
}
bool NQL_Backpanel_Device_Source::Modified_Is_Wimax_Technology_Probably_Scanning() {
  return manager.Modified_Is_Wimax_Technology_Probably_Scanning();
}
bool NQL_Backpanel_Device_Source::isBlockingOpenSdkAnimation() { return manager.isBlockingOpenSdkAnimation(); }
bool NQL_Backpanel_Device_Source::isDeviceResetting() { return manager.isDeviceResetting(); }
bool NQL_Backpanel_Device_Source::isDeviceResettingDualDevice() { return manager.isDeviceResettingDualDevice(); }
bool NQL_Backpanel_Device_Source::isWaitingForWiMAX() { return manager.isWaitingForWiMAX(); }
bool NQL_Backpanel_Device_Source::Is_Any_Wimax_Technology_Dual_Mode() { return manager.Is_Any_Wimax_Technology_Dual_Mode(); }
// Any nonzero mode reads as on, while the setter below writes only 1 or 0; a mode of 2 would read
// as true and be stored as 1 if written back.
bool NQL_Backpanel_Device_Source::getAirplaneMode() { return manager.getAirplaneMode() != 0; }
void NQL_Backpanel_Device_Source::setAirplaneMode(bool on) { manager.setAirplaneMode(on ? 1 : 0); }
void NQL_Backpanel_Device_Source::setAutoConnect(bool on) { manager.setAutoConnect(on); }
bool NQL_Backpanel_Device_Source::Has_Attached_Device_For_Technology(const std::string& catagory) {
  // Only the presence of a match counts; the device found is not handed on.
  return manager.findAttachedDeviceForTechnology(catagory, true) != nullptr;
}
devices::DeviceController* NQL_Backpanel_Device_Source::currentDevice() { return manager.currentDevice(); }
devices::DeviceController* NQL_Backpanel_Device_Source::currentReadyDevice() { return manager.currentReadyDevice(); }
int NQL_Backpanel_Device_Source::Determine_Service(devices::DeviceController* device) {
  // Null is answered here with 0, so the manager's routine is reached only with a real device.
  return device ? manager.Determine_Service(device) : 0;
}
std::string NQL_Backpanel_Device_Source::getHardwareCatagory(devices::DeviceController* device) {
  return device ? device->getHardwareCatagory() : std::string();
}
bool NQL_Backpanel_Device_Source::isModemLocked(devices::DeviceController* device) {
  // The && stops at a null device before anything is called on it, which makes no device the same
  // as not locked. The other yes-or-no device queries follow this pattern.
  return device && device->isModemLocked();
}
bool NQL_Backpanel_Device_Source::isSDKStarted(devices::DeviceController* device) {
  return device && device->isSDKStarted();
}
bool NQL_Backpanel_Device_Source::isConnected(devices::DeviceController* device) {
  return device && device->isConnected();
}
std::uint32_t NQL_Backpanel_Device_Source::getConnectTime(devices::DeviceController* device) {
  return device ? device->getConnectTime() : 0;
}
int NQL_Backpanel_Device_Source::connectionState(devices::DeviceController* device) {
  return device ? device->connectionState() : 0;
}
bool NQL_Backpanel_Device_Source::isRoaming(devices::DeviceController* device) { return device && device->isRoaming(); }
int NQL_Backpanel_Device_Source::getERI(devices::DeviceController* device) { return device ? device->getERI() : 0; }
std::optional<std::string> NQL_Backpanel_Device_Source::Profile_Name_For_Device(devices::DeviceController* device) {
  if (!device) return std::nullopt;
  // The lookup goes by the device's hardware category, not by the device itself, so two devices of
  // one category share a profile name. Anything but a dictionary means no profile, which is tested
  // before the value is indexed.
  fnd::Value profile = manager.findProfileForTechnology(device->getHardwareCatagory(), false);
  if (!profile.isDictionary()) return std::nullopt;
  return profile["Veldra Profile Name"].getString();
}
// The six values are copied out of the manager's record, so the result does not change when the
// record does.
Six_Bars NQL_Backpanel_Device_Source::getCachedPreviousPowerBars() { return To_Six(manager.getCachedPreviousPowerBars()); }
Six_Bars NQL_Backpanel_Device_Source::getCachedPreviousMaxPowerBars() {
  return To_Six(manager.getCachedPreviousMaxPowerBars());
}
unsigned NQL_Backpanel_Device_Source::previousPowerbarsDebugTotal() { return manager.previousPowerbarsDebugTotal(); }
void NQL_Backpanel_Device_Source::resetPowerBarsDebugCounts() { manager.resetPowerBarsDebugCounts(); }
void NQL_Backpanel_Device_Source::setCachedEriNeedsRedrawFlush(bool flush) { manager.setCachedEriNeedsRedrawFlush(flush); }
bool NQL_Backpanel_Device_Source::anyValidConnectionCheckingCurrentTechnology(bool checking_Current,
                                                                              bool check_Disabled) {
  // This question goes to the manager's device tree instead of the manager; without a tree the
  // answer is false.
  devices::Device_Manager_Tree* tree = manager.hardwareDataSource();
  return tree && tree->anyValidConnectionCheckingCurrentTechnology(checking_Current, check_Disabled);
}
void NQL_Backpanel_Device_Source::setAllowDevicesToStart(bool allow) { manager.setAllowDevicesToStart(allow); }
void NQL_Backpanel_Device_Source::checkUI() { manager.checkUI(); }
void NQL_Backpanel_Device_Source::userConnect() { manager.userConnect(std::string()); }
void NQL_Backpanel_Device_Source::userDisconnect() { manager.userDisconnect(std::string()); }

}  // namespace main_window
