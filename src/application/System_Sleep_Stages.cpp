// System_Sleep_Stages: registration with the power source and hand-over of the messages.

#include "application/System_Sleep_Stages.h"

#include "application/TarvelCMAppDelegate.h"

namespace application {

namespace {
// The watcher whose messages count; a later Initialize_Notifications on another object takes its
// place.
System_Sleep_Stages* g_Registered_Watcher = nullptr;
}

System_Sleep_Stages::System_Sleep_Stages(TarvelCMAppDelegate* main_Delegate_, std::unique_ptr<Power_Source> source_)
    : main_Delegate(main_Delegate_), source(std::move(source_)) {}

System_Sleep_Stages::~System_Sleep_Stages() {
  if (is_Registerred) Destroy_Notifications();
  is_Registerred = false;
  // Covers a watcher whose registration failed: Destroy_Notifications was skipped for it, yet the
  // pointer may still name it.
  if (g_Registered_Watcher == this) g_Registered_Watcher = nullptr;
}

bool System_Sleep_Stages::Is_Handled_Message(std::uint32_t message) {
  switch (message) {
    case kIOMessageSystemWillPowerOff:
    case kIOMessageSystemWillNotPowerOff:
    case kIOMessageCanSystemSleep:
    case kIOMessageSystemWillSleep:
    case kIOMessageSystemWillNotSleep:
    case kIOMessageSystemHasPoweredOn:
    case kIOMessageSystemWillRestart:
    case kIOMessageSystemWillPowerOn:
      return true;
    default:
      return false;
  }
}

bool System_Sleep_Stages::Initialize_Notifications() {
  // Set before Register, because the callback drops messages for a watcher that is not the current
  // one, and a source may deliver during registration.
  g_Registered_Watcher = this;
  bool ok = source && source->Register([this](std::uint32_t message, std::uint32_t argument) {
    Sleep_Notification_Callback(message, argument);
  });
  if (!ok) {
    if (main_Delegate) main_Delegate->Log_Error("IORegisterForSystemPower failed", "");
    return false;
  }
  is_Registerred = true;
  return true;
}

bool System_Sleep_Stages::Destroy_Notifications() {
  if (source) source->Deregister();
  if (g_Registered_Watcher == this) g_Registered_Watcher = nullptr;
  is_Registerred = false;
  return true;
}

bool System_Sleep_Stages::Notify_OS_Powerchange_Permitted(std::uint32_t argument, bool permitted) {
  // The flag is set only after a source accepted the registration, so past this line the source
  // exists.
  if (!is_Registerred) return false;
  if (permitted)
    source->Allow_Power_Change(argument);
  else
    source->Cancel_Power_Change(argument);
  // True says that the answer was handed to the source, not that the system took it.
  return true;
}

void System_Sleep_Stages::Sleep_Notification_Callback(std::uint32_t message, std::uint32_t argument) {
  if (!Is_Handled_Message(message)) return;
  // A watcher that has been replaced or deregistered stays silent, even if its source still
  // delivers.
  if (g_Registered_Watcher != this || !main_Delegate) return;
  main_Delegate->Notify_Power_Management_Phase(message, argument);
}

}  // namespace application
