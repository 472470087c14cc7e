// The controller's three repeating timers in virtual time: per-tick order, the boost, the guard
// words with the blocked-timer report, and ticks under a modal alert.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <stdexcept>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/QtBridge.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Drives the three repeating timers in virtual time. After Launch a test either calls a tick
// directly, which keeps the other timers' calls out of the record, or advances the clock and
// counts what the timers did. The boost from the launch is still active at first, so tests about
// the normal intervals let 20 seconds pass before they measure.
class AppControllerTimers : public ::testing::Test {
 protected:
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  // Declared last and so destroyed first, while the loop and the parts it works with still exist.
  std::unique_ptr<TarvelCMAppDelegate> controller;

  // Runs the full launch without checking for abandonment, since the default answers of parts let
  // it succeed, and then empties the record so that later counts contain ticks alone.
  void Launch() {
    controller = std::make_unique<TarvelCMAppDelegate>(parts, loop);
    controller->awakeFromNib();
    controller->applicationWillFinishLaunching();
    controller->applicationDidFinishLaunching();
    parts.calls.clear();
    parts.log.clear();
  }
  // One slow tick: its monitored launches make the update client's objects (the downloader).
  void Make_Update_Objects() {
    // The slower tick's device work and update checks wait for these objects. Calling the slow
    // tick directly makes them without moving the clock.
    controller->Awake_From_Slow_Timer_Watchdog();
    parts.calls.clear();
  }
  // Counts the blocked-timer reports for one callback. The number in the message is one higher
  // than the timer's index: timer 1 is reported as callback 2.
  int Blocked_Reports(int callback) const {
    std::string line = "SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback " +
                       std::to_string(callback) + ". NSTimer is BLOCKED!";
    return static_cast<int>(std::count(parts.log.begin(), parts.log.end(), line));
  }
};

// The tick is called by hand and the complete record is compared, so an extra call in any position
// fails as well as a changed order.
TEST_F(AppControllerTimers, SlowTickKeepsItsOrder) {
  Launch();
  parts.ready.present = true;
  controller->Set_All_Windows_Should_Update_In_Case_White();
  controller->Schedule_Internet_Path_Validation_Check();
  controller->Awake_From_Slow_Timer_Watchdog();
  EXPECT_EQ(parts.calls,
            (std::vector<std::string>{"Backpanel_Redisplay", "Copy_Embedded_Updates_Phase_2",
                                      "Start_Internet_Reachable_Reconfirmation", "Backpanel_Slow_Periodic_Tasks",
                                      "Device_Manager_Check_Fast_UI", "Advance_Monitored_Launches"}));
}

TEST_F(AppControllerTimers, SlowerTickKeepsItsOrderAndLimitsCheckUI) {
  Launch();
  // Without this the slower tick would leave out the device manager's work and the list below
  // would be shorter.
  Make_Update_Objects();
  controller->Set_Check_UI_And_Cached_UI_Needs_Recheck(true);
  controller->Awake_From_Slower_Timer_Watchdog();
  EXPECT_EQ(parts.calls,
            (std::vector<std::string>{"checkSettings", "Dump_Current_Device_Diagnostics",
                                      "Update_Client_Offer_Pending_Software_Update",
                                      "Device_Manager_Periodic_Task", "Device_Manager_Check_UI",
                                      "Backpanel_Set_Internet_Connectivity_Possible_NO", "Flush_Debug_Log",
                                      "Flush_Event_Log"}));
  // Boosted to 0.4 s, checkUI still runs at most once per 800 ms.
  parts.calls.clear();
  // The direct tick at 0 s ran checkUI. Ticks then follow at 0.4, 0.8, 1.2, 1.6 and 2.0 s. checkUI
  // is due again at 0.8 and 1.6, and the last tick comes too early, which gives 5 ticks and 2
  // checks.
  clock->advance(2.0);
  int slower_Ticks = parts.count("Device_Manager_Periodic_Task");
  EXPECT_EQ(slower_Ticks, 5);
  EXPECT_EQ(parts.count("Device_Manager_Check_UI"), 2);
}

// The automatic check needs a connected device and a program that is not quitting; the other two
// cases each take away one of these conditions.
TEST_F(AppControllerTimers, SlowerTickRunsTheAutomaticUpdateChecksOnlyWhileUpAndNotQuitting) {
  struct Case {
    const char* name;
    bool connected;
    bool quitting;
    int checks;
  } cases[] = {{"connected", true, false, 1}, {"quitting", true, true, 0}, {"offline", false, false, 0}};
  Launch();
  Make_Update_Objects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.ready = {true, c.connected, false};
    controller->Set_App_Quitting_Now(c.quitting);
    // Clears the previous case's calls, so that the count below belongs to a single tick.
    parts.calls.clear();
    controller->Awake_From_Slower_Timer_Watchdog();
    EXPECT_EQ(parts.count("Update_Client_Periodic"), c.checks);
  }
  controller->Set_App_Quitting_Now(false);
}

