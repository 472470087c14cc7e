// TarvelCMAppDelegate: the termination question, the abort of update traffic and the last lines of
// the debug log.

#include "application/TarvelCMAppDelegate.h"

namespace application {

// Decides whether the program may end, stops update traffic and writes the closing log lines. With
// a back panel and no signal or earlier quit decision, a visible connection first brings up a
// warning that can cancel. The device manager is asked next, and only its reply 1 leads on to the
// traffic abort, the notice to the back panel, the quitting flag and Now. Log lines on this path
// are flushed at once, so the file shows the last step reached. applicationWillTerminate later
// writes the final diagnostics, if logging is active.
fnd::TerminateReply TarvelCMAppDelegate::applicationShouldTerminate() {
  bool view = parts.Has_Backpanel();
  // Asked to end by a signal (the session ending, Ctrl+C in a terminal): nobody is there to
  // answer, and the program ends without asking.
  const bool by_Signal = application && application->terminationSignal() != 0;
  if (!app_Quitting_Now && view && !by_Signal) {
    Ready_Device_State ready = parts.Ready_Device();
    if (ready.present && ready.connected && !ready.hidden_Connection) {
      int answer = parts.Display_Alert(Get_Multilanguage_String("kWarning"),
                                       Get_Multilanguage_String("kQuitAppWhileConnectedAlert"), true, true);
      if (answer == 1) return fnd::TerminateReply::Cancel;
    }
  }
  Log_Error("applicationShouldTerminate query by OS", "");
  parts.Flush_Debug_Log();
  if (view) {
    int reply = parts.Device_Manager_Ready_To_Terminate();
    // Reply 0 cancels and a value other than 0 or 1 answers Later. Both leave before the abort
    // below, so update traffic keeps running while the quit is undecided.
    if (reply != 1) return reply == 0 ? fnd::TerminateReply::Cancel : fnd::TerminateReply::Later;
  }
  Abort_All_Pending_Network_Data_For_Termination();
  Log_Error("Shutting wifi (if needed). ", "");
  parts.Flush_Debug_Log();
  if (view) parts.Backpanel_Notify_Starting_Quit();
  Log_Error("Quitting : sharedZVWifiManager closed, devices hanging up, gps server task closed, etc.", "");
  parts.Flush_Debug_Log();
  // Set only after the Cancel and Later exits are behind, so a refused quit does not leave the
  // flag raised from here.
  Set_App_Quitting_Now(true);
  return fnd::TerminateReply::Now;
}

// Delivers the final yes or no that a Later reply left open; without an application object it does
// nothing.
void TarvelCMAppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate) {
  if (application) application->replyToApplicationShouldTerminate(shouldTerminate);
}

void TarvelCMAppDelegate::Abort_All_Pending_Network_Data_For_Termination() {
  Log_Error("Force_Abort_Pending_CCS_Packets (if needed)", "");
  parts.Flush_Debug_Log();
  Force_Abort_Pending_CCS_Packets();
  Log_Error("Force_Abort_Pending_CCS_Packets finished (if needed)", "");
  parts.Flush_Debug_Log();
  if (!update_Manager_Made) return;
  bool pending = false;
  if (!parts.Was_Internet_Reachable_Reconfirmation(&pending) && pending) {
    Log_Error("NOTE : Was_Internet_Reachable_Reconfirmation : has a pending OS http call in thread. Closing thread while SCNetworkCheckReachabilityByName?", "");
    parts.Flush_Debug_Log();
  }
  // Cleared again so that a true left by the first check cannot be taken for the second one's
  // answer.
  pending = false;
  if (!parts.Was_Internet_Reachable_At_Launch(&pending) && pending) {
    Log_Error("NOTE : Was_Internet_Reachable_At_Launch : has a pending OS http call in thread. Closing thread while SCNetworkCheckReachabilityByName?", "");
    parts.Flush_Debug_Log();
  }
}

void TarvelCMAppDelegate::Force_Abort_Pending_CCS_Packets() {
  if (update_Manager_Made) parts.Abort_Pending_Update_Traffic();
}

void TarvelCMAppDelegate::Print_Final_Build_Cautions_To_Debuglog() {
  // Tested from 10_8 downwards, so one line is written: a product allowing both 10_8 and 10_6 gets
  // just the 10_8 notice.
  if (Is_Product_Allowing_OS_10_8_Reported_To_CCS())
    Log_Error("NOTICE : This product requires the corporate CCS remote update server to support OS 10_8 flag or IT WILL NEVER GET CODE UPDATES ! (NQL_OS_MAC_10_8)", "");
  else if (Is_Product_Allowing_OS_10_7_Reported_To_CCS())
    Log_Error("NOTICE : This product requires the corporate CCS remote update server to support OS 10_7 flag or IT WILL NEVER GET CODE UPDATES ! (NQL_OS_MAC_10_7)", "");
  else if (Is_Product_Allowing_OS_10_6_Reported_To_CCS())
    Log_Error("NOTICE : This product requires the corporate CCS remote update server to support OS 10_6 flag or IT WILL NEVER GET CODE UPDATES ! (NQL_OS_MAC_10_6)", "");
  else
    Log_Error("FINAL NOTE : This product expects the corporate CCS remote update server to not yet utilize the flag (NQL_OS_MAC_10_6)", "");
}

void TarvelCMAppDelegate::applicationWillTerminate() {
  // Stands before the logging test because the launches must be released even when no log is kept.
  parts.Release_Monitored_Launches();
  if (!parts.Logging_Active()) return;
  parts.Flush_Debug_Log();
  Update_Diagnostics_Logs_For_Attached_Modems();
  Print_Final_Build_Cautions_To_Debuglog();
  Log_Error("Terminating", "");
  parts.Flush_Debug_Log();
}

}  // namespace application
