/*
 * Stands in for the program around the controller: actions append their name to one list, and
 * questions are answered from public fields that a test sets beforehand. Because actions share the
 * calls list, a test can check their order as well as their number; log lines, console lines,
 * alerts and sounds go to lists of their own and have no order relative to calls. Many plain
 * questions leave no trace at all. A few methods do keep state, such as the selection window, the
 * attached drawer and the skin preferences, and some answers are worked out from the calls
 * recorded so far, so emptying calls in mid-test changes those answers too.
 */
#pragma once
// A Controller_Parts that records every call by name and answers from plain fields, so that tests
// set up one failure or one device state at a time and read back what the controller did.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "application/Controller_Parts.h"
#include "application/Device_Update_Parts.h"

namespace application_test {

using application::Ready_Device_State;
using application::Registry_Outcome;
using application::Support_Folder_State;

// One alert the controller asked for, stored in the order of asking. Start-up alerts, ordinary
// alerts and non-modal alerts all end up in the same list.
struct Alert_Record {
  unsigned kind = 0;  // start-up alert kind; 0 for an NQLAlert
  std::string message;
  std::string informative;
};

// The fields are public so that a test can change an answer between two steps of the controller.
// The defaults describe a launch where everything succeeds but no device is present unless
// Ready_Device_State says so by default. Raw pointer fields are borrowed: the class deletes none
// of them, so the test keeps the objects alive as long as the controller may ask for them.
class Recording_Controller_Parts : public application::Controller_Parts {
 public:
  // Entries are compared as whole strings. A method that adds its argument to the name must be
  // looked up with it, for example Backpanel_Set_Internet_Connectivity_YES; the bare name counts
  // 0.
  std::vector<std::string> calls;
  std::vector<std::string> console;
  std::vector<std::string> log;
  std::vector<Alert_Record> alerts;
  std::vector<std::string> abort_Panels;
  // Pairs of the registry's name and the number passed with it, in the order of the alerts.
  std::vector<std::pair<std::string, int>> registry_Alerts;

  // answers
  bool resource_Path = true;
  // The answer of Make_Resource_Path once Create_Feature_Folder has been recorded. Setting
  // resource_Path to false and leaving this true plays a first failure that creating the folder
  // cures.
  bool resource_Path_After_Folder = true;
  bool update_Manager = true;
  // A folder path with both flags set. Check_Support_Folder hands out a copy, so a test sets up a
  // failure by changing a member here before the call.
  Support_Folder_State support{std::string("/srv/support"), true, true};
  bool library_Directories = true;
  // The registries and the receipts each have their own outcome, so that one can fail while the
  // others are made and the controller's reaction can be tied to that one.
  Registry_Outcome machine_Registry = Registry_Outcome::Made;
  Registry_Outcome user_Registry = Registry_Outcome::Made;
  Registry_Outcome eternal_Registry = Registry_Outcome::Made;
  Registry_Outcome receipts = Registry_Outcome::Made;
  bool fingerprint_Exists = true;
  bool registry_Cache_Good = true;
  std::vector<std::string> unzippable;
  bool unzip_Ok = true;
  // Braces with one value make a list holding skin 0, not an empty list, so skin 0 has a
  // description by default and other skin numbers have none.
  std::vector<std::uint32_t> skins{0};
  bool skin_Choices = true;
  int skin_Preference = -1;
  int miniview_Preference = 0;
  // Holds the value 0, which is a choice of skin 0. A test that wants no stored choice sets
  // nullopt, which is a different answer.
  std::optional<std::uint32_t> fetched_Skin = 0u;
  bool skin_Engine = true;
  bool skin_Panels = true;
  Panel_Image_Read panel_Image = Panel_Image_Read::Read;
  bool missing_Image_Quits = false;
  // Names of the panel images reported missing. They are kept apart from alerts, so a count of
  // alerts does not include them.
  std::vector<std::string> missing_Image_Alerts;
  bool gps_Enabled = false;
  // Answers Has_Drawer_Manager and nothing else. Get_Drawer_Manager still returns null when this
  // is true, so the controller can follow its drawer path through the Drawer_ methods without a
  // real drawer object.
  bool drawer_Manager = false;
  bool drawer_Opening_Or_Open = false;
  bool drawer_GPS_Open = false;
  bool window = true;
  bool backpanel = true;
  int handshakes_Wanted = 0;  // -1: forever
  std::optional<std::string> version = std::string("3.2.1");       // the internal build version
  std::optional<std::string> main_Version = std::string("3.2");     // the Info.plist's main version
  bool already_Running = false;
  bool good_Update_Check = false;
  bool startup_Alert_Quits = true;
  int alert_Answer = 0;
  // Runs while an alert is notionally on screen, after the alert is recorded and before its answer
  // is returned. A test uses it to change fields or call the controller as a modal loop would. If
  // the hook causes another alert, it is entered again, so such a hook needs its own stop
  // condition.
  std::function<void()> during_Alert;
  Ready_Device_State ready;
  // Answers for the current device. The ready device's SDK question is answered from ready.present
  // instead, so the two can differ.
  bool sdk_Started = false;
  bool probably_Connected = false;
  bool truly_Connected = false;
  int ready_To_Terminate = 1;
  bool logging_Active = true;
  bool reachable_At_Launch = false;
  // Written through the pending pointer of Was_Internet_Reachable_At_Launch; reachable_At_Launch
  // is returned beside it, so a test can combine a result with a check that is still running.
  bool launch_Pending = false;
  bool reconfirmation_Pending = false;
  bool dragging = false;
  std::function<void()> on_Slow_Tasks;
  // the animation tick's work
  bool items_Could_Animate = true;
  // Without a value the backpanel names no next step of its own; with one, the value is passed on
  // unchanged.
  std::optional<double> clock_Next_Step;
  // Returned by copying the shared pointer, so the list stays alive while either the test or the
  // controller holds it. Empty means there is no list.
  std::shared_ptr<skin::Skin_Animation_List> animation_List;
  std::function<void()> on_Animate;
  // splash, device state hooks and launched programs
  std::optional<std::string> splash_Image = std::string("splash.png");

  // Counts exact matches over the whole history, so it also serves the methods below whose answer
  // depends on how often something has happened.
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  // Looks for the complete line. Part of a logged line does not match.
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool consoled(const std::string& line) const {
    return std::find(console.begin(), console.end(), line) != console.end();
  }
  // The calls in `names`, in the order they happened.
  std::vector<std::string> only(const std::vector<std::string>& names) const {
    // A filtered copy that keeps repeats: with calls A, B, A, C and names A and C the result is A,
    // A, C. The order of names has no effect, so a test can compare the result directly with the
    // sequence it expects and ignore unrelated calls.
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
    return out;
  }

