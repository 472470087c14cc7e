#pragma once
// Fakes for the dual-mode and Sierra controller tests: a manager that also answers the dual-mode
// operations, a GPS manager that records what it is told, an application controller with feature
// values per query, and a 4G sibling whose answers are fields.

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devices/GPSManagerServices.h"
#include "support/Device_Controller_Fakes.h"
#include "support/GPSManagerServices_Defaults.h"

namespace devices_test {

// Setters that take a flag log it as ":YES" or ":NO" after the name, so an expected string must
// include that suffix, as in "setDualMode:YES".
class Dual_Mode_Manager : public Recording_Manager {
 public:
  DeviceController* sibling = nullptr;
  DeviceController* ready = nullptr;
  bool switchingTo3g = false, connectedBefore = false, showing4G = false;
  // Taken when the manager is constructed, so it must be created on the thread that runs the loop;
  // otherwise correct calls would count as coming from the wrong thread.
  std::thread::id loopThread = std::this_thread::get_id();
  bool offThread = false;

  // Notes a call from another thread, then passes the line on to the base. offThread is not set
  // back here, so one stray call stays visible until the end of the test.
  void showInfoString(const std::string& line) override {
    if (std::this_thread::get_id() != loopThread) offThread = true;
    Recording_Manager::showInfoString(line);
  }
  bool infoSaw(const std::string& line) const {
    return std::find(infoLines.begin(), infoLines.end(), line) != infoLines.end();
  }
  bool infoContains(const std::string& part) const {
    for (const auto& l : infoLines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Ignores which device asks: the sibling field is the answer for all of them, and null means
  // there is no sibling.
  DeviceController* findSiblingDevice(DeviceController*) override { return sibling; }
  DeviceController* currentReadyDevice() override { return ready; }
  void disconnect() override { calls.push_back("disconnect"); }
  void setDualMode(bool on) override { calls.push_back(on ? "setDualMode:YES" : "setDualMode:NO"); }
  // Sets the inherited flag as well as logging the call, so a test can check the resulting state
  // and not just the request.
  void setWaitFor3gDevice(bool on) override {
    waitingFor3g = on;
    calls.push_back(on ? "setWaitFor3gDevice:YES" : "setWaitFor3gDevice:NO");
  }
  void setWaitForWiMAXDevice(bool on) override {
    waitingForWiMAX = on;
    calls.push_back(on ? "setWaitForWiMAXDevice:YES" : "setWaitForWiMAXDevice:NO");
  }
  void setSwitchingTo3g(bool on) override {
    switchingTo3g = on;
    calls.push_back(on ? "setSwitchingTo3g:YES" : "setSwitchingTo3g:NO");
  }
  bool isSwitchingTo3g() override { return switchingTo3g; }
  void shouldBeConnected() override { calls.push_back("shouldBeConnected"); }
  bool hasConnected() override { return connectedBefore; }
  void selectDeviceWithIcon(int icon, bool switchPanel) override {
    calls.push_back("selectDeviceWithIcon:" + std::to_string(icon) + (switchPanel ? ":YES" : ":NO"));
  }
  void set3gFallback(bool on) override { calls.push_back(on ? "set3gFallback:YES" : "set3gFallback:NO"); }
  bool Is_Probably_Showing_4G_Panel_Items() override { return showing4G; }
  void setDisplayOMAMessage(DeviceController*, int phase) override {
    calls.push_back("setDisplayOMAMessage:" + std::to_string(phase));
  }
  void setDeviceResettingBeforeOMA() override { calls.push_back("setDeviceResettingBeforeOMA"); }
  void Inform_GUI_Modem_Attempting_Disconnect() override { calls.push_back("Inform_GUI_Modem_Attempting_Disconnect"); }
  void deviceDisconnected(DeviceController*) override { calls.push_back("deviceDisconnected"); }
  void Inform_GUI_Update_PRL_Result(int r) override { calls.push_back("Inform_GUI_Update_PRL_Result:" + std::to_string(r)); }
};

class Recording_GPS_Manager : public devices::GPSManagerServices_Defaults {
 public:
  std::vector<std::string> calls;
  void clearCurrentGPSDevice(DeviceController*) override { calls.push_back("clearCurrentGPSDevice"); }
  // A null device gets its own entry, which lets a test tell clearing by null from setting a real
  // device.
  void setCurrentGPSDevice(DeviceController* device) override {
    calls.push_back(device ? "setCurrentGPSDevice" : "setCurrentGPSDevice:nil");
  }
  void updateUI() override { calls.push_back("updateUI"); }
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

class Feature_App_Controller : public Recording_App_Controller {
 public:
  std::map<std::string, std::string> features;  // by the setting's id (the query's last ":=" part)
  // Looks up the text after the last ":=". The path "a:=b:=Mode" finds the entry "Mode", and a
  // path without ":=" is looked up whole. An id that was not set gives nullopt, which differs from
  // an entry set to an empty string.
  std::optional<std::string> Get_Feature(const std::string& path) override {
    const size_t at = path.rfind(":=");
    auto it = features.find(at == std::string::npos ? path : path.substr(at + 2));
    if (it == features.end()) return std::nullopt;
    return it->second;
  }
};

// The 4G side of a dual-mode modem.
class Sibling_Device : public Test_Device {
 public:
  using Test_Device::Test_Device;
  int state = devices::kStateIdle;
  bool started = true, lowPowerScanning = false;
  int barCount = 0;
  int lowPowerScans = 0, disconnects = 0, prepares = 0;

  int connectionState() override { return state; }
  bool isSDKStarted() override { return started; }
  // Counts the request and reports 0, but leaves `state` alone; a test that needs the sibling to
  // become idle must set the field itself.
  int disconnect() override {
    ++disconnects;
    return 0;
  }
  // Counts the call and still runs the controller's own code, so preparingForDisable reads the
  // controller's flag and not a copy kept here.
  void setPrepareForDisable() override {
    ++prepares;
    DeviceController::setPrepareForDisable();
  }
  bool preparingForDisable() const { return mPrepareForDisable; }
  void performLowPowerScan() override { ++lowPowerScans; }
  bool isDoingLowPowerScan() override { return lowPowerScanning; }
  int bars() override { return barCount; }
  std::string getHardwareCatagory() override { return devices::kCatagoryWiMAX; }
};

}  // namespace devices_test
