/*
 * Answers the delegate interface without acting or remembering anything: commands have empty
 * bodies and queries return constants. No state is shared between the methods, so what a setter
 * receives never comes back from the matching getter. A test double derives from the class and
 * replaces the methods its test depends on. When a test needs a value to be set and then read, the
 * double has to override both sides and hold the value itself.
 */
#pragma once
// Test base: DeviceManagerDelegate with the harmless answer of every operation (nothing, NO, 0, nil; the weakest signal -125 dBm), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/DeviceManagerDelegate.h"

namespace devices {

// Each method is marked override, so an operation renamed or given other parameters in
// DeviceManagerDelegate stops this header from compiling, instead of leaving behind an unrelated
// method that nobody calls.
class DeviceManagerDelegate_Defaults : public DeviceManagerDelegate {
 public:
  // Stays null even after setCurrentDevice(), so code under test that uses the current device
  // needs a double that returns one.
  DeviceController* currentDevice() override { return nullptr; }
  void setCurrentDevice(DeviceController* device) override {}
  void showDeviceStatus(DeviceController* device) override {}
  void showConnectionInfo(DeviceController* device) override {}
  void showInfoString(const std::string& line) override {}
  void setDisconnectStatusMessage(const std::string& message) override {}
  void Recognize_Possibly_New_Device_States_And_Reorg_Views() override {}
  void checkUI() override {}
  void checkUIConnectDisconnectOnly() override {}
  void playEventSound(const std::string& settingKey) override {}
  void connect() override {}
  void userConnect() override {}
  void pppConnectionIsUp(DeviceController* device) override {}
  void setQuickCancelConnect(bool on) override {}
  bool isQuickConnectSet() override { return false; }
  int reconnectCount() override { return 0; }
  void checkAttemptReconnect(DeviceController* device) override {}
  void queueReconnectAttempt() override {}
  void checkAutoConnectTimer(double seconds) override {}
  void checkAutoConnect() override {}
  void setAutoConnect(bool on) override {}
  void stopConnectionRetries() override {}
  void stopConnectionRetriesAndTurnOffAutoConnect() override {}
  bool appTryingToTerminate() override { return false; }
  // Gives a value-initialized AuthorizationRef and asks for no rights, so relinquishRights() has
  // nothing to give back.
  AuthorizationRef acquireRights() override { return {}; }
  void relinquishRights() override {}
  void deviceAppeared(const fnd::Value& params) override {}
  void deviceDisappeared(const fnd::Value& params) override {}
  void Acknowledge_Device_Connecting(DeviceController* device) override {}
  void setStartBlockingOpenSdkAnimation() override {}
  void setBlockingOpenSdkAnimation(bool on) override {}
  bool isBlockingOpenSdkAnimation() override { return false; }
  void resetSearchMessageToggle() override {}
  bool searchMessageToggle() override { return false; }
  // Signals are negative dBm, so a floor this low lets ordinary strengths pass: -101 is above
  // -125. A test of the no-signal case has to raise it, for example to -100.
  int minSignalStrength() override { return -125; }
  bool isAirplaneModeOn() override { return false; }
  bool isWaitingForWiMAX() override { return false; }
  bool isWaitingFor3g() override { return false; }
  void Inform_GUI_Modem_Attempting_Disconnect() override {}
  void deviceDisconnected(DeviceController* device) override {}
  void Inform_GUI_Update_PRL_Result(int result) override {}
  bool isWaitingForReset() override { return false; }
  void queueDeviceReset(bool queued) override {}
  // Remains false after setDeviceResetting(true) and the calls around OMA, so code that waits for
  // a reset to show here needs its own override.
  bool isDeviceResetting() override { return false; }
  void setDeviceResetting(bool resetting) override {}
  void setDeviceResetting_deviceIsDualValid(bool resetting, bool deviceIsDualValid, bool deviceIsDual) override {}
  void clearLastERI() override {}
  bool deviceSupportsDSA(std::uint16_t vendor, std::uint16_t productID) override { return false; }
  void startOMA() override {}
  void queueActivationSuccessDialog(bool success) override {}
  bool isActivationSuccessDialogQueued() override { return false; }
  void doActivationSuccessDialog() override {}
  void clearDisplayOMAMessage() override {}
  void clearDeviceResettingBeforeOMA() override {}
  void setDeviceResettingAfterOMA() override {}
  bool isVenderSupported(std::uint16_t vendor, std::uint16_t productID) override { return false; }
  bool isVenderWiMAX(std::uint16_t vendor) override { return false; }
  // Reports no sibling for any device, so paths that pair a 3G device with a WiMAX one stay out of
  // a test unless the double supplies the partner.
  DeviceController* findSiblingDevice(DeviceController* device) override { return nullptr; }
  DeviceController* currentReadyDevice() override { return nullptr; }
  void disconnect() override {}
  void setDualMode(bool on) override {}
  void setWaitFor3gDevice(bool wait) override {}
  void setWaitForWiMAXDevice(bool wait) override {}
  void setSwitchingTo3g(bool on) override {}
  bool isSwitchingTo3g() override { return false; }
  void shouldBeConnected() override {}
  bool hasConnected() override { return false; }
  void selectDeviceWithIcon(int icon, bool switchPanel) override {}
  void set3gFallback(bool on) override {}
  bool Is_Probably_Showing_4G_Panel_Items() override { return false; }
  void setDisplayOMAMessage(DeviceController* device, int phase) override {}
  void setDeviceResettingBeforeOMA() override {}
  // Both lookup tables are default-constructed values with no entries filled in; a test that
  // converts readings through them must provide its own.
  fnd::Value cinrLookupTable() override { return {}; }
  fnd::Value rssiLookupTable() override { return {}; }
};

}  // namespace devices