// Until the first slow tick's monitored launches have made the update client's objects there is no
// downloader: the slower tick's device work and update checks wait for it, and then run with
// nothing else asked of the program.
TEST_F(AppControllerTimers, SlowerTickDeviceWorkAndChecksStartOnceTheSlowTickMadeTheUpdateObjects) {
  Launch();
  parts.ready = {true, true, false};
  // No slow tick has run yet, so even with a connected device the slower tick has to leave this
  // work out.
  controller->Awake_From_Slower_Timer_Watchdog();
  EXPECT_EQ(parts.count("Device_Manager_Periodic_Task"), 0);
  EXPECT_EQ(parts.count("Update_Client_Periodic"), 0);
  controller->Awake_From_Slow_Timer_Watchdog();
  EXPECT_EQ(parts.count("Advance_Monitored_Launches"), 1);
  parts.calls.clear();
  controller->Awake_From_Slower_Timer_Watchdog();
  EXPECT_EQ(parts.count("Device_Manager_Periodic_Task"), 1);
  EXPECT_EQ(parts.count("Update_Client_Periodic"), 1);
}

// Each slower tick offers a software update downloaded earlier; while the user is busy with the
// updater (or there is no downloader), the device manager's periodic work and the update checks wait.
TEST_F(AppControllerTimers, SlowerTickOffersAPendingSoftwareUpdateAndWaitsWhileTheUserIsBusyWithIt) {
  struct Case {
    const char* name;
    // Three states: false for an idle updater, true for a busy one, and no value when there is no
    // downloader at all. Setting it directly replaces the slow tick that other tests use to make
    // the update objects.
    std::optional<bool> busy;
    int device_Work;
  } cases[] = {{"not busy", false, 1}, {"busy with the updater", true, 0}, {"no downloader", std::nullopt, 0}};
  Launch();
  parts.ready = {true, true, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.updater_Busy = c.busy;
    parts.calls.clear();
    controller->Awake_From_Slower_Timer_Watchdog();
    // The offer is made in all three cases, also when the rest of the tick's work has to wait.
    EXPECT_EQ(parts.count("Update_Client_Offer_Pending_Software_Update"), 1);
    EXPECT_EQ(parts.count("Device_Manager_Periodic_Task"), c.device_Work);
    EXPECT_EQ(parts.count("Update_Client_Periodic"), c.device_Work);
  }
  parts.updater_Busy = false;
}

// A controller that has seen nothing but awakeFromNib already has its timers. This test shows that
// its logs reach their files even if the launch never gets further.
TEST_F(AppControllerTimers, SlowerTickFlushesLogsBeforeStartUpHasFinished) {
  TarvelCMAppDelegate early(parts, loop);
  early.awakeFromNib();
  parts.calls.clear();
  // Start-up has not asked for the boost yet, so the slower timer runs at its normal 3.5 s and
  // fires exactly once in this time.
  clock->advance(3.5);
  EXPECT_EQ(parts.count("Flush_Debug_Log"), 1);
  EXPECT_EQ(parts.count("Flush_Event_Log"), 1);
  EXPECT_EQ(parts.count("Device_Manager_Periodic_Task"), 0);
}

TEST_F(AppControllerTimers, BoostLastsNineAndAHalfSecondsAfterTheLastRequest) {
  Launch();  // the launch itself boosts
  EXPECT_TRUE(controller->Get_Timer_In_Speedboost(1));
  clock->advance(5.0);
  controller->Speedup_Boost_All_Timers_Ten_Seconds();
  // Now at 14.4 s. Counted from the launch the boost would be long over, so its still being active
  // shows that the second request counts.
  clock->advance(9.4);
  EXPECT_TRUE(controller->Get_Timer_In_Speedboost(1));
  EXPECT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 0.4);
  // Ended by the first animation or slow tick after 9.5 s.
  clock->advance(0.2);
  EXPECT_FALSE(controller->Get_Timer_In_Speedboost(1));
  EXPECT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 1.0);
  // Half a second is longer than the boosted interval of 0.4 s, so timer 2 has ticked at least
  // once since the boost ran out and is back at its normal pace.
  clock->advance(0.5);
  EXPECT_FALSE(controller->Get_Timer_In_Speedboost(2));
  EXPECT_DOUBLE_EQ(controller->Get_Timer(2)->timeInterval(), 3.5);
}

// With the date set back by a minute, the time since the request is about -60 s. A plain test
// against 9.5 s would keep the boost going for more than another minute, so a negative age has to
// end it too.
TEST_F(AppControllerTimers, BoostEndsWhenTheClockGoesBack) {
  Launch();
  clock->setDate(clock->now().adding(-60.0));
  // Longer than one animation interval of about 0.03 s, so at least one tick gets the chance to
  // notice the change.
  clock->advance(0.05);
  EXPECT_FALSE(controller->Get_Timer_In_Speedboost(1));
}

