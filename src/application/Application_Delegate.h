#pragma once
// Application_Delegate: the application shell's delegate (NSApp's delegate in the original). A thin
// forwarding layer: it logs the application's life-cycle moments through the controller and hands
// the important ones to it; `tarvelCMAppDelegate` answers the controller (nullptr when none is
// connected, in which case nothing is logged and a quit goes ahead at once).
// Main thread only.

#include <cstdint>

#include "foundation/Application.h"

namespace application {

class TarvelCMAppDelegate;

class Application_Delegate : public fnd::ApplicationDelegate {
 public:
  Application_Delegate();
  // Connects the controller (the NIB outlet `main_Window_Delegate`); not owned.
  void Set_Main_Window_Delegate(TarvelCMAppDelegate* controller) { main_Window_Delegate = controller; }
  TarvelCMAppDelegate* tarvelCMAppDelegate() const { return main_Window_Delegate; }
  void awakeFromNib();

  void applicationWillFinishLaunching(fnd::Application&) override;
  void applicationDidFinishLaunching(fnd::Application&) override;
  fnd::TerminateReply applicationShouldTerminate(fnd::Application&) override;
  bool applicationShouldTerminateAfterLastWindowClosed(fnd::Application&) override { return false; }
  void applicationWillTerminate(fnd::Application&) override;
  void applicationWillHide(fnd::Application&) override { Log("applicationWillHide."); }
  void applicationDidHide(fnd::Application&) override { Log("applicationDidHide."); }
  void applicationWillUnhide(fnd::Application&) override { Log("applicationWillUnhide."); }
  void applicationDidUnhide(fnd::Application&) override { Log("applicationDidUnhide."); }
  void applicationWillBecomeActive(fnd::Application&) override;
  void applicationDidBecomeActive(fnd::Application&) override;
  // Activation reaches the controller every time (window callbacks and activation).
  void applicationWillResignActive(fnd::Application&) override;
  void applicationWillUpdate(fnd::Application&) override { ++applicationWillUpdate_Counter; }
  void applicationDidChangeScreenParameters(fnd::Application&) override {
    Log("applicationDidChangeScreenParameters.");
  }

  std::uint32_t Get_Will_Update_Counter() const { return applicationWillUpdate_Counter; }

 private:
  void Log(const char* line);

  TarvelCMAppDelegate* main_Window_Delegate = nullptr;
  std::uint32_t applicationDidBecomeActive_Counter = 0;
  std::uint32_t applicationWillBecomeActive_Counter = 0;
  std::uint32_t applicationWillUpdate_Counter = 0;
};

}  // namespace application
