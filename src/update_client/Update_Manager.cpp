// Update_Manager: creation, the worker objects, the facade, the variable timer and the technology
// texts.
#include "update_client/Update_Manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/ModalSession.h"
#include "update_client/Update_CCS_Update_List.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace update_client {

Update_Manager::Update_Manager(fnd::RunLoop* loop, Worker_Factories factories)
    : loop_(loop), factories_(std::move(factories)) {
  // Construction prepares the folders and the registry; the other workers wait for
  // Initialize_Update_Manager_If_Needed. The marker must start as idle, or the first tick would
  // take itself for a nested one.
  safety_Soft_Mutex_Reetry_Block = kTick_Idle_Marker;
  update_Manager_Memory_Initilized = false;
  safety_Soft_Mutex_Reetry_Block_Violated = false;
  application_Support_Folder.Create_Support_Folder();
  (void)application_Support_Folder.is_Support_Folder_Created();
  if (!update_Manager_Registry) {
    update_Manager_Registry = std::make_unique<update_content::Update_Manager_Registry>();
    update_Manager_Registry->Setup_Update_Manager_Registry(this);
  }
  // A failure here is logged and construction goes on, so a constructed manager does not prove
  // that the folders exist.
  if (!Recreate_Default_User_Storage_Area())
    app::Controller_Log("Could not create user storage area folders", "Update_Manager");
  // Both start dates take the same instant, read from the manager's own loop when it has one and
  // from the current run loop otherwise.
  const fnd::Date now = loop_ ? loop_->now() : fnd::RunLoop::current().now();
  start_Weekly_Timer_CCS_Update_Date = now;
  start_5_Minute_Timer_CCS_Update_Date = now;
}

Update_Manager::~Update_Manager() {
  // The timer goes first because its callback holds a plain pointer to this manager and steps
  // workers that are destroyed below. The explicit resets fix the order of destruction, whatever
  // the order of the member declarations.
  if (update_Manager_Variable_Timer) update_Manager_Variable_Timer->invalidate();
  update_Manager_Variable_Timer.reset();
  start_Weekly_Timer_CCS_Update_Date.reset();
  start_5_Minute_Timer_CCS_Update_Date.reset();
  application_Packages_Library.reset();
  update_Manager_URL_Builder.reset();
  update_Manager_Support.reset();
  update_Manager_Registry.reset();
  update_Manager_Bundle_Loader.reset();
  update_Manager_History.reset();
  update_Manager_Downloader.reset();
  update_CCS_Update_List.reset();
  update_Manager_GUI.reset();
  update_Manager_Download_Lists.reset();
}

void Update_Manager::Initialize_Update_Manager_If_Needed() {
  if (update_Manager_Memory_Initilized) return;
  // The flag is set before the work, so a facade call made by a worker during its setup returns at
  // once and does not build everything twice.
  update_Manager_Memory_Initilized = true;
  update_CCS_Update_List = std::make_unique<Update_CCS_Update_List>();
  // A factory may be absent, which leaves the worker null; the facade methods and the state
  // machine step test for that.
  if (factories_.make_Downloader) update_Manager_Downloader = factories_.make_Downloader();
  update_Manager_History = std::make_unique<Update_Manager_History>();
  update_Manager_Download_Lists = std::make_unique<Update_Manager_Download_Lists>();
  update_Manager_GUI = std::make_unique<Update_Manager_GUI>();
  update_Manager_Bundle_Loader = std::make_unique<Update_Manager_Bundle_Loader>(factories_.built_In_Libraries);
  if (factories_.make_Support) update_Manager_Support = factories_.make_Support();
  update_Manager_URL_Builder = std::make_unique<Update_Manager_URL_Builder>();
  // Warns when a factory was given but produced nothing; an absent factory is accepted silently.
  // Setup continues in both cases.
  if ((factories_.make_Downloader && !update_Manager_Downloader) || (factories_.make_Support && !update_Manager_Support))
    app::Console_Log("SERIOUS WARNING : Fatal Error : XML Support Module not loaded : Program should be aborted");
  // Every worker is created before the first one receives the manager, so a setup that asks the
  // manager for another worker can find it.
  if (update_Manager_Support) update_Manager_Support->Setup_Update_Manager_Support(this);
  update_CCS_Update_List->Setup_Update_Manager_Support(this);
  update_Manager_Bundle_Loader->Setup_Update_Manager_Support(this);
  if (update_Manager_Downloader) update_Manager_Downloader->Setup_Update_Manager_Support(this);
  update_Manager_History->Setup_Update_Manager_Support(this);
  update_Manager_Download_Lists->Setup_Update_Manager_Support(this);
  update_Manager_GUI->Setup_Update_Manager_Support(this);
  state_CCS_Update = {};
  state_Update_Lists = {};
  update_Manager_Variable_Timer_Fastest = false;
  // The timer is created and put to rest at once, since both machines have just been set to idle.
  // It keeps its slow schedule for a later wake-up.
  Schedule_Variable_Timer(kSlow_Interval);
  Rest_Variable_Timer_If_Idle();
}

