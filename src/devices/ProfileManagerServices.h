#pragma once
// What a device controller asks of the profile manager (`NQLProfileManager` `sharedProfileManager`).
// The profile manager registers itself with setShared() when it is made; shared() answers nullptr
// before, and the controller then behaves as if no profile existed.
//
// Main thread only.

#include <atomic>
#include <string>

#include "foundation/Value.h"

namespace devices {

class ProfileManagerServices {
 public:
  virtual ~ProfileManagerServices() = default;

  // `findProfileForTechnology:ignoreMode:`: the profile dictionary for a hardware category
  // ("CDMA Devices", "WiMAX", ...), or null.
  virtual fnd::Value findProfileForTechnology(const std::string& technology, bool ignoreMode) = 0;
  // `getCurrentProfile`: the profile of the connection in progress, or null.
  virtual fnd::Value getCurrentProfile() = 0;

  // >>> added with the device manager
  // `setCurrentProfile:` (null: none).
  virtual void setCurrentProfile(const fnd::Value& profile) = 0;
  // `profilesForTechnology:`: the stored profiles of a category, as an array (null: none).
  virtual fnd::Value profilesForTechnology(const std::string& technology) = 0;
  // `handleConnectionOptionsForCurrentProfile`: the current profile's launch options.
  virtual void handleConnectionOptionsForCurrentProfile() = 0;
  // <<<

  static ProfileManagerServices* shared() { return instance().load(std::memory_order_acquire); }
  static void setShared(ProfileManagerServices* manager) { instance().store(manager, std::memory_order_release); }

 private:
  static std::atomic<ProfileManagerServices*>& instance() {
    static std::atomic<ProfileManagerServices*> the{nullptr};
    return the;
  }
};

}  // namespace devices