  // Both overloads append to the same list. Literals take this one, and names built with an
  // argument take the string one.
  void R(const char* c) { calls.push_back(c); }
  void R(const std::string& c) { calls.push_back(c); }

  // firmware and PRL updates
  application::Device_Update_Parts* device_Updates = nullptr;
  // Null by default, so the controller has no update parts to ask. A test of firmware or PRL
  // updates points the field at its own double.
  application::Device_Update_Parts* Get_Device_Update_Parts() override { return device_Updates; }

  bool Make_Resource_Path() override {
    R("Make_Resource_Path");
    // The history decides which field answers, so the same method can fail first and succeed later
    // without the test stepping in between. With resource_Path false, the call before
    // Create_Feature_Folder gives false and the one after it gives resource_Path_After_Folder.
    return count("Create_Feature_Folder") ? resource_Path_After_Folder : resource_Path;
  }
  std::optional<std::string> Find_Splash_Image() override { return splash_Image; }
  void Create_Log_File_Header() override { R("Create_Log_File_Header"); }
  void Remove_Debug_Menu_Item() override { R("Remove_Debug_Menu_Item"); }
  // Recorded before the answer is given, as in the other Make_ methods, so a failed attempt still
  // shows up in calls.
  bool Make_Update_Manager() override { R("Make_Update_Manager"); return update_Manager; }
  void Start_Internet_Reachable_At_Launch() override { R("Start_Internet_Reachable_At_Launch"); }
  Support_Folder_State Check_Support_Folder() override { R("Check_Support_Folder"); return support; }
  bool Create_Library_Directories() override { R("Create_Library_Directories"); return library_Directories; }
  Registry_Outcome Make_Machine_Registry() override { R("Make_Machine_Registry"); return machine_Registry; }
  Registry_Outcome Make_User_Registry() override { R("Make_User_Registry"); return user_Registry; }
  void Make_Diagnostics_Logs() override { R("Make_Diagnostics_Logs"); }
  void Create_Feature_Folder() override { R("Create_Feature_Folder"); }
  void Make_Window_Helpers() override { R("Make_Window_Helpers"); }
  void Reload_Updatable_Files() override { R("Reload_Updatable_Files"); }
  void Make_Event_Log() override { R("Make_Event_Log"); }
  void Make_System_Sleep_Stages() override { R("Make_System_Sleep_Stages"); }
  std::vector<std::string> Get_List_Of_Unzippable_Skins() override { return unzippable; }
  // The list passed in is not kept. A test that cares which skins were left over has to override
  // this method.
  bool Unzip_And_Cache_All_Remaining_Skins(const std::vector<std::string>&) override {
    R("Unzip_And_Cache_All_Remaining_Skins");
    return unzip_Ok;
  }
  void Make_Monitored_Launches() override { R("Make_Monitored_Launches"); }
  void Make_Embedded_Updates_Installer() override { R("Make_Embedded_Updates_Installer"); }
  // Membership in skins decides. Skin_Description_Path does not look at that list and gives a path
  // for any number.
  bool Skin_Description_Exists(std::uint32_t skin) override {
    return std::find(skins.begin(), skins.end(), skin) != skins.end();
  }
  bool Make_Skin_Choices() override { R("Make_Skin_Choices"); return skin_Choices; }
  // Leaves skin_Choices alone, so a later Make_Skin_Choices gives the same answer as before.
  void Release_Skin_Choices() override { R("Release_Skin_Choices"); }
  std::optional<std::uint32_t> Fetch_User_Skin_Gui_Choice() override { return fetched_Skin; }
  int getSkinPreference() override { return skin_Preference; }
  // Writes the field that the getter reads, so the preference behaves like a stored one: what the
  // controller sets here it gets back on the next read, and a test can read it afterwards.
  void setSkinPreference(int skin) override { skin_Preference = skin; }
  int getSkinMiniviewPreference() override { return miniview_Preference; }
  void setSkinMiniviewPreference(int miniview) override { miniview_Preference = miniview; }
  void checkSettings() override { R("checkSettings"); }
  // The skin number is not recorded. Repeated attempts with different skins look alike in calls
  // and get the same answer until a test changes the field.
  bool Make_Skin_Engine(std::uint32_t) override { R("Make_Skin_Engine"); return skin_Engine; }
  void Release_Skin_Engine() override { R("Release_Skin_Engine"); }
  bool Load_All_Supported_Skin_Panels() override { R("Load_All_Supported_Skin_Panels"); return skin_Panels; }
  void Force_Detach_Unload_Of_Every_Window_Item() override { R("Force_Detach_Unload_Of_Every_Window_Item"); }
  // Answered from the field alone. Make_Main_Window does not set it and Window_Order_Out does not
  // clear it, so the test decides whether a window exists.
  bool Has_Window() override { return window; }
  bool Has_Backpanel() override { return backpanel; }
  void Make_Main_Window() override { R("Make_Main_Window"); }
  void Backpanel_Nib_Handshake() override { R("Backpanel_Nib_Handshake"); }
  void Backpanel_Will_Finish_Handshake() override { R("Backpanel_Will_Finish_Handshake"); }
  // Says yes until enough final hand-shakes are recorded. With handshakes_Wanted at 2 the answers
  // are true after none, true after one and false after two. A negative number is tested first,
  // because no count is below it and the comparison alone would end the hand-shakes at once
  // instead of asking for them forever.
  bool Backpanel_Needs_More_Handshakes() override {
    if (handshakes_Wanted < 0) return true;
    return count("Backpanel_Final_Handshake") < handshakes_Wanted;
  }
  void Backpanel_Final_Handshake() override { R("Backpanel_Final_Handshake"); }
  // The launch drawer's hand-shakes (the drawer itself: drawer_Manager).
  int drawer_Handshakes_Wanted = 0;
  void Drawer_Nib_Handshake() override { R("Drawer_Nib_Handshake"); }
  void Drawer_Will_Finish_Handshake() override { R("Drawer_Will_Finish_Handshake"); }
  // Works like the backpanel's question but has no case for forever: a negative number wanted
  // gives false on the first question, just as 0 does.
  bool Drawer_Needs_More_Handshakes() override { return count("Drawer_Final_Handshake") < drawer_Handshakes_Wanted; }
  void Drawer_Final_Handshake() override { R("Drawer_Final_Handshake"); }
  void Drawer_Initialize_For_Window_Attach() override {
    R("Drawer_Initialize_For_Window_Attach");
    // The attachment lasts: Drawer_Attached answers true from here on, and no method of this class
    // sets it back. A test that needs a detached drawer again clears the field itself.
    drawer_Attached = true;
  }
  void Repopulate_Launcher_Lists() override { R("Repopulate_Launcher_Lists"); }
  main_window::Drawer_Manager* Get_Drawer_Manager() override { return nullptr; }
  void Drawer_Update_GPS_Data_If_Needed() override { R("Drawer_Update_GPS_Data_If_Needed"); }
  void Drawer_Set_Offsets_And_Redisplay() override { R("Drawer_Set_Offsets_And_Redisplay"); }
  void Drawer_Launch_Pending_GPS_Queued_Items() override { R("Drawer_Launch_Pending_GPS_Queued_Items"); }
  main_window::Variable_String_Replacement* Get_Variable_String_Replacement() override { return nullptr; }
  void Backpanel_Late_Nib_Connections() override { R("Backpanel_Late_Nib_Connections"); }
  void Backpanel_Reset_Bounds() override { R("Backpanel_Reset_Bounds"); }
  void Window_Order_Out() override { R("Window_Order_Out"); }
  void Window_Make_Key_And_Order_Front() override { R("Window_Make_Key_And_Order_Front"); }
  void Backpanel_Redisplay() override { R("Backpanel_Redisplay"); }
  void Backpanel_Initialize_Post_Launch() override { R("Backpanel_Initialize_Post_Launch"); }
  void Backpanel_Initialization_After_App_Done_Launching() override {
    R("Backpanel_Initialization_After_App_Done_Launching");
  }
  void Backpanel_Notify_Starting_Quit() override { R("Backpanel_Notify_Starting_Quit"); }
  void Backpanel_Animation_Tick() override { R("Backpanel_Animation_Tick"); }
  bool Animate_Skin_Items() override {
    // Recorded before the hook runs, so a hook that counts calls sees the tick it is running in.
    // The answer is false whatever the hook did.
    R("Animate_Skin_Items");
    if (on_Animate) on_Animate();
    return false;
  }
  // Something animates unless a test says otherwise, so that the animation tick runs every 1/33 s.
  bool Skin_Items_Could_Animate() override { return items_Could_Animate; }
  std::optional<double> Backpanel_Animation_Next_Step() override { return clock_Next_Step; }
  void Backpanel_Slow_Periodic_Tasks() override {
    R("Backpanel_Slow_Periodic_Tasks");
    // Gives a test a place to act inside the periodic work, for instance to change an answer
    // between two steps of the same tick. An empty function is skipped, since calling one would
    // throw.
    if (on_Slow_Tasks) on_Slow_Tasks();
  }
  void Backpanel_Set_Internet_Connectivity(bool v) override {
    // The flag becomes part of the name, so the order in which connectivity was switched on and
    // off can be read from calls.
    calls.push_back(std::string("Backpanel_Set_Internet_Connectivity_") + (v ? "YES" : "NO"));
  }
  void Backpanel_Set_Internet_Connectivity_Possible(bool v) override {
    calls.push_back(std::string("Backpanel_Set_Internet_Connectivity_Possible_") + (v ? "YES" : "NO"));
  }
  bool Backpanel_Dragging_Or_Resizing() override { return dragging; }
  // Fixed values with the last member left empty, so what the controller derives from the
  // fingerprint is the same on every run.
  application::Installation_Fingerprint fingerprint{std::string("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"),
                                                    std::string("2026-01-02"), std::nullopt};
  bool fingerprint_Readable = true;
  // On failure the caller's record is left untouched. On success a null pointer is accepted and
  // just the yes is returned, so a caller may ask whether the fingerprint can be read without
  // taking it.
  bool Read_Installation_Fingerprint(application::Installation_Fingerprint* out) override {
    R("Read_Installation_Fingerprint");
    if (!fingerprint_Readable) return false;
    if (out) *out = fingerprint;
    return true;
  }
  // Independent of fingerprint_Readable, so a test can set up a fingerprint that exists but cannot
  // be read.
  bool Check_Guid_Fingerprint_Exists() override { return fingerprint_Exists; }
  bool Shared_Registry_Cache_Good() override { return registry_Cache_Good; }
  bool Make_Registry_From_Cache() override { R("Make_Registry_From_Cache"); return registry_From_Cache; }
  // Separate from registry_Cache_Good: the cache can be reported good and building the registry
  // from it can still fail.
  bool registry_From_Cache = true;
  Registry_Outcome Make_Eternal_Registry() override { R("Make_Eternal_Registry"); return eternal_Registry; }
  Registry_Outcome Make_Receipts() override { R("Make_Receipts"); return receipts; }
  bool Had_Good_Update_Server_Check() override { return good_Update_Check; }
  void Make_Modem_SDK_Driver_Checks() override { R("Make_Modem_SDK_Driver_Checks"); }
  void Load_User_GUI_Preferences() override { R("Load_User_GUI_Preferences"); }
  void Make_Device_History_Log() override { R("Make_Device_History_Log"); }
  bool Is_Already_Running() override { return already_Running; }
  void Register_Default_Display_Connection_Timer() override { R("Register_Default_Display_Connection_Timer"); }
  // The flag chooses between two versions that differ by default, 3.2.1 for internal and 3.2
  // otherwise, so using the wrong one shows in a test. Either can be nullopt to play a version
  // that cannot be found.
  std::optional<std::string> Get_Application_Version(bool internal) override { return internal ? version : main_Version; }
  void Start_Device_Manager() override { R("Start_Device_Manager"); }
  void Make_Hardware_Registration_Callbacks() override { R("Make_Hardware_Registration_Callbacks"); }
  Ready_Device_State Ready_Device() override { return ready; }
  bool Current_Device_SDK_Started() override { return sdk_Started; }
  bool Any_Technology_Probably_Connected() override { return probably_Connected; }
  bool Any_Technology_Truly_Connected() override { return truly_Connected; }
  // An int rather than a bool, passed on as set. The request is recorded each time, so repeated
  // attempts to quit can be counted.
  int Device_Manager_Ready_To_Terminate() override { R("Device_Manager_Ready_To_Terminate"); return ready_To_Terminate; }
  void Device_Manager_Periodic_Task() override { R("Device_Manager_Periodic_Task"); }
  void Device_Manager_Check_UI() override { R("Device_Manager_Check_UI"); }
  void Device_Manager_Check_Fast_UI() override { R("Device_Manager_Check_Fast_UI"); }
  void Device_Manager_Show_Device_Status() override { R("Device_Manager_Show_Device_Status"); }
  void Dump_Current_Device_Diagnostics() override { R("Dump_Current_Device_Diagnostics"); }
  void Stop_All_SDKs() override { R("Stop_All_SDKs"); }
  bool Logging_Active() override { return logging_Active; }
  void Flush_Debug_Log() override { R("Flush_Debug_Log"); }
  void Flush_Event_Log() override { R("Flush_Event_Log"); }
  // Goes to log even when logging_Active is false; that field is just the answer to
  // Logging_Active, and nothing is filtered here.
  void Write_Log_Line(const std::string& line) override { log.push_back(line); }
  void Release_Monitored_Launches() override { R("Release_Monitored_Launches"); }
  // As in the program: the monitored launches poll their tasks through the update manager, whose
  // first task operation makes the update client's objects, the downloader among them.
  void Advance_Monitored_Launches() override {
    R("Advance_Monitored_Launches");
    // The first advance turns a missing downloader into an idle one, nullopt into false, and
    // leaves a value the test has set, so true stays true. Later advances change nothing: a test
    // that puts updater_Busy back to nullopt after the first advance keeps nullopt unless it also
    // clears update_Objects_Made.
    if (!update_Objects_Made) {
      update_Objects_Made = true;
      if (!updater_Busy) updater_Busy = false;
    }
  }
  void Copy_Embedded_Updates_Phase_2() override { R("Copy_Embedded_Updates_Phase_2"); }
  void Abort_Pending_Update_Traffic() override { R("Abort_Pending_Update_Traffic"); }
  bool Was_Internet_Reachable_At_Launch(bool* pending) override {
    // A null pointer means the caller does not want to know about a pending check. The returned
    // value comes from its own field and is not changed by pending.
    if (pending) *pending = launch_Pending;
    return reachable_At_Launch;
  }
  bool Was_Internet_Reachable_Reconfirmation(bool* pending) override {
    if (pending) *pending = reconfirmation_Pending;
    // The reconfirmation can be shown as running or finished, but its result is fixed at
    // unreachable. A test that needs a successful one overrides the method.
    return false;
  }
  void Start_Internet_Reachable_Reconfirmation() override { R("Start_Internet_Reachable_Reconfirmation"); }
  void Update_Client_Periodic(bool) override { R("Update_Client_Periodic"); }
  // Three answers are possible: nullopt for no downloader, false for an idle one and true for a
  // busy one. Testing the optional alone does not tell idle from busy.
  std::optional<bool> Update_Client_Offer_Pending_Software_Update() override {
    R("Update_Client_Offer_Pending_Software_Update");
    return updater_Busy;
  }
  // The downloader's answer; nullopt: no downloader (as before the update client's objects are made).
  std::optional<bool> updater_Busy;
  bool update_Objects_Made = false;
  // Reports success and drops its three flags, so calls shows that a check was asked for but not
  // of which sort.
  bool Fetch_Update_Check(bool, bool, bool) override {
    R("Fetch_Update_Check");
    return true;
  }
  void Connect_For_Deferred_Update_Check() override { R("Connect_For_Deferred_Update_Check"); }
  // Presence alone counts as started here. Setting sdk_Started has no effect on this answer.
  bool Ready_Device_SDK_Started() override { return ready.present; }
  // Needs both a present device and ready_For_Usage. As the latter starts out true, a test that
  // sets ready.present gets a usable device, and clears ready_For_Usage to play a device whose
  // reports are still incomplete.
  bool Ready_Device_Ready_For_Usage() override { return ready.present && ready_For_Usage; }
  bool ready_For_Usage = true;  // the device history found the ready device's reports complete
  std::optional<fnd::Date> Ready_Device_Recent_Connect_Time() override { return std::nullopt; }
  // The alert is stored first so that during_Alert can already inspect it. The answer is read
  // after the hook has run, so the hook may choose it by setting startup_Alert_Quits. The last
  // flag is not recorded.
  bool Run_Startup_Alert(unsigned kind, const std::string& message, const std::string& informative, bool) override {
    alerts.push_back({kind, message, informative});
    if (during_Alert) during_Alert();
    return startup_Alert_Quits;
  }
  // Stored with kind 0, which separates it from start-up alerts with a nonzero kind. As there, the
  // hook runs before alert_Answer is read and can set the button that is pressed.
  int Display_Alert(const std::string& message, const std::string& info, bool, bool) override {
    alerts.push_back({0, message, info});
    if (during_Alert) during_Alert();
    return alert_Answer;
  }
  // Keeps the text and returns, so whatever the caller does after the panel still runs in the
  // test.
  void Run_Abort_Panel(const std::string& text) override { abort_Panels.push_back(text); }
  void Registry_Alert(const std::string& which, int number) override { registry_Alerts.emplace_back(which, number); }
  void Beep() override { R("Beep"); }
  void Console(const std::string& line) override { console.push_back(line); }