// ---- facade

void Update_Manager::Fetch_CCS_XML_Update_List(const void* requester, bool sent_From_Automatic_Check) {
  Initialize_Update_Manager_If_Needed();
  Fetch_Limited_CCS_XML_Update_List(requester, sent_From_Automatic_Check, false, false);
}

void Update_Manager::Fetch_Limited_CCS_XML_Update_List(const void* requester, bool sent_From_Automatic_Check,
                                                       bool sent_From_Prl_Check, bool sent_From_Firmware_Check) {
  // Unlike the full fetch, this entry does not initialize the manager. Called before
  // initialization it finds no support object and returns without doing anything.
  if (!update_Manager_Support) return;
  // The library directories are prepared before the check engine is asked to start.
  Create_Best_Location_New_Empty_Library_Directories();
  update_Manager_Support->Fetch_CCS_XML_Update_List_If_Possible(requester, sent_From_Automatic_Check, sent_From_Prl_Check,
                                                                sent_From_Firmware_Check);
}

void Update_Manager::Download_Approved_CCS_XML_List(const void* requester, bool sent_From_Automatic_Check,
                                                    bool sent_From_Prl_Check, bool sent_From_Firmware_Check) {
  Initialize_Update_Manager_If_Needed();
  // Without a downloader the request is dropped, and the caller gets no sign of it.
  if (!update_Manager_Downloader) return;
  update_Manager_Downloader->Download_Approved_CCS_XML_List_If_Possible(requester, sent_From_Automatic_Check,
                                                                        sent_From_Prl_Check, sent_From_Firmware_Check);
}

bool Update_Manager::Determine_CCS_Updates_Active() {
  // A pure query: before initialization it answers false and creates no workers.
  return update_Manager_Support && update_Manager_Support->Determine_CCS_Updates_Active();
}

bool Update_Manager::Launch_Commandline_Task(Commandline_Task_Record* record, const std::string& executable_Path,
                                             const std::optional<std::string> (&arguments)[7],
                                             bool spawn_Definitely_Has_Mac_Gui) {
  Initialize_Update_Manager_If_Needed();
  // A missing downloader reads as a task that could not be launched.
  return update_Manager_Downloader &&
         update_Manager_Downloader->Launch_Commandline_Task(record, executable_Path, arguments, spawn_Definitely_Has_Mac_Gui);
}

bool Update_Manager::Is_Task_Still_Launched(Commandline_Task_Record* record) {
  Initialize_Update_Manager_If_Needed();
  return update_Manager_Downloader && update_Manager_Downloader->Is_Task_Still_Launched(record);
}

void Update_Manager::Delete_Temp_Task_Outputfile(Commandline_Task_Record* record) {
  Initialize_Update_Manager_If_Needed();
  if (update_Manager_Downloader) update_Manager_Downloader->Delete_Temp_Task_Outputfile(record);
}

app::Controller_Services* Update_Manager::Get_Cached_TarvelCMAppDelegate() {
  // A null result is not kept, so the lookup is repeated, and the warning logged, on each call
  // until a delegate exists.
  if (!cached_Main_Delegate) cached_Main_Delegate = app::tarvelCMAppDelegate();
  if (!cached_Main_Delegate)
    app::Console_Log("SERIOUS WARNING : Get_Cached_TarvelCMAppDelegate failed! (NSApp delegate not set)");
  return cached_Main_Delegate;
}

// ---- variable timer

void Update_Manager::Schedule_Variable_Timer(double interval) {
  // Replacing a timer does not stop the old one here, so callers invalidate it first. The callback
  // captures this, which is why the destructor has to invalidate the timer too.
  fnd::RunLoop& loop = loop_ ? *loop_ : fnd::RunLoop::current();
  // The timer also runs while a modal dialog is up, so that a check asked for from a dialog (the
  // settings window's "Check for Updates Now") goes on at once instead of when the dialog closes.
  update_Manager_Variable_Timer = loop.scheduleTimer(
      interval, true, [this](fnd::Timer&) { Awake_Update_Manager_Variable_Timer(); }, fnd::ModeSet::DefaultAndModal());
  // The due time of the first tick, on the uptime clock. Wake_Variable_Timer counts whole periods
  // from it to stay on the same schedule.
  variable_Timer_Origin = loop.clock().uptime() + interval;
}