// The guard word is set while a callback runs and reset when it finishes. An exception leaves it
// at its running value, the next tick takes that as blocked, and from then on the timer's work is
// skipped.
TEST_F(AppControllerTimers, TickThatThrowsBlocksOnlyItsOwnTimerAndReportsOnce) {
  Launch();
  clock->advance(20.0);  // boost over
  int throws = 1;
  // Throws on the first call and not on later ones. The timer nevertheless stays blocked, because
  // its callback no longer gets as far as this hook.
  parts.on_Slow_Tasks = [&] {
    if (throws-- > 0) throw std::runtime_error("slow task failed");
  };
  clock->advance(1.0);
  EXPECT_EQ(controller->Get_Timer_Guard(1), application::kTimer_Guard_Running);
  // The tick that throws reports nothing itself; the report comes from the following tick, which
  // finds the guard still set.
  EXPECT_EQ(Blocked_Reports(2), 0);
  clock->advance(1.0);
  EXPECT_EQ(Blocked_Reports(2), 1);
  // The report is framed by one separator above and one below.
  EXPECT_EQ(std::count(parts.log.begin(), parts.log.end(), "============================"), 2);
  parts.calls.clear();
  clock->advance(10.0);
  EXPECT_EQ(Blocked_Reports(2), 1);
  EXPECT_EQ(parts.count("Backpanel_Slow_Periodic_Tasks"), 0);
  // The other timers keep running.
  EXPECT_GT(parts.count("Backpanel_Animation_Tick"), 300);
  // Ten seconds hold two or three slower ticks at 3.5 s, and about 330 animation ticks at 33 a
  // second, which is why the bounds are loose.
  EXPECT_GT(parts.count("Device_Manager_Periodic_Task"), 1);
  // A boost request for the blocked timer is refused.
  controller->Speedup_Boost_Slow_Timer_Ten_Seconds();
  EXPECT_FALSE(controller->Get_Timer_In_Speedboost(1));
  EXPECT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 1.0);
}

// While the callback runs, its guard has the same value as that of a blocked timer. A request from
// inside the callback must still be accepted, unlike the one refused in the test above.
TEST_F(AppControllerTimers, BoostFromInsideTheSlowCallbackIsAllowed) {
  Launch();
  clock->advance(20.0);
  // Limits the hook to one request, so that the boost seen below comes from this one tick.
  bool asked = false;
  parts.on_Slow_Tasks = [&] {
    if (!asked) {
      asked = true;
      controller->Speedup_Boost_Slow_Timer_Ten_Seconds();
    }
  };
  clock->advance(1.0);
  EXPECT_TRUE(controller->Get_Timer_In_Speedboost(1));
  EXPECT_DOUBLE_EQ(controller->Get_Timer(1)->timeInterval(), 0.4);
  EXPECT_EQ(controller->Get_Timer_Guard(1), application::kTimer_Guard_Finished);
}

// Creates the one QApplication of the process on first use. Qt keeps references to argc and argv
// for the life of the application, so they are static, and the application itself is never
// deleted.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "timers_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A modal dialog runs its own nested event loop. The bridge must keep the run loop's timers going
// there, or logs and device work would stop for as long as an alert is open.
TEST_F(AppControllerTimers, TimersKeepFiringUnderAModalAlert) {
  Qt_App();
  fnd::QtBridge bridge(loop);
  Launch();
  clock->advance(20.0);
  parts.calls.clear();
  fnd::Mode inside;
  // Called while the controller's alert is up; it opens a real modal dialog in place of the
  // recorded one.
  parts.during_Alert = [&] {
    QDialog dialog;
    // A zero timeout fires once the dialog's own event loop is running, so the mode is read and
    // the clock advanced from inside it.
    QTimer::singleShot(0, &dialog, [&] {
      inside = loop.currentMode();
      clock->advance(3.5);
      // Ends exec(); without it the test would wait in the dialog forever.
      dialog.accept();
    });
    dialog.exec();
  };
  controller->Ask_User_To_Abort_Before_Nib_Unpack(1, "");
  EXPECT_EQ(inside, fnd::Mode::ModalPanel());
  // In 3.5 s without the boost the slow timer fires three times, the slower one once and the
  // animation timer about 115 times.
  EXPECT_EQ(parts.count("Backpanel_Slow_Periodic_Tasks"), 3);
  EXPECT_EQ(parts.count("Device_Manager_Periodic_Task"), 1);
  EXPECT_GE(parts.count("Backpanel_Animation_Tick"), 100);
}

}  // namespace