  // ---------------------------------------------------------------- menus, window callbacks and event records
  application::Menu_Validation_Facts menu_Facts;
  bool key_Window_Modal = false;
  bool key_Window = false;  // some window is key (Close_Key_Window answers it)
  // Without a value there is no content size to compare. Backpanel_Reset_Content_Size does not
  // write this field, so the size reported stays the same after a resize.
  std::optional<std::pair<double, double>> content_Size;
  std::pair<double, double> shape_Size{0, 0};
  bool drawer_Attached = false;
  // Titles added to the windows menu, in order. Adding the same title twice leaves two entries.
  std::vector<std::string> windows_Items;
  // Devices for the event records: the ready device and each device's snapshot.
  devices::DeviceController* ready_Controller = nullptr;
  // Keyed by the pointer's value. The devices are not dereferenced here, so a test needs distinct
  // addresses rather than working controllers.
  std::map<devices::DeviceController*, application::Event_Device_Facts> event_Devices;
  sal::Event_Text_Logs* event_Log = nullptr;
  sal::Registry_Eternal_Item_Management* eternal = nullptr;
  application::Menu_Validation_Facts Menu_Validation_State() override { return menu_Facts; }
  bool Key_Window_Is_Modal() override { return key_Window_Modal; }
  bool Close_Key_Window() override {
    // Without a key window nothing is recorded, so the entry in calls means that a window was
    // there to close. The field stays true afterwards, and a second call closes again unless the
    // test clears it.
    if (!key_Window) return false;
    R("Close_Key_Window");
    return true;
  }
  void Miniaturize_Main_Window() override { R("Miniaturize_Main_Window"); }
  std::optional<std::pair<double, double>> Main_Window_Content_Size() override { return content_Size; }
  std::pair<double, double> Backpanel_Unscaled_Shape_Size() override { return shape_Size; }
  void Backpanel_Reset_Content_Size(double width, double height) override {
    // Fractions are cut off, not rounded: 320.7 by 480.2 is recorded as
    // Backpanel_Reset_Content_Size_320x480. Sizes that differ by less than a point may therefore
    // give the same entry.
    calls.push_back("Backpanel_Reset_Content_Size_" + std::to_string(static_cast<int>(width)) + "x" +
                    std::to_string(static_cast<int>(height)));
  }
  bool Drawer_Attached() override { return drawer_Attached; }
  void Drawer_Reset_Offsets_And_Content_Size() override { R("Drawer_Reset_Offsets_And_Content_Size"); }
  void Backpanel_Window_Did_Resign_Key() override { R("Backpanel_Window_Did_Resign_Key"); }
  void Backpanel_Application_Did_Become_Active() override { R("Backpanel_Application_Did_Become_Active"); }
  void Backpanel_Application_Will_Resign_Active() override { R("Backpanel_Application_Will_Resign_Active"); }
  void Ready_Device_Stop_NMEA_Stream() override { R("Ready_Device_Stop_NMEA_Stream"); }
  void Add_Windows_Item(const std::string& title) override { windows_Items.push_back(title); }
  // The current device and the ready device are set independently. A test that wants one device in
  // both roles assigns the same pointer to both fields.
  devices::DeviceController* current_Controller = nullptr;
  std::optional<std::string> current_MAC_Address;
  devices::DeviceController* Current_Device_Controller() override { return current_Controller; }
  std::optional<std::string> Current_Device_MAC_Address() override { return current_MAC_Address; }
  devices::DeviceController* Current_Ready_Device_Controller() override { return ready_Controller; }
  pgs::Device_Dialogs* Get_Device_Dialogs() override { return device_Dialogs; }
  pgs::Device_Dialogs* device_Dialogs = nullptr;
  // Uses find rather than indexing, so asking about an unknown or null device adds no entry to the
  // map. Such a device gets default-built facts, the same as a device entered with no details.
  application::Event_Device_Facts Event_Device(devices::DeviceController* device) override {
    auto found = event_Devices.find(device);
    return found == event_Devices.end() ? application::Event_Device_Facts{} : found->second;
  }
  void Set_Recent_Connect_Time(devices::DeviceController*) override { R("Set_Recent_Connect_Time"); }
  sal::Event_Text_Logs* Get_Event_Log() override { return event_Log; }
  sal::Registry_Eternal_Item_Management* Get_Registry_Eternal_Item_Management() override { return eternal; }
  void Device_Manager_Toggle_Airplane_Mode() override { R("Device_Manager_Toggle_Airplane_Mode"); }
  // Mode and name are joined by an underscore, so mode 1 is recorded as
  // Device_Manager_Set_Airplane_Mode_1.
  void Device_Manager_Set_Airplane_Mode(int mode) override {
    calls.push_back("Device_Manager_Set_Airplane_Mode_" + std::to_string(mode));
  }
  void Device_Manager_Set_Auto_Connect(bool on) override {
    calls.push_back(std::string("Device_Manager_Set_Auto_Connect_") + (on ? "YES" : "NO"));
  }
  void Device_Manager_Reset_Search_Message_Toggle() override { R("Device_Manager_Reset_Search_Message_Toggle"); }
  void Open_Update_PRL_Window() override { R("Open_Update_PRL_Window"); }
  void Open_ERI_Window() override { R("Open_ERI_Window"); }
  void Run_Select_Device_Window() override { R("Run_Select_Device_Window"); }
  // Returns immediately, as if the dialog had opened and closed. A test sets the result before the
  // controller opens it.
  int Reveal_CCS_Override_Dialog() override {
    R("Reveal_CCS_Override_Dialog");
    return override_Dialog_Result;
  }
  int override_Dialog_Result = 1;  // the dialog's stop code when it closes without a choice
  void Reveal_Debug_CCS_User_Accept_Windows() override { R("Reveal_Debug_CCS_User_Accept_Windows"); }
  int accept_Dialog_Result = 2000;
  // State of the imitated selection window. Opening and closing change the first flag, the
  // autoclose timer sets the second, and the third is a test's way of cancelling everything from
  // inside a progress or failure report.
  bool selection_Window = false, selection_Autoclosing = false, selection_Full_Abort = false;
  int Run_CCS_User_Accept_Dialog(std::uint32_t invisible, std::uint32_t visible) override {
    // The two arguments follow the name after spaces, invisible before visible: 3 and 5 give
    // Run_CCS_User_Accept_Dialog 3 5. Swapped arguments therefore show up in a test.
    R("Run_CCS_User_Accept_Dialog " + std::to_string(invisible) + " " + std::to_string(visible));
    return accept_Dialog_Result;
  }
  void Open_CCS_User_Selection_Window(std::uint32_t invisible, std::uint32_t visible) override {
    R("Open_CCS_User_Selection_Window " + std::to_string(invisible) + " " + std::to_string(visible));
    // From here Has_CCS_User_Selection_Window answers true until the window is closed, so the
    // controller can be run through the whole life of the window.
    selection_Window = true;
  }
  bool Has_CCS_User_Selection_Window() override { return selection_Window; }
  void Close_CCS_User_Selection_Window() override {
    R("Close_CCS_User_Selection_Window");
    selection_Window = false;
  }
  // Writes 1 or 0 after a space, unlike the methods that append _YES or _NO. An expected entry has
  // to follow this form.
  void Set_CCS_User_Selection_Window_Closeable(bool on) override { R(std::string("Set_CCS_User_Selection_Window_Closeable ") + (on ? "1" : "0")); }
  void Set_CCS_User_Selection_Window_Cancelable(bool on) override { R(std::string("Set_CCS_User_Selection_Window_Cancelable ") + (on ? "1" : "0")); }
  void Set_CCS_User_Selection_Window_Autoclose_Timer(double seconds) override {
    R("Set_CCS_User_Selection_Window_Autoclose_Timer " + std::to_string(static_cast<int>(seconds)));
    // The timer takes effect just when a window is open; without one the flag becomes false. The
    // seconds are cut to a whole number for the record, so 4.9 appears as 4, and no real timer is
    // started.
    selection_Autoclosing = selection_Window;
  }
  bool Get_CCS_User_Selection_Window_Is_Autoclosing_Soon() override { return selection_Autoclosing; }
  void Mark_CCS_User_Selection_Window_Items_Aborted() override { R("Mark_CCS_User_Selection_Window_Items_Aborted"); }
  // The identifier in the record tells which row failed. The answer is the same field that
  // progress reports use, so one setting aborts from whichever comes next.
  bool Show_CCS_User_Selection_Window_Failure(const app::Update_Selection_Failure& failure) override {
    R("Show_CCS_User_Selection_Window_Failure " + std::to_string(failure.semi_Unique_Identifier));
    return selection_Full_Abort;
  }
  std::vector<double> selection_Percentages;  // what the rows were shown
  // Identifier and percentage go to two lists. The first progress entry in calls belongs to the
  // first percentage, and so on, so both lists have to be cleared together to stay in step.
  bool Show_CCS_User_Selection_Window_Progress(double percentage, const app::Update_Check_Progress_Item& report) override {
    R("Show_CCS_User_Selection_Window_Progress " + std::to_string(report.semi_Unique_Identifier));
    selection_Percentages.push_back(percentage);
    return selection_Full_Abort;
  }
  // Records the identifier and leaves the selection window's state alone; closing the window is a
  // separate call.
  void Abort_Update_Transfers(std::uint64_t id) override { R("Abort_Update_Transfers " + std::to_string(id)); }