bool Update_Manager::Get_Variable_Timer_Resting() const {
  // Resting means still valid but due in the distant future, which differs from having no timer.
  return update_Manager_Variable_Timer && update_Manager_Variable_Timer->isValid() &&
         update_Manager_Variable_Timer->fireDate() >= fnd::Date::distantFuture();
}

void Update_Manager::Rest_Variable_Timer_If_Idle() {
  // One busy machine is enough to keep the ticks coming, because both are stepped by the same
  // timer.
  if (state_CCS_Update.major != 0 || state_Update_Lists.major != 0) return;
  // Moving the fire date keeps the timer and its interval alive, so waking needs no new timer and
  // no new origin.
  if (update_Manager_Variable_Timer && update_Manager_Variable_Timer->isValid())
    update_Manager_Variable_Timer->setFireDate(fnd::Date::distantFuture());
}

void Update_Manager::Wake_Variable_Timer() {
  // A timer that is already ticking is left alone, so repeated wake calls cannot shift or delay
  // its next tick.
  if (!Get_Variable_Timer_Resting()) return;
  fnd::RunLoop* loop = update_Manager_Variable_Timer->runLoop();
  if (!loop) return;
  // The first tick on the schedule after now (a time on it counts as on it despite the rounding of
  // its sum: a millionth of a period).
  const double period = update_Manager_Variable_Timer->timeInterval();
  const double now = loop->clock().uptime();
  // With origin 10 and period 2, now = 13 gives floor(1.5) + 1 = 2 periods and a tick at 14. Now =
  // 12 also gives 14, the next tick and not the current one. Now = 5 gives -2, which is raised to
  // 0, so the first tick stays at 10.
  const double periods = std::max(0.0, std::floor((now - variable_Timer_Origin) / period + 1e-6) + 1);
  const double at = variable_Timer_Origin + periods * period;
  // The wait is worked out in uptime and then added to the loop's date, because the fire date is a
  // date and not an uptime.
  update_Manager_Variable_Timer->setFireDate(loop->now().adding(at - now));
}

double Update_Manager::Get_Variable_Timer_Interval() const {
  // A resting timer still reports its interval; 0.0 means there is no valid timer.
  return update_Manager_Variable_Timer && update_Manager_Variable_Timer->isValid()
             ? update_Manager_Variable_Timer->timeInterval()
             : 0.0;
}

void Update_Manager::Reset_Update_Manager_Variable_Timer_If_Logical(bool slow_Down) {
  if (!update_Manager_Variable_Timer || !update_Manager_Variable_Timer->isValid()) return;
  // True when the timer already runs at the wanted speed. Returning here keeps its schedule;
  // rebuilding it on each step would push the next tick back again and again.
  if (slow_Down == !update_Manager_Variable_Timer_Fastest) return;
  update_Manager_Variable_Timer_Fastest = !slow_Down;
  // The old timer must be invalidated before the new one is scheduled, or both could tick. The new
  // one also gets a new origin.
  update_Manager_Variable_Timer->invalidate();
  update_Manager_Variable_Timer.reset();
  Schedule_Variable_Timer(slow_Down ? kSlow_Interval : kFast_Interval);
}

// Steps one machine at most twice; false when it was idle (nothing called, no speed chosen).
bool Update_Manager::Step_Machine(bool engine) {
  // The reference lets the loop below see state changes that the worker makes during a call.
  Update_State_Pair& state = engine ? state_CCS_Update : state_Update_Lists;
  if (state.major == 0) return false;
  // A second call in the same tick lets a machine that need not wait go on without losing a timer
  // period. The loop ends early when the machine turns idle or asks to wait, and the limit of two
  // keeps a tick short.
  for (int call = 0; call < 2 && state.major != 0; ++call) {
    bool wait = false;
    if (engine) wait = update_Manager_Support && update_Manager_Support->State_Machine_CCS_Update(this);
    else wait = update_Manager_Downloader && update_Manager_Downloader->State_Machine_File_Downloader(this);
    if (wait) break;
  }
  // Slowing down takes both machines being idle. If the check has just ended while the downloader
  // is busy, the timer stays fast, or becomes fast if it was slow.
  if (state_CCS_Update.major == 0 && state_Update_Lists.major == 0)
    Reset_Update_Manager_Variable_Timer_If_Logical(true);
  else if (!update_Manager_Variable_Timer_Fastest)
    Reset_Update_Manager_Variable_Timer_If_Logical(false);
  return true;
}

