// TarvelCMAppDelegate: the three repeating timers, their guard words and the boost.
//
// A callback that leaves by an exception leaves its guard word at kTimer_Guard_Running; the next
// tick reports the block once and the timer stays idle. The exception itself is stopped at the
// timer's edge so that it never crosses the run loop.

#include <exception>

#include "application/TarvelCMAppDelegate.h"

namespace application {

namespace {
// Creates the controller's periodic timers and runs their work. Recreate_Periodic_Timer puts a
// timer on the run loop, its callback picks a tick method by index, and that method does its work
// inside Guarded_Tick. The index (0 animation, 1 slow, 2 slower) selects the matching row in
// timers and in the tables below, so their order must stay in step. A boost replaces a timer with
// a faster one, and later ticks put the normal interval back. The ticks also poll flags raised
// elsewhere, such as by the window callbacks, and clear them as they act.
constexpr double kIntervals[3] = {0.03030303030303, 1.0, 3.5};
// Seconds between ticks during a boost: the slow timer goes from 1.0 s to 0.4 s and the slower one
// from 3.5 s to 0.4 s.
constexpr double kBoost_Interval = 0.4;
// Indexed by timer, but the numbers in the text run the other way: index 0 reports Callback 3 and
// index 2 reports Callback 1.
const char* const kBlocked_Message[3] = {
    "SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 3. NSTimer is BLOCKED!",
    "SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 2. NSTimer is BLOCKED!",
    "SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 1. NSTimer is BLOCKED!",
};
const char* const kBoost_Name[3] = {"animation_Timer_Watchdog", "slow_Timer_Watchdog", "slower_Timer_Watchdog"};
}  // namespace

double TarvelCMAppDelegate::Normal_Interval(int which) const { return kIntervals[which]; }

bool TarvelCMAppDelegate::Recreate_Periodic_Timer(double interval, int which, bool recreating_Inside_Self) {
  if (which < 0 || which > 2) return false;
  Periodic_Timer& t = timers[which];
  // From outside its own tick, a timer whose guard word still says running is refused, which keeps
  // a blocked timer from being revived by a new one. A tick that replaces its own timer passes
  // true, because its guard word is rightly running at that moment.
  if (t.guard == kTimer_Guard_Running && !recreating_Inside_Self) return false;
  // The old timer has to leave the run loop first; otherwise both would fire and tick the same
  // slot.
  if (t.timer) {
    t.timer->invalidate();
    t.timer.reset();
  }
  // The callback holds a plain this pointer, so the controller must outlive the timer or
  // invalidate it first.
  t.timer = fnd::Timer::make(interval, true, [this, which](fnd::Timer&) {
    try {
      switch (which) {
        case 0: Awake_From_Animation_Timer_Watchdog(); break;
        case 1: Awake_From_Slow_Timer_Watchdog(); break;
        default: Awake_From_Slower_Timer_Watchdog(); break;
      }
    } catch (const std::exception&) {
    } catch (...) {
    }
  });
  if (t.timer) loop.addTimer(t.timer, fnd::ModeSet::DefaultAndModal());
  if (which == 0) Start_Animation_Schedule();
  return true;
}

template <typename Work>
void TarvelCMAppDelegate::Guarded_Tick(int which, Work&& work) {
  Periodic_Timer& t = timers[which];
  // This also turns away a tick that arrives while work() is still on the stack, for example out
  // of a nested run loop, so work() is not entered twice.
  if (t.guard == kTimer_Guard_Running) {
    if (!t.guard_Violated) {
      t.guard_Violated = true;
      Log_Error("============================", "");
      Log_Error(kBlocked_Message[which], "");
      Log_Error("============================", "");
    }
    return;
  }
  t.guard = kTimer_Guard_Running;
  work();
  // Must stay a plain statement after work(). A scope object that reset the word during unwinding
  // would erase the mark an exception leaves behind.
  t.guard = kTimer_Guard_Finished;
}

void TarvelCMAppDelegate::Speedup_Boost_All_Timers_Ten_Seconds() {
  Speedup_Boost_Slow_Timer_Ten_Seconds();
  Speedup_Boost_Slower_Timer_Ten_Seconds();
}

// The first call swaps in the fast timer and notes the start. A call during a boost only moves the
// start to now, so the boost lasts its full length from the latest request.
void TarvelCMAppDelegate::Speedup_Boost(int which) {
  Periodic_Timer& t = timers[which];
  if (!t.in_Speedboost) {
    t.in_Speedboost = false;
    t.speedboost_Start.reset();
    // True when the call comes out of this timer's own tick. After a reported block it is false,
    // so the recreation below is refused and no boost begins.
    bool inside = t.guard == kTimer_Guard_Running && !t.guard_Violated;
    if (!Recreate_Periodic_Timer(kBoost_Interval, which, inside)) return;
    t.speedboost_Start = loop.now();
    t.in_Speedboost = true;
    if (which == 1) Wake_Animation_Timer();  // its tick ends the boost too
  } else if (t.speedboost_Start) {
    t.speedboost_Start = loop.now();
  }
}

void TarvelCMAppDelegate::Slowdown_To_Normal_Speed_If_Needed(int which) {
  Periodic_Timer& t = timers[which];
  if (!t.in_Speedboost) return;
  if (t.speedboost_Start) {
    double elapsed = loop.now().since(*t.speedboost_Start);
    // A clock that was set back gives a negative value, which skips the length test and ends the
    // boost at once; waiting would stretch it by the size of the jump. An elapsed time of 4000 is
    // logged and then ends the boost too.
    if (elapsed >= 0) {
      if (elapsed <= kSpeedboost_Seconds) return;
      if (elapsed > 3600)
        Log_Error(std::string(kBoost_Name[which]) + "_Speedboost_Start base time jumped at least an hour. Odd, but OK", "");
    }
  } else {
    t.in_Speedboost = false;
    Log_Error(std::string(kBoost_Name[which]) + "_Speedboost_Start out of phase ! Corrupt memory ? Restarting timer.", "");
  }
  bool inside = t.guard == kTimer_Guard_Running && !t.guard_Violated;
  // Cleared before the timer is rebuilt, so a refused rebuild does not leave the slot marked as
  // boosted.
  t.in_Speedboost = false;
  t.speedboost_Start.reset();
  Recreate_Periodic_Timer(kIntervals[which], which, inside);
}

void TarvelCMAppDelegate::Awake_From_Animation_Timer_Watchdog() {
  Guarded_Tick(0, [&] {
    if (primary_Application_Mostly_Initialiazed && primary_Application_Fully_Initialiazed && !app_Quitting_Now) {
      parts.Animate_Skin_Items();
      if (parts.Has_Backpanel()) parts.Backpanel_Animation_Tick();
    }
    if (timers[1].in_Speedboost) Slowdown_Slow_Timer_To_Normal_Speed_If_Needed();
    // Comes last so that it plans from the state the steps above leave behind. An exception in one
    // of them skips it.
    Plan_Next_Animation_Tick();
  });
}

void TarvelCMAppDelegate::Awake_From_Slow_Timer_Watchdog() {
  Guarded_Tick(1, [&] {
    if (primary_Application_Mostly_Initialiazed) {
      Close_Splash_Screen_When_Ready();
      Receive_Power_Management_Phase_Notice();
      if (primary_Application_Fully_Initialiazed) {
        bool view = parts.Has_Backpanel();
        if (all_Windows_Should_Update_In_Case_White) {
          // Cleared before the redraw, so a request raised during the redraw survives until the
          // next tick.
          all_Windows_Should_Update_In_Case_White = false;
          if (view) parts.Backpanel_Redisplay();
        }
        Elevate_Deferred_Front_Process_If_Needed();
        parts.Copy_Embedded_Updates_Phase_2();
        Firmware_Updater_State_Machine();
        Prl_Updater_State_Machine();
        Issue_Internet_Path_Validation_Check_If_Needed();
        if (view) {
          parts.Backpanel_Slow_Periodic_Tasks();
          // During quitting the device check goes on only while a ready device is present, and it
          // pauses while the panel is being dragged or resized.
          if ((!app_Quitting_Now || parts.Ready_Device().present) && !parts.Backpanel_Dragging_Or_Resizing())
            parts.Device_Manager_Check_Fast_UI();
          // The GPS drawer's fields follow a new fix of the ready device.
          if (parts.Drawer_Attached()) parts.Drawer_Update_GPS_Data_If_Needed();
        }
        if (needs_Bottom_Drawer_Offsets_Reset) {
          needs_Bottom_Drawer_Offsets_Reset = false;
          if (view) {
            if (parts.Drawer_Attached()) parts.Drawer_Set_Offsets_And_Redisplay();
            parts.Backpanel_Redisplay();
          }
        }
        if (view && parts.Drawer_Attached()) parts.Drawer_Launch_Pending_GPS_Queued_Items();
        parts.Advance_Monitored_Launches();
        Autoclose_Software_Update_Progress_Window();
        if (cycle_Dynamically_To_Next_GUI_Skin_Soon) {
          cycle_Dynamically_To_Next_GUI_Skin_Soon = false;
          if (next_GUI_Skin_To_Load_Is_Same_Skin)
            Cycle_Dynamically_To_Same_GUI_Skin();
          else
            Cycle_Dynamically_To_Next_GUI_Skin();
          // Reset only after the cycle has run, because the choice above reads the same-skin flag
          // and both must keep their values until then.
          next_GUI_Skin_To_Load_Is_Same_Skin = false;
          next_GUI_Skin_To_Load_Is_Toggled_Miniview = false;
        }
      }
    }
    if (timers[1].in_Speedboost) Slowdown_Slow_Timer_To_Normal_Speed_If_Needed();
  });
}

void TarvelCMAppDelegate::Update_Diagnostics_Logs_For_Attached_Modems() {
  if (parts.Has_Backpanel()) parts.Dump_Current_Device_Diagnostics();
}

void TarvelCMAppDelegate::Awake_From_Slower_Timer_Watchdog() {
  Guarded_Tick(2, [&] {
    if (primary_Application_Mostly_Initialiazed) {
      bool view = parts.Has_Backpanel();
      bool quitting_Without_Device = app_Quitting_Now && !parts.Ready_Device().present;
      if (check_UI_And_Cached_UI_Needs_Recheck && view && !quitting_Without_Device) {
        check_UI_And_Cached_UI_Needs_Recheck = false;
        parts.checkSettings();
      }
      if (primary_Application_Fully_Initialiazed) {
        Update_Diagnostics_Logs_For_Attached_Modems();
        // A software update downloaded earlier is offered; while the user is busy with the
        // updater, the device and update work of this tick waits.
        const std::optional<bool> updater_Busy = parts.Update_Client_Offer_Pending_Software_Update();
        // No answer counts as not busy here, so the tests below also check updater_Busy itself.
        // Without an answer both are skipped, with false the work runs, and with true it waits.
        const bool still_Busy = updater_Busy.value_or(false);
        if (view && updater_Busy && !still_Busy) {
          Ask_To_Update_Active_Device_If_Firmware_Pending();
          Ask_To_Update_Active_Device_If_Prl_Pending();
          Firmware_Updater_State_Machine();
          Prl_Updater_State_Machine();
          if (!parts.Device_Manager_Resetting()) parts.Device_Manager_Periodic_Task();
          if (!parts.Backpanel_Dragging_Or_Resizing() && !quitting_Without_Device) {
            std::uint64_t now = Get_Raw_Nanosecond_Start_Time();
            // Runs the check at most once in 0.8 s, which matters at the boosted 0.4 s pace; at
            // 3.5 s the limit is normally long past. Zero means it has not run yet, and a clock
            // reading below the stored one counts as due.
            if (g_Timer_Start_Backpanel_checkUI == 0 || now < g_Timer_Start_Backpanel_checkUI ||
                now - g_Timer_Start_Backpanel_checkUI >= 800000000ull) {
              parts.Device_Manager_Check_UI();
              // Taken after the check, so the pause is measured from its end. A reading of 0
              // becomes 1, since 0 is kept for "not run yet".
              g_Timer_Start_Backpanel_checkUI = Get_Raw_Nanosecond_Start_Time();
              if (g_Timer_Start_Backpanel_checkUI == 0) g_Timer_Start_Backpanel_checkUI = 1;
            }
          }
        }
        if (view) {
          // While the launch test is still pending and nothing was reachable, neither branch runs
          // and the panel keeps its present setting.
          bool pending = false;
          bool reachable = parts.Was_Internet_Reachable_At_Launch(&pending);
          if (reachable)
            parts.Backpanel_Set_Internet_Connectivity_Possible(true);
          else if (!pending)
            parts.Backpanel_Set_Internet_Connectivity_Possible(false);
        }
        bool pending = false;
        bool up = Determine_A_Modem_Truly_Connected() || parts.Was_Internet_Reachable_At_Launch(&pending);
        if (updater_Busy && !still_Busy && up && !app_Quitting_Now && !Get_App_Sleeping_Soon())
          parts.Update_Client_Periodic(true);
      }
    }
    // Outside the start-up tests, so the logs are flushed while the application is still launching
    // as well.
    parts.Flush_Debug_Log();
    parts.Flush_Event_Log();
    if (timers[2].in_Speedboost) Slowdown_Slower_Timer_To_Normal_Speed_If_Needed();
  });
}

}  // namespace application
