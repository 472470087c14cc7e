// Application_Delegate: logging of the life-cycle moments and hand-over to the controller.

#include "application/Application_Delegate.h"

#include "application/TarvelCMAppDelegate.h"

namespace application {

Application_Delegate::Application_Delegate() { Log("App delegate waking from init"); }

// Lines logged while no controller is connected are dropped, not queued for later.
void Application_Delegate::Log(const char* line) {
  if (main_Window_Delegate) main_Window_Delegate->Log_Error(line, "");
}

void Application_Delegate::awakeFromNib() { Log("App delegate waking from nib"); }

// Logs before forwarding, so this line comes ahead of anything the controller logs during its own
// launch step.
void Application_Delegate::applicationWillFinishLaunching(fnd::Application&) {
  Log("applicationWillFinishLaunching.");
  if (main_Window_Delegate) main_Window_Delegate->applicationWillFinishLaunching();
}

void Application_Delegate::applicationDidFinishLaunching(fnd::Application&) {
  Log("applicationDidFinishLaunching.");
  if (main_Window_Delegate) main_Window_Delegate->applicationDidFinishLaunching();
}

// Without a controller nobody can object or delay, so the quit is granted at once; otherwise the
// controller's answer is returned unchanged.
fnd::TerminateReply Application_Delegate::applicationShouldTerminate(fnd::Application&) {
  Log("Termination check : applicationShouldTerminate.");
  if (!main_Window_Delegate) return fnd::TerminateReply::Now;
  // Runs on each termination request, before the controller decides, so it has happened even when
  // the answer is not to quit now.
  main_Window_Delegate->Speedup_Boost_All_Timers_Ten_Seconds();
  return main_Window_Delegate->applicationShouldTerminate();
}

void Application_Delegate::applicationWillTerminate(fnd::Application&) {
  Log("Terminating soon.");
  if (main_Window_Delegate) main_Window_Delegate->applicationWillTerminate();
}

void Application_Delegate::applicationWillBecomeActive(fnd::Application&) {
  // The counter serves as a once-only flag: it goes from 0 to 1 and stays there, so a second
  // activation logs nothing.
  if (applicationWillBecomeActive_Counter == 0) {
    applicationWillBecomeActive_Counter = 1;
    Log("applicationWillBecomeActive.");
  }
}

void Application_Delegate::applicationDidBecomeActive(fnd::Application&) {
  if (applicationDidBecomeActive_Counter == 0) {
    applicationDidBecomeActive_Counter = 1;
    Log("applicationDidBecomeActive.");
  }
  // window callbacks and activation
  if (main_Window_Delegate) main_Window_Delegate->Receive_Application_Did_Become_Active();
}

void Application_Delegate::applicationWillResignActive(fnd::Application&) {
  if (main_Window_Delegate) main_Window_Delegate->Receive_Application_Will_Resign_Active();
}

}  // namespace application
