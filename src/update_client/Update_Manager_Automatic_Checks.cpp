// Update_Manager: the two automatic-check timers, tested from the controller's slow watchdog
// tick, and the permit that reads the record of the last check.
#include <fmt/format.h>

#include <algorithm>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "settings_and_logs/NQLSettings.h"
#include "update_client/Update_Manager.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_client {

namespace {

// Both timers and the permit read time through the manager's loop, so their differences come from
// one clock; a null loop falls back to the calling thread's.
fnd::Date Now(fnd::RunLoop* loop) { return loop ? loop->now() : fnd::RunLoop::current().now(); }

// Looked up anew on each call and null when no controller fills the role, so callers test it.
app::Controller_Update_Check_Services* Check_Controller() {
  return app::Controller_Role<app::Controller_Update_Check_Services>();
}

// Without a device manager the answer is false, so its absence doesn't hold back a check.
bool Updating_Firmware_Or_Prl() {
  auto* devices = app::Controller_Role<app::Controller_Device_Manager_Services>();
  return devices && devices->Determine_Updating_Firmware_Or_Prl();
}

}  // namespace

// ------------------------------------------------------------------ long timer

void Update_Manager::Start_CCS_Eternal_Connection_Update_Timer() {
  // Only the start moment and the flag change; extra seconds left by an earlier test stay in
  // force.
  start_Weekly_Timer_CCS_Update_Date = Now(loop_);
  update_Recheck_Timer_Started = true;
}

void Update_Manager::Start_CCS_Eternal_Connection_Update_Timer_If_Needed() {
  // A running timer keeps its start moment, so repeated calls don't push the due time away.
  if (!update_Recheck_Timer_Started) Start_CCS_Eternal_Connection_Update_Timer();
}

void Update_Manager::Cache_CCS_Update_Timer_Limit() {
  std::uint32_t days = sal::NQLSettings::updateDays();
  if (days == 0) days = 1;
  // Keeps the product inside 32 bits: 40000 * 86400 is 3,456,000,000, while 50000 days would wrap.
  // The lower bound of 1 matters too, because a cached 0 means "not read yet" to the getter.
  if (days > 40000) days = 40000;
  cached_Auto_CCS_Long_Update_Timer = days * 86400u;
}

std::uint32_t Update_Manager::Get_Cached_Auto_CCS_Long_Update_Timer() {
  if (cached_Auto_CCS_Long_Update_Timer == 0) Cache_CCS_Update_Timer_Limit();
  return cached_Auto_CCS_Long_Update_Timer;
}

bool Update_Manager::Automatic_Check_Device_Test() {
  app::Controller_Update_Check_Services* controller = Check_Controller();
  // No controller or no device passes, since a check may use another network; a device that is
  // present must be Ready.
  if (!controller) return true;
  using Device = app::Controller_Update_Check_Services::Update_Check_Device;
  const Device device = controller->Get_Update_Check_Device(false);
  if (device == Device::None || device == Device::Ready) return true;
  if (device == Device::Not_Ready_For_Usage)
    app::Controller_Log("Warning : Bad Driver. Driver claimed OPEN, and SDK Open, and Current Ready Device, but FAILED to "
                        "report model or firmware version");
  return false;
}

void Update_Manager::Check_CCS_Eternal_Connection_Update_Timer_And_Update() {
  if (!update_Recheck_Timer_Started || !start_Weekly_Timer_CCS_Update_Date) return;
  const std::uint32_t period = Get_Cached_Auto_CCS_Long_Update_Timer();
  const double elapsed = Now(loop_).since(*start_Weekly_Timer_CCS_Update_Date);
  // The extra can be negative, which brings the due moment forward from the full period.
  const float due_After = static_cast<float>(period) + weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra;
  if (elapsed < due_After) return;
  // Each false return leaves the timer running, and the code after the call plans the retry.
  const auto start_Check = [&]() -> bool {
    if (sal::NQLSettings::updateMode() == 2) return false;
    app::Controller_Update_Check_Services* controller = Check_Controller();
    if (!controller || Updating_Firmware_Or_Prl()) return false;
    // The fetch needs the worker objects, so they are made before anything below can start it.
    Initialize_Update_Manager_If_Needed();
    if (!Logged_Timers_Permit_A_New_CCS_Access(false)) return false;
    if (!Automatic_Check_Device_Test()) {
      app::Controller_Log("Connected device not really ready for update check, either remove it and use another network "
                          "or wait for retry to show ready.");
      return false;
    }
    if (state_CCS_Update.major != 0) return false;
    // Cleared during the fetch so that a nested call returns at the first guard; the restart
    // afterwards counts from the fetch's return.
    Stop_CCS_Eternal_Connection_Update_Timer();
    app::Controller_Log("Starting CCS check : all : AUTOMATIC check #2 : Check_CCS_Eternal_Connection_Update_Timer_And_Update");
    app::Controller_Log(fmt::format("Starting CCS : seconds_To_Wait_For_Automatic_Update_Check = {:0.1f}", double(period)));
    app::Controller_Log(fmt::format("Starting CCS : weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra = {:0.1f}",
                                    double(weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra)));
    Fetch_CCS_XML_Update_List(controller, true);
    Start_CCS_Eternal_Connection_Update_Timer();
    return true;
  };
  (void)start_Check();
  weekly_Timer_CCS_Update_Checked_Once = true;
  const double elapsed_Now = Now(loop_).since(*start_Weekly_Timer_CCS_Update_Date);
  // Puts the next due moment 300 s from now, whether or not a check started. With a period of
  // 86400 and a refusal at 90000 s, the extra becomes 3900 and the timer is due at 90300. After a
  // started check elapsed is near 0, so the test returns in about 300 s and the permit's record
  // decides.
  weekly_Timer_CCS_Update_Checked_Total_Seconds_Extra =
      static_cast<float>(elapsed_Now - static_cast<double>(period) + kLong_Timer_Retry_Seconds);
}