void Update_Manager::Awake_Update_Manager_Variable_Timer() {
  // A set marker means an earlier tick has not finished normally. It is either still on the stack
  // below a dialog or was ended by an exception, and the modal depth tells these apart.
  if (safety_Soft_Mutex_Reetry_Block == kTick_Running_Marker) {
    // A dialog the tick runs modally (the updates found, an alert) lets the timer fire inside it:
    // the tick goes on once the dialog has ended.
    if (fnd::ModalSession::depth() > tick_Modal_Depth) return;
    // The report is written once, as the blocked timer would otherwise repeat it on every tick.
    if (!safety_Soft_Mutex_Reetry_Block_Violated) {
      safety_Soft_Mutex_Reetry_Block_Violated = true;
      app::Controller_Log("============================", "Update_Manager");
      app::Controller_Log("SERIOUS ERROR! An uncaught exception was ignored in the Timer Callback 6. NSTimer is BLOCKED!",
                          "Update_Manager");
      app::Controller_Log("============================", "Update_Manager");
    }
    return;
  }
  safety_Soft_Mutex_Reetry_Block = kTick_Running_Marker;
  // The depth is recorded before any step can open a dialog. It need not be 0, since the timer
  // also fires while another dialog is up.
  tick_Modal_Depth = fnd::ModalSession::depth();
  try {
    // The check engine goes first, so a download state set during its step is already handled by
    // the second call in the same tick.
    Step_Machine(true);
    Step_Machine(false);
  } catch (...) {
    // No exception crosses the run loop; the marker stays set and blocks every later tick.
    return;
  }
  safety_Soft_Mutex_Reetry_Block = kTick_Idle_Marker;
  // If a step has just replaced the timer with a slow one because both machines are idle, this
  // puts the new timer to rest.
  Rest_Variable_Timer_If_Idle();
}

// ---- technology texts

std::string Update_Manager::Copy_Update_Descriptive_String(Update_Technology_Type technology) {
  auto info = Get_Update_Technology_Info(technology);
  // An unknown technology number gives a printable word, so callers can use the text without a
  // test.
  return info ? info->descriptive : "undefined";
}

std::string Update_Manager::Copy_Update_User_Descriptive_String(Update_Technology_Type technology) const {
  auto info = Get_Update_Technology_Info(technology);
  return info ? info->user_Descriptive : "undefined";
}

bool Update_Manager::Determine_Technology_Always_One_Url(Update_Technology_Type technology) {
  // Without an application delegate the answer is false even for the three technologies named
  // below.
  if (!app::tarvelCMAppDelegate()) return false;
  return technology == k_Update_Software_Update || technology == k_Update_Firmware_Update ||
         technology == k_Update_PRL_Update;
}

std::string Update_Manager::Get_CCS_List_Size_Description(std::uint64_t bytes) const {
  // The unit changes at 2147483648 ("2.0 Gigabytes"), at 1572864 ("1.5 MBytes") and at 99999
  // ("97.7 KBytes"); 99998 is still written as "99998 Bytes". Values are divided by powers of
  // 1024, although the byte limit is close to a decimal 100000.
  if (bytes > 2147483647ull) return fmt::format("{:.1f} Gigabytes", static_cast<float>(bytes / 1073741824.0));
  if (bytes > 1572863ull) return fmt::format("{:.1f} MBytes", static_cast<float>(bytes / 1048576.0));
  if (bytes > 99998ull) return fmt::format("{:.1f}", static_cast<float>(bytes / 1024.0)) + " KBytes";
  return fmt::format("{} Bytes", bytes);
}

std::optional<std::string> Update_Manager::Extract_Best_Short_Description(const fnd::Value& description) {
  // A value that is no dictionary, an empty one and one without a string under the key all give
  // nullopt.
  if (!description.isDictionary() || description.size() == 0) return std::nullopt;
  if (const std::string* text = description["short_Description_01"].string()) return *text;
  return std::nullopt;
}

std::optional<std::string> Update_Manager::Extract_Best_Semi_Short_Description(const fnd::Value& description) {
  if (!description.isDictionary() || description.size() == 0) return std::nullopt;
  const std::string* text = description["short_Description_01"].string();
  // A text of four bytes or fewer counts as too short to be useful: "v2.1" is passed over for the
  // technology type, "v2.10" is returned.
  if (text && text->size() > 4) return *text;
  if (const std::string* type = description["technology_Type_01"].string()) return *type;
  // A filled dictionary without a usable text gives an empty string, so nullopt is left to mean
  // that there was no description at all.
  return std::string();
}

}  // namespace update_client
