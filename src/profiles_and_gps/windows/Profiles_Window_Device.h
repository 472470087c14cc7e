#pragma once
// The device the profiles window works on: its hardware category (app::Dialog_Device) and the
// states that decide whether the window may connect with a profile.

#include "app_services/NQLWindowController.h"

namespace pgs {

class Profiles_Window_Device : public app::Dialog_Device {
 public:
  virtual bool isSDKStarted() const = 0;
  virtual bool hasSignal() const = 0;
  virtual bool isConnected() const = 0;
  virtual bool isLocked() const = 0;
};

}  // namespace pgs
