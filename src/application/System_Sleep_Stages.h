#pragma once
// System_Sleep_Stages: the watcher of the system's power messages. Once registered
// (Initialize_Notifications) it hands each of the eight power messages the controller handles to
// the controller's Notify_Power_Management_Phase (every other message is ignored), and passes the
// controller's final answer back to the system (Notify_OS_Powerchange_Permitted). One registered
// watcher per process. Main thread only.

#include <cstdint>
#include <memory>

#include "application/Power_Source.h"

namespace application {

class TarvelCMAppDelegate;

class System_Sleep_Stages {
 public:
  // `init`: the controller (not owned) and the source of power messages.
  System_Sleep_Stages(TarvelCMAppDelegate* main_Delegate, std::unique_ptr<Power_Source> source);
  ~System_Sleep_Stages();
  System_Sleep_Stages(const System_Sleep_Stages&) = delete;
  System_Sleep_Stages& operator=(const System_Sleep_Stages&) = delete;

  bool Initialize_Notifications();
  bool Destroy_Notifications();
  bool Notify_OS_Powerchange_Permitted(std::uint32_t argument, bool permitted);
  bool Is_Registerred() const { return is_Registerred; }

  // `Sleep_Notification_Callback`: queues the eight handled messages with the controller.
  void Sleep_Notification_Callback(std::uint32_t message, std::uint32_t argument);
  // Whether the controller handles that message.
  static bool Is_Handled_Message(std::uint32_t message);

 private:
  TarvelCMAppDelegate* main_Delegate;
  std::unique_ptr<Power_Source> source;
  bool is_Registerred = false;
};

}  // namespace application