  // ---------------------------------------------------------------- device state hooks and launched programs
  std::optional<std::string> prl_Version = std::string("1.0");
  std::vector<devices::DeviceController*> locked_Devices;
  std::uint32_t gps_Button_Counter = 0;
  bool gps_Device_Current = false;
  // Listed process ids resolve and others fail, so an empty list makes the look-up fail for all of
  // them.
  std::vector<std::int32_t> resolvable_Pids;  // pids whose window the look-up finds
  std::vector<std::uint64_t> raised;          // processes brought to the front
  int raise_Result = 0;
  // Each read is recorded, which lets a test check that the device was not asked again without
  // need. Nullopt plays a device whose versions cannot be read.
  std::optional<std::string> Read_Ready_Device_Modem_Versions() override {
    R("Read_Ready_Device_Modem_Versions");
    return prl_Version;
  }
  bool Device_Is_Modem_Locked(devices::DeviceController* device) override {
    // Null is ruled out before the search, so it counts as unlocked even if the list holds a null
    // pointer.
    return device && std::find(locked_Devices.begin(), locked_Devices.end(), device) != locked_Devices.end();
  }
  void Add_To_Device_History_List(devices::DeviceController*) override { R("Add_To_Device_History_List"); }
  void Drawer_Purge_Cached_GPS_GUI_States() override { R("Drawer_Purge_Cached_GPS_GUI_States"); }
  void Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel() override {
    R("Backpanel_Close_Attached_Bottom_Drawer_For_GPS_Panel");
  }
  void Backpanel_Notify_Device_Connecting(bool attached, devices::DeviceController*) override {
    // The flag is kept in the name and the device is dropped, so calls tells attaching from
    // detaching but not which device it was.
    calls.push_back(std::string("Backpanel_Notify_Device_Connecting_") + (attached ? "YES" : "NO"));
  }
  void Backpanel_Inform_Enterring_Disconnect_State() override { R("Backpanel_Inform_Enterring_Disconnect_State"); }
  std::uint32_t Backpanel_GPS_Button_Check_Counter() override { return gps_Button_Counter; }
  // Stores the value that the getter returns, so a controller that reads, adds one and writes back
  // really counts: from 0, three such rounds leave 3.
  void Backpanel_Set_GPS_Button_Check_Counter(std::uint32_t counter) override { gps_Button_Counter = counter; }
  void Backpanel_Show_Modem_Locked(bool locked) override {
    calls.push_back(std::string("Backpanel_Show_Modem_Locked_") + (locked ? "YES" : "NO"));
  }
  void Backpanel_Dim_GPS_Button() override { R("Backpanel_Dim_GPS_Button"); }
  void GPS_Manager_Update_UI() override { R("GPS_Manager_Update_UI"); }
  // Both outcomes are complete literals, so the shared window and the ordinary one are counted
  // separately.
  void Show_Profiles_Window(bool shared) override { R(shared ? "Show_Profiles_Window_Shared" : "Show_Profiles_Window"); }
  bool GPS_Manager_Has_Current_Device() override { return gps_Device_Current; }
  void Launch_DHCP_Server_Query(devices::DeviceController*, const std::optional<std::string>& name) override {
    // A missing name is written as (nil), with parentheses. The named attach of window items
    // further down writes nil without them, so expected entries differ between the two.
    calls.push_back("Launch_DHCP_Server_Query_" + name.value_or("(nil)"));
  }
  void Abort_DHCP_Server_Query() override { R("Abort_DHCP_Server_Query"); }
  int Get_Process_For_Pid(std::int32_t pid, std::uint64_t* process) override {
    R("Get_Process_For_Pid");
    // A failed look-up returns before the output is written, and the caller's value stays as it
    // was. The attempt is already in calls by then.
    if (std::find(resolvable_Pids.begin(), resolvable_Pids.end(), pid) == resolvable_Pids.end()) return -600;
    // The process number is the pid itself: 2222 gives 2222. A test can thus compare raised
    // directly with the pids it listed. The pointer may be null when the caller needs just the
    // result code.
    if (process) *process = static_cast<std::uint64_t>(pid);
    return 0;
  }
  int Set_Front_Process(std::uint64_t process) override {
    // Kept before the result is returned, so attempts that fail through a nonzero raise_Result are
    // listed too.
    raised.push_back(process);
    return raise_Result;
  }
  // ---------------------------------------------------------------- the objects and answers tests leave alone
  bool user_Admin = false;
  bool User_Is_Admin() override { return user_Admin; }
  // Both paths are the same by default. A test that has to tell which of the two was used gives
  // them different values.
  application::Override_Area_Paths override_Paths{std::string("/srv/override"), std::string("/srv/override")};
  application::Override_Area_Paths Get_Override_Area_Paths() override { return override_Paths; }
  sal::Registry_Item_Management* Get_Registry_Item_Management() override { return nullptr; }
  sal::User_Preference_Local_Item_Management* Get_User_Preference_Local_Item_Management() override { return nullptr; }
  bool Device_Manager_Resetting() override { return false; }
  // Independent of the Make_ outcomes: a registry reported as made does not fill this pointer, so
  // code that goes on to use the registry needs a test to supply one.
  update_content::Update_Manager_Registry* registry = nullptr;
  update_content::Update_Manager_Registry* Get_Update_Manager_Registry() override { return registry; }
  pgs::Profile_Update_Registry* Get_Profile_Update_Registry() override { return nullptr; }
  update_client::Update_Manager* Get_Update_Manager() override { return nullptr; }
  // The database object, as opposed to the receipts field, which is just the outcome reported by
  // Make_Receipts. Setting one does not change the other.
  update_content::Update_Manager_Receipts* receipts_Database = nullptr;
  update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return receipts_Database; }

