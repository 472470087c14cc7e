#pragma once
// The harmless answers of the services of the profile windows, for test fakes: no back panel, no
// connection started, every request dropped.

#include "profiles_and_gps/windows/Profiles_Window_Device.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"

namespace pgs_test {

class Profiles_Window_Services_Defaults : public pgs::Profiles_Window_Services {
 public:
  bool Has_Window_Backpanel() override { return false; }
  bool connectWithProfile(const fnd::Value&, bool, const std::string&) override { return false; }
  void checkAutoConnectTimer(double) override {}
  void refreshService() override {}
  void Change_State_Via_Enum_For_All_Service_Panels() override {}
  void Swap_Programmable_Apps_Icons_If_User_Defined() override {}
  void Swap_Programmable_Gps_Icons_If_User_Defined() override {}
  void Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value&, bool, long, bool) override {}
};

class Profiles_Window_Device_Defaults : public pgs::Profiles_Window_Device {
 public:
  std::optional<std::string> getHardwareCatagory() const override { return std::nullopt; }
  bool isSDKStarted() const override { return false; }
  bool hasSignal() const override { return false; }
  bool isConnected() const override { return false; }
  bool isLocked() const override { return false; }
};

}  // namespace pgs_test