// ------------------------------------------------------------------ short timer

void Update_Manager::Start_CCS_5_Minute_Connection_Update_Timer() {
  start_5_Minute_Timer_CCS_Update_Date = Now(loop_);
  update_CCS_5_Minute_Timer_Started = true;
}

void Update_Manager::Start_CCS_5_Minute_Connection_Update_Timer_If_Needed() {
  // The flag is false again once the short check has been spent, so a call after that begins a new
  // wait.
  if (!update_CCS_5_Minute_Timer_Started) Start_CCS_5_Minute_Connection_Update_Timer();
}

std::uint32_t Update_Manager::Get_Cached_Auto_CCS_Short_Update_Timer() {
  if (cached_Auto_CCS_Short_Update_Timer == 0) Cache_CCS_Update_Timer_Short_Limit();
  return cached_Auto_CCS_Short_Update_Timer;
}

void Update_Manager::Check_CCS_5_Minute_Connection_Update_Timer_And_Update() {
  if (!update_CCS_5_Minute_Timer_Started || !start_5_Minute_Timer_CCS_Update_Date) return;
  const double elapsed = Now(loop_).since(*start_5_Minute_Timer_CCS_Update_Date);
  if (elapsed < kShort_Timer_Minimum_Seconds) return;
  app::Controller_Update_Check_Services* controller = Check_Controller();
  // Comes before the mode and busy tests, so the connection is recorded even when no check may
  // start.
  if (controller && controller->Determine_A_Modem_Truly_Connected()) controller->Store_First_Genuine_Connection_Event();
  // With the cached limit of 10 s, the 60 s minimum above is what decides.
  if (elapsed < Get_Cached_Auto_CCS_Short_Update_Timer()) return;
  if (sal::NQLSettings::updateMode() == 2) {
    // Marked as done, but the timer keeps running, so a later call under another mode can still
    // reach the check.
    Set_Already_Did_CCS_Check_Once_This_Boot(true);
    return;
  }
  Initialize_Update_Manager_If_Needed();
  if (!controller || Updating_Firmware_Or_Prl()) return;
  if (state_CCS_Update.major != 0) {
    // The timer is still running here and each call tries again, so the counter stops the log
    // after ten lines.
    if (already_Busy_CCS_Debug_Counter < 10) {
      ++already_Busy_CCS_Debug_Counter;
      app::Controller_Log(
          "IGNORE: Check_CCS_5_Minute_Connection_Update_Timer_And_Update : Skipping update ( CCS logic already busy )");
    }
    return;
  }
  // From here the attempt is spent: a refusal by the permit or the device test is not retried by
  // this timer, unlike the returns above.
  Stop_CCS_5_Minute_Connection_Update_Timer();
  Set_Already_Did_CCS_Check_Once_This_Boot(true);
  if (!Logged_Timers_Permit_A_New_CCS_Access(true)) return;
  if (!Automatic_Check_Device_Test()) {
    app::Controller_Log(
        "Cancelling CCS check : AUTOMATIC check : Check_CCS_5_Minute_Connection_Update_Timer_And_Update : DEVICE SDK NOT "
        "REALLY OPEN!");
    app::Controller_Log("Connected device not really ready for update check, either remove it and use another network or "
                        "wait for retry to show ready.");
    return;
  }
  app::Controller_Log("Starting CCS check : all : AUTOMATIC check : Check_CCS_5_Minute_Connection_Update_Timer_And_Update");
  app::Controller_Log(
      fmt::format("Starting CCS : cached_Auto_CCS_Short_Update_Timer = {:0.1f}", double(Get_Cached_Auto_CCS_Short_Update_Timer())));
  Fetch_CCS_XML_Update_List(controller, true);
}

// ------------------------------------------------------------------ permit

bool Update_Manager::Logged_Timers_Permit_A_New_CCS_Access(bool) {
  // The parameter is unnamed because both timers get the same answer.
  app::Controller_Update_Check_Services* controller = Check_Controller();
  if (!controller) return true;
  update_content::Update_Manager_Receipts* receipts = controller->Get_Update_Manager_Receipts();
  bool had = false;
  std::optional<fnd::Date> date;
  if (receipts && receipts->Get_Preference_Had_CCS_Good_Check(&had, &date)) {
    // A record without a date can't be aged, so it doesn't block.
    if (!date) return true;
    const double age = Now(loop_).since(*date);
    if (age >= static_cast<double>(Get_Cached_Auto_CCS_Long_Update_Timer())) return true;
    // A date over one second ahead, as after the clock is set back, could block checks until that
    // date passes; the record is rewritten with its result kept, and this call refuses.
    if (age < -1.0) {
      receipts->Set_Preference_Had_CCS_Good_Check(had);
      app::Controller_Log("NOTE: CCS records had irrational check date (future), so log time being set in preferences file "
                          "to this moment, but with success. not running this loop");
      return false;
    }
    // A good check blocks for the whole period; any other result blocks for only 540 s, so an age
    // of 300 is refused and 600 is permitted.
    if (had) return false;
    if (age >= 0 && age <= 540.0) return false;
    return true;
  }
  if (controller->Is_Product_Allowing_Auto_CCS_On_Very_First_Launch()) return true;
  // Writes a first record so that later calls can be judged by its age instead of ending here
  // again.
  if (receipts) receipts->Set_Preference_Had_CCS_Good_Check_Backdated(true, true);
  app::Controller_Log("NOTE: CCS has never been run before, so log time being set in preferences file to this moment, but "
                      "with success. not running this loop");
  return false;
}

}  // namespace update_client