  // ---------------------------------------------------------------- reloads after installed content
  // Kinds whose reload answers NO; the reloads asked, in order.
  std::vector<std::uint16_t> refused_Kinds;
  std::vector<std::uint16_t> reloaded_Kinds;
  bool Reload_Content_File(std::uint16_t kind) override {
    // Refused kinds are listed as well, because the kind is stored before the answer is looked up.
    // With kind 7 in refused_Kinds the call adds 7 here and returns false.
    reloaded_Kinds.push_back(kind);
    R("Reload_Content_File " + std::to_string(kind));
    return std::find(refused_Kinds.begin(), refused_Kinds.end(), kind) == refused_Kinds.end();
  }
  void Device_Manager_Load_Min_Signal_Strength() override { R("Device_Manager_Load_Min_Signal_Strength"); }
  void Profile_Manager_Reload_Carrier_Profiles() override { R("Profile_Manager_Reload_Carrier_Profiles"); }
  bool hotspot_Importer = true;
  bool tidewell_Launcher = true;
  // Set by the test alone. Launching and aborting are recorded but do not change it, so a test of
  // stop and restart moves the flag itself between the steps.
  bool tidewell_Running = false;
  bool Has_Hotspot_Importer() override { return hotspot_Importer; }
  void Hotspot_Importer_Launch_Task_If_Possible() override { R("Hotspot_Importer_Launch_Task_If_Possible"); }
  bool Has_Tidewell_Launcher() override { return tidewell_Launcher; }
  bool Tidewell_Is_Executable_Running() override { return tidewell_Running; }
  void Tidewell_Abort_Task_If_Possible() override { R("Tidewell_Abort_Task_If_Possible"); }
  void Tidewell_Launch_Task_If_Possible() override { R("Tidewell_Launch_Task_If_Possible"); }
  // The bundle identifier follows the name after a space. The answer is 0 whether or not such a
  // program exists, and nothing is really asked to quit.
  int Try_To_Quit_Application_With_Bundle_Id(const std::string& bundle_Identifier) override {
    R("Try_To_Quit_Application_With_Bundle_Id " + bundle_Identifier);
    return 0;
  }
  bool skin_Unzipper = true;
  std::optional<std::string> skin_Receipt;
  bool Has_Custom_Skin_Unzipper() override { return skin_Unzipper; }
  // Returns the same receipt for every archive; the archive's name is found in calls. Nullopt, the
  // default, means no receipt came back.
  std::optional<std::string> Skin_Unzipper_Receipt_For_Recache(const std::string& skin_Archive) override {
    R("Skin_Unzipper_Receipt_For_Recache " + skin_Archive);
    return skin_Receipt;
  }
  sal::Installation_Global_Id_Fingerprint* Get_Installation_Eternal_Global_Registry() override { return nullptr; }
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override { return nullptr; }
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override { return animation_List; }
  devices::Device_Manager_Window* Get_Device_Manager_Window() override { return nullptr; }
  sal::Diagnostics_Logs* Get_Diagnostics_Logs() override { return nullptr; }
  QWidget* Main_Window_Widget() override { return nullptr; }
  QMenu* Main_Menu_Submenu(const std::string&) override { return nullptr; }
  // Leaves no record, like the menu mark below, so a test of the menus has to override both.
  void Set_Tools_Menu_Item_Present(int, bool) override {}
  void Settings_Menu_Mark(int, const std::string&, bool) override {}
  application::Main_Window_Parts* Get_Main_Window_Parts() override { return nullptr; }

