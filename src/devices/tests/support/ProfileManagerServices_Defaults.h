#pragma once
// Test base: ProfileManagerServices with the harmless answer of every operation (no profiles, nothing kept), so that a test
// double overrides only what its test looks at. The program's implementers answer every operation
// themselves.

#include "devices/ProfileManagerServices.h"

namespace devices {

class ProfileManagerServices_Defaults : public ProfileManagerServices {
 public:
  fnd::Value findProfileForTechnology(const std::string& technology, bool ignoreMode) override { return {}; }
  fnd::Value getCurrentProfile() override { return {}; }
  void setCurrentProfile(const fnd::Value& profile) override {}
  fnd::Value profilesForTechnology(const std::string& technology) override { return {}; }
  void handleConnectionOptionsForCurrentProfile() override {}
};

}  // namespace devices
