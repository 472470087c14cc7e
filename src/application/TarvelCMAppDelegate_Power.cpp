// TarvelCMAppDelegate: the power-management phases. A sleep request is held back until sleeping
// is safe (no modem connected, none ready to connect, no SDK open) and then allowed 5 s later, or
// allowed at the latest 26.5 s after it arrived; it is never refused.

#include <fmt/format.h>

#include "application/System_Sleep_Stages.h"
#include "application/TarvelCMAppDelegate.h"

namespace application {

// Delays the answer to a system sleep request while modems are busy. This method only records a
// notice; Receive_Power_Management_Phase_Notice has to be called repeatedly, first to copy the
// notice into seconds_30_Sleep and then to recheck until it permits the sleep. Both steps use
// Determine_Sleep_Safe_Immediately. A newer notice of any kind replaces the wait in progress.
void TarvelCMAppDelegate::Notify_Power_Management_Phase(std::uint32_t message, std::uint32_t argument) {
  notify_Power_Management_Phase_Pending = false;
  parts.Flush_Debug_Log();
  notify_Power_Management_Phase_Message = message;
  notify_Power_Management_Phase_Argument = argument;
  notify_Power_Management_Phase_Time = loop.now();
  notify_Power_Management_Phase_Pending = true;
}

// Without a backpanel only the modem test counts.
bool TarvelCMAppDelegate::Determine_Sleep_Safe_Immediately() {
  if (!Determine_All_Modems_Offline()) {
    Log_Error("Sleep not safe : modem connected , needs disconnect", "");
    return false;
  }
  if (!parts.Has_Backpanel()) return true;
  if (parts.Ready_Device().present) {
    Log_Error("Sleep not safe : modem attached and ready to connect , needs detach", "");
    return false;
  }
  if (parts.Current_Device_SDK_Started()) {
    Log_Error("Sleep not safe : modem attached and SDK open still , should SDK close first?", "");
    return false;
  }
  return true;
}

void TarvelCMAppDelegate::Receive_Power_Management_Phase_Notice() {
  Sleep_Record& s = seconds_30_Sleep;
  fnd::Date now = loop.now();
  if (notify_Power_Management_Phase_Pending) {
    notify_Power_Management_Phase_Pending = false;
    s.is_Sleep_Safe = false;
    s.message = notify_Power_Management_Phase_Message;
    s.argument = notify_Power_Management_Phase_Argument;
    s.start_Time = notify_Power_Management_Phase_Time;
    s.safe_Time.reset();
    s.next_Message_Time.reset();
    notify_Power_Management_Phase_Time.reset();
    // Other messages leave next_Message_Time empty, so later calls return early and nothing is
    // permitted for them.
    if (s.message == kIOMessageCanSystemSleep || s.message == kIOMessageSystemWillSleep) {
      s.is_Sleep_Safe = Determine_Sleep_Safe_Immediately();
      if (s.is_Sleep_Safe) s.safe_Time = now;
      if (s.is_Sleep_Safe) {
        Log_Error("Sleep seems to be allowed, but delaying 5 seconds anyways! (remove this block if not required)", "");
        // From here safe_Time drives the wait, not this flag: safe at 0 s means permission from 5
        // s.
        s.is_Sleep_Safe = false;
        s.delay_Answer_Time = 5.0;
      } else {
        // This figure only feeds the logged countdown; the actual cutoff is the 26.5 s test below.
        s.delay_Answer_Time = 26.0;
      }
      s.next_Message_Time = now;
      if (s.message == kIOMessageCanSystemSleep)
        Log_Error(fmt::format("Sleep not yet allowed ({:3.1f} seconds remaining) - CanSystemSleep?", s.delay_Answer_Time), "");
      else
        Log_Error(fmt::format("Sleep not yet allowed. BLOCKED ({:3.1f} seconds remaining) - SystemWillSleep", s.delay_Answer_Time), "");
    }
    parts.Flush_Debug_Log();
    return;
  }
  // Checks run at most once a second, and not at all when no request is waiting.
  if (!s.next_Message_Time || now.since(*s.next_Message_Time) < 1.0) return;
  s.next_Message_Time.reset();
  // Once safe_Time is set, safety is not tested again. A request first found safe at 10 s is
  // permitted from 15 s, even if a modem connects in between.
  if (!s.safe_Time) {
    s.is_Sleep_Safe = Determine_Sleep_Safe_Immediately();
    if (s.is_Sleep_Safe) {
      s.delay_Answer_Time = 5.0;
      s.safe_Time = now;
    } else if (s.start_Time && now.since(*s.start_Time) >= 26.5) {
      Log_Error("****** Sleep still blocked by us after too long of a delay. Allowing OS sleep NOW! *******", "");
      // A zero delay makes the test below pass in this same call.
      s.delay_Answer_Time = 0.0;
      s.safe_Time = now;
    } else {
      double remaining = s.delay_Answer_Time - (s.start_Time ? now.since(*s.start_Time) : 0.0);
      Log_Error(fmt::format("Sleep still not yet allowed by us. ({:3.1f} seconds remaining before we allow sleep)", remaining), "");
      parts.Flush_Debug_Log();
      s.next_Message_Time = now;
      return;
    }
  }
  // next_Message_Time was cleared above and is not set again here, so each request is permitted at
  // most once.
  if (now.since(*s.safe_Time) >= s.delay_Answer_Time) {
    Log_Error("PERMITTING OS TO FINALLY SLEEP NOW ! ********", "");
    parts.Flush_Debug_Log();
    if (system_Sleep_Stages) system_Sleep_Stages->Notify_OS_Powerchange_Permitted(s.argument, true);
  } else {
    Log_Error(fmt::format("Sleep still delayed by us, though seems possible. ({:3.1f} seconds remaining before we allow sleep)",
                          s.delay_Answer_Time - (now.since(*s.safe_Time))), "");
    parts.Flush_Debug_Log();
    s.next_Message_Time = now;
  }
}

}  // namespace application