  // skin choice, skin loading and attach phases
  std::optional<std::string> Skin_Description_Path(std::uint32_t skin) override {
    // Builds the path from the number without touching the disk: skin 3 gives /skins/3/skin.xml.
    // The number may be one that Skin_Description_Exists denies.
    return "/skins/" + std::to_string(skin) + "/skin.xml";
  }
  Panel_Image Begin_Reading_Panel_Image(const std::string& name) override {
    R("Begin_Reading_Panel_Image");
    // Just the outcome comes from the field; the other two members are empty even for a successful
    // read. Code that goes on to use the image has to cope with that or be given another double.
    // The image's name is not recorded.
    return {panel_Image, {}, {}};
  }
  bool Missing_Panel_Image_Alert_Quits(const std::string& name) override {
    missing_Image_Alerts.push_back(name);
    // One answer for all missing images. The name is stored first, so the image that made the
    // controller quit is the last one in missing_Image_Alerts.
    return missing_Image_Quits;
  }
  bool GPS_Manager_Is_GPS_Enabled() override { return gps_Enabled; }
  bool Has_Drawer_Manager() override { return drawer_Manager; }
  bool Drawer_Is_Opening_Or_Open() override { return drawer_Opening_Or_Open; }
  bool Drawer_Is_GPS_Open() override { return drawer_GPS_Open; }
  // Records the toggle without opening or closing anything: drawer_Opening_Or_Open keeps its
  // value, and the test changes it to play the drawer's movement.
  void Drawer_Toggle_Bottom_Drawer() override { R("Drawer_Toggle_Bottom_Drawer"); }
  void Drawer_Hide_Backdrop_Artwork(bool with_Tooltip) override {
    calls.push_back(std::string("Drawer_Hide_Backdrop_Artwork_") + (with_Tooltip ? "YES" : "NO"));
  }
  void Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items() override {
    R("Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items");
  }
  void Drawer_Connect_Programmable_Icons() override { R("Drawer_Connect_Programmable_Icons"); }
  void Drawer_Show_Applications_For_Skin(bool restart_GPS) override {
    calls.push_back(std::string("Drawer_Show_Applications_For_Skin_") + (restart_GPS ? "YES" : "NO"));
  }
  void Backpanel_Close_GPS_Drawer_Panel(bool from_Reopen) override {
    calls.push_back(std::string("Backpanel_Close_GPS_Drawer_Panel_") + (from_Reopen ? "YES" : "NO"));
  }
  void Backpanel_Detach_Skin_Version_2_Items() override { R("Backpanel_Detach_Skin_Version_2_Items"); }
  void Backpanel_Remove_Subviews() override { R("Backpanel_Remove_Subviews"); }
  void Backpanel_Place_Known_Window_Items() override { R("Backpanel_Place_Known_Window_Items"); }
  void Backpanel_Reinitialize_Hardwired_Skin_Regions() override { R("Backpanel_Reinitialize_Hardwired_Skin_Regions"); }
  void Backpanel_Set_Had_One_Full_Update(bool had) override {
    calls.push_back(std::string("Backpanel_Set_Had_One_Full_Update_") + (had ? "YES" : "NO"));
  }
  void Backpanel_Set_Initial_Grouping_States() override { R("Backpanel_Set_Initial_Grouping_States"); }
  void Backpanel_Enable_Window_Controls() override { R("Backpanel_Enable_Window_Controls"); }
  void Backpanel_Initialize_Window_Dynamic_Shape(bool stackable) override {
    // The two shapes have names of their own, V2 for stackable and V1 otherwise, so a test can
    // check which path the skin took without a separate flag.
    calls.push_back(stackable ? "Backpanel_Initialize_Window_Dynamic_Shape_V2" : "Backpanel_Initialize_Window_Dynamic_Shape_V1");
  }
  // Both flags are dropped; calls shows that the sections were set, not how.
  void Backpanel_Set_Shows_Window_Sections(bool, bool) override { R("Backpanel_Set_Shows_Window_Sections"); }
  void Backpanel_Attach_Skin_Version_2_Buttons() override { R("Backpanel_Attach_Skin_Version_2_Buttons"); }
  void Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(const std::optional<std::string>& named) override {
    // The optional name becomes the ending, with nil when no item is named. An attach of
    // everything is therefore looked up with the ending _nil, not by the bare method name.
    calls.push_back("Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items_" + named.value_or("nil"));
  }
  void Backpanel_Connect_Drawer_Buttons() override { R("Backpanel_Connect_Drawer_Buttons"); }
  void Backpanel_Reset_Lock_Icon_And_Connectivity() override { R("Backpanel_Reset_Lock_Icon_And_Connectivity"); }
  void Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window() override {
    R("Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window");
  }
  void Backpanel_Attach_Late_Stage_Items() override { R("Backpanel_Attach_Late_Stage_Items"); }
  void Backpanel_Attach_Deferred_Skin_View_Items() override { R("Backpanel_Attach_Deferred_Skin_View_Items"); }
  void Backpanel_Refresh_After_Reveal() override { R("Backpanel_Refresh_After_Reveal"); }
  void Backpanel_Init_Skin_States() override { R("Backpanel_Init_Skin_States"); }
  void Open_Settings_Window() override { R("Open_Settings_Window"); }
  void Open_Event_History_Window() override { R("Open_Event_History_Window"); }
  void Backpanel_Reopen_GPS_Drawer() override { R("Backpanel_Reopen_GPS_Drawer"); }
  void Window_Set_Almost_Ready_To_Reveal() override { R("Window_Set_Almost_Ready_To_Reveal"); }

  // ================================================================ the controller's roles
  bool panel_Swap_Allowed = false;
  std::optional<std::uint32_t> image_States;
  int oma_Result = 0;
  application::Device_Activation_Facts activation;
  bool enable_Has_Sibling = false;
  bool update_Marks_Cleared = false;
  std::vector<std::string> sounds;

  void Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views() override {
    R("Backpanel_Recognize_Possibly_New_Device_States_And_Reorg_Views");
  }
  void Backpanel_Set_Dominate_Auto_Technology(int technology) override {
    // Technologies are recorded as plain numbers, here and in the two mode selections below, so
    // entries read like Backpanel_Select_Mode_2.
    calls.push_back("Backpanel_Set_Dominate_Auto_Technology_" + std::to_string(technology));
  }
  bool Backpanel_Allow_Panel_Swap_From_Auto_3g_4g() override { return panel_Swap_Allowed; }
  void Backpanel_Select_Mode(int technology) override {
    calls.push_back("Backpanel_Select_Mode_" + std::to_string(technology));
  }
  void Backpanel_Select_Auto_Mode_Preferring(int technology) override {
    calls.push_back("Backpanel_Select_Auto_Mode_Preferring_" + std::to_string(technology));
  }
  // The image name is ignored, so all images share one answer. Nullopt stands for an image without
  // states, which differs from a state value of 0.
  std::optional<std::uint32_t> Backpanel_Total_Abstract_States_For_Image(const std::string&) override {
    return image_States;
  }
  void Device_Manager_Set_Switching_To_3g(bool switching) override {
    calls.push_back(std::string("Device_Manager_Set_Switching_To_3g_") + (switching ? "YES" : "NO"));
  }
  int Device_Manager_Start_OMA_Type(unsigned type) override {
    calls.push_back("Device_Manager_Start_OMA_Type_" + std::to_string(type));
    // The type is in the record and the result is the same for each type. A test sets oma_Result
    // to another value to play a start that fails.
    return oma_Result;
  }
  void Device_Manager_Start_IOTA() override { R("Device_Manager_Start_IOTA"); }
  // Leaves a record, whereas the OMA question after it does not, so just this look-up can be
  // counted. The two numbers identifying the device are not kept.
  bool Device_Manager_Device_Supports_DSA(std::uint16_t, std::uint16_t) override {
    R("Device_Manager_Device_Supports_DSA");
    return false;
  }
  bool Device_Manager_Device_Updates_Via_OMA(std::uint16_t, std::uint16_t) override { return updates_Via_OMA; }
  bool updates_Via_OMA = false;
  application::Device_Activation_Facts Device_Activation(devices::DeviceController* device) override {
    application::Device_Activation_Facts facts = activation;
    // Works on a copy and overwrites present from the pointer, so a value set in
    // activation.present has no effect: null gives absent, any other pointer gives present. The
    // remaining facts are the same for all devices.
    facts.present = device != nullptr;
    return facts;
  }
  void Device_Start_IOTA(devices::DeviceController*) override { R("Device_Start_IOTA"); }
  bool Device_Enable(devices::DeviceController*) override {
    R("Device_Enable");
    // Enabling and disabling share this answer. A test that needs different ones changes the field
    // between the two calls.
    return enable_Has_Sibling;
  }
  bool Device_Disable(devices::DeviceController*) override {
    R("Device_Disable");
    return enable_Has_Sibling;
  }
  void Device_Manager_Reset_To_Factory_Settings() override { R("Device_Manager_Reset_To_Factory_Settings"); }
  bool Device_Manager_Clear_Current_Device_Update_Marks() override {
    R("Device_Manager_Clear_Current_Device_Update_Marks");
    // The answer does not change by itself: after a true the next call says true again, as no
    // marks are really stored.
    return update_Marks_Cleared;
  }
  // Goes to its own list and not to calls, so a sound can be checked by path but not placed in
  // order among the other actions.
  void Play_Sound_File(const std::string& path) override { sounds.push_back(path); }
  void Drawer_Launch(application::Drawer_Launch_Kind kind, int index) override {
    // The kind is written as the enumerator's number, followed by the index: kind 1 with index 4
    // gives Drawer_Launch_1_4. Reordering the enumeration changes the entries that tests expect.
    calls.push_back("Drawer_Launch_" + std::to_string(static_cast<int>(kind)) + "_" + std::to_string(index));
  }
  pgs::Window_Backpanel_Services* Get_Window_Backpanel_Services() override { return nullptr; }
  void Tooltip_Update_Textfield(const std::string&, const std::string&) override { R("Tooltip_Update_Textfield"); }
  QWidget* Tooltip_Load_View(const std::string&) override { return nullptr; }
  void Tooltip_Close(const std::string&) override { R("Tooltip_Close"); }
  void Display_Non_Modal_Alert(const std::string& message, const std::string&) override {
    // The informative text is dropped and during_Alert does not run, since nothing waits for an
    // answer. In alerts the entry looks the same as an ordinary alert with an empty informative
    // text.
    alerts.push_back({0, message, ""});
  }
};

}  // namespace application_test
