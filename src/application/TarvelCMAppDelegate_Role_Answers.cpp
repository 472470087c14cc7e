// TarvelCMAppDelegate: the operations the modules reach through the controller's roles that belong
// to no larger group: texts with the vendor or network service name put in, the drawer's launches,
// the registries' answers, the main window's level and trust for text, mouse-tracking windows,
// help, resources of the bundle, the tooltip manager, the windows other parts open through the
// controller and the main window's GPS menu.

#include <QWidget>

#include <QApplication>
#include <QMenu>

#include "app_services/NQLAlert.h"
#include "application/Desktop_Opener.h"
#include "application/NQLPrompt.h"
#include "application/ZVNotificationWindowController.h"
#include "controller_api/Controller_Logging_Services.h"
#include "foundation/UserDefaults.h"
#include "app_services/Resource_Path.h"
#include "application/TarvelCMAppDelegate.h"

#include "foundation/RunLoop.h"
#include "profiles_and_gps/Device_Dialogs.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "skin/Custom_Window.h"
#include "skin/Skin_Host_View.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Registry.h"
#include "update_content/Update_Manager_Receipts.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "settings_and_logs/Registry_Item_Management.h"
#include "settings_and_logs/User_Preference_Local_Item_Management.h"

namespace application {

namespace {

// An Info.plist text of the main bundle; nullopt when the key or the bundle is missing.
std::optional<std::string> Info_Plist_Text(const std::string& key) {
  // The bundle is held until the text has been copied out, since the pointer leads into its
  // dictionary.
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  const std::string* text = bundle ? bundle->infoDictionary()[key].string() : nullptr;
  if (!text) return std::nullopt;
  return *text;
}

}  // namespace

// --- texts with names put in ---------------------------------------------------------------------

std::string TarvelCMAppDelegate::Get_Multilanguage_String_Insert_Vender_Name(const std::string& key) {
  const std::string text = Get_Multilanguage_String(key);
  // Read from the bundle once and then kept. A missing name is kept too, as "Unknown", so the
  // bundle is not asked again.
  if (!mVenderName) mVenderName = Info_Plist_Text("ZV_VenderName").value_or("Unknown");
  return fnd::substitute(text, *mVenderName);
}

std::string TarvelCMAppDelegate::Get_Multilanguage_String_Insert_Network_Service(const std::string& key) {
  return alerts_And_Text.Get_Multilanguage_String_Insert_Network_Service(key);
}

// --- the drawer and the registries ---------------------------------------------------------------

void TarvelCMAppDelegate::Perform_Action_Programmable_Apps_Icons_Network_Ready(int index) {
  // The three drawer actions share one launch call, and the kind tells it how to read the number:
  // a position among the apps icons, a position among the GPS icons, or the tag of a menu item.
  parts.Drawer_Launch(Drawer_Launch_Kind::Apps_Network_Ready, index);
}

void TarvelCMAppDelegate::Perform_Action_Programmable_Gps_Icons_Network_Ready(int index) {
  parts.Drawer_Launch(Drawer_Launch_Kind::Gps_Network_Ready, index);
}

void TarvelCMAppDelegate::Perform_Action_Programmable_Apps_Icons_With_MenuItem(int tag) {
  parts.Drawer_Launch(Drawer_Launch_Kind::Apps_Menu_Item, tag);
}

main_window::Variable_String_Replacement* TarvelCMAppDelegate::Get_Variable_String_Replacement() {
  return parts.Get_Variable_String_Replacement();
}

// Callers have to expect null. Enter_Exit_Disable_Text_Logging_Panel, for one, answers it with the
// reinstall alert.
sal::Registry_Item_Management* TarvelCMAppDelegate::Get_Registry_Item_Management() {
  return parts.Get_Registry_Item_Management();
}

sal::User_Preference_Local_Item_Management* TarvelCMAppDelegate::Get_User_Preference_Local_Item_Management() {
  return parts.Get_User_Preference_Local_Item_Management();
}


// With mode 0 or without a back panel each device is allowed, and the device manager is not asked.
// Otherwise devices that update via OMA are left out.
bool TarvelCMAppDelegate::Determine_Device_Allows_CCS_Update(int list_Creation_Mode, std::uint16_t vendor_Id,
                                                             std::uint16_t product_Id) {
  if (list_Creation_Mode == 0 || !parts.Has_Backpanel()) return true;
  return !parts.Device_Manager_Device_Updates_Via_OMA(vendor_Id, product_Id);
}

std::string TarvelCMAppDelegate::Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) {
  // A failed conversion comes back as an empty text, so the caller cannot tell it from an empty
  // result.
  return app::Controller_Alerts_And_Text::Escape_Temp_String_For_URL_CCS_Paranoia(text).value_or("");
}

std::string TarvelCMAppDelegate::Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) {
  return app::Controller_Alerts_And_Text::Deescape_Temp_String_From_URL_CCS_Paranoia(text).value_or("");
}

std::optional<std::string> TarvelCMAppDelegate::Get_Best_External_User_Storage_Directory(int file_Kind,
                                                                                        bool all_Users) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  if (!registry) return std::nullopt;
  // The number is cast without a range check, so the caller must pass a value that the enumeration
  // has.
  return registry->Get_Best_External_User_Storage_Directory(static_cast<update_content::Supported_File_Enum>(file_Kind),
                                                            all_Users);
}

std::optional<std::string> TarvelCMAppDelegate::Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name,
                                                                                     std::uint32_t* search_Type) {
  // A static lookup that needs no registry object, so it also answers when
  // Get_Feature_GPS_Root_URL_For_Name below would give nothing.
  return update_content::Update_Manager_Registry::Get_Feature_GPS_Real_Key_For_Name_Key(name, search_Type);
}

std::optional<std::string> TarvelCMAppDelegate::Get_Feature_GPS_Root_URL_For_Name(const std::string& key) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  if (!registry) return std::nullopt;
  return registry->Get_Feature_GPS_Root_URL_For_Name(key);
}

// --- the main window -----------------------------------------------------------------------------

namespace {
// How many windows hold a floating main window at the normal level for now. Kept on the window:
// while any holds it, the settings' float check (which also runs when the lowered window is shown
// again) leaves it at the normal level; the last holder to let go puts it back.
constexpr const char* kLowered_Holders = "airdeck_Lowered_Holders";
// A window that was never lowered has no such property, and Qt turns the missing value into 0,
// meaning no holders.
int Lowered_Holders(const QWidget* window) { return window->property(kLowered_Holders).toInt(); }
}  // namespace

// False means only that there is no main window. True also covers a level that was already right
// and a floating request put off because the window is being held down.
bool TarvelCMAppDelegate::Set_Current_Window_Level(app::Window_Level level) {
  QWidget* window = Get_Current_Window();
  if (!window) return false;
  const bool floating = level == app::Window_Level::Floating;
  // The request is dropped, not remembered; Reset_Main_Window_Floating_Window_State raises the
  // window when the last holder lets go.
  if (floating && Lowered_Holders(window) > 0) return true;
  // Changing the flag hides the window, so an unneeded change would make it flicker.
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == floating) return true;
  // Read before the flag changes, because afterwards it could no longer be told whether the window
  // has to be shown again.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);  // hides a shown window
  if (visible) window->show();
  return true;
}

// The answer belongs to the caller, who hands it to Reset_Main_Window_Floating_Window_State later.
// True means that this call lowered the window and added a holder. A window already at the normal
// level gives false and adds none, so the matching reset does nothing.
bool TarvelCMAppDelegate::Get_Main_Window_Floating_Window_State_Lower_Temporary() {
  QWidget* window = Get_Current_Window();
  if (!window || !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return false;
  // Counted before the level changes: showing the lowered window again runs the float check, which
  // must already find a holder or it would put the window back on top.
  window->setProperty(kLowered_Holders, Lowered_Holders(window) + 1);
  Set_Current_Window_Level(app::Window_Level::Normal);
  return true;
}

// Takes the answer of Get_Main_Window_Floating_Window_State_Lower_Temporary, and false ends it at
// once. With one holder the count drops to 0 and the window floats again; with two it drops to 1
// and the window stays at the normal level.
void TarvelCMAppDelegate::Reset_Main_Window_Floating_Window_State(bool floating) {
  QWidget* window = Get_Current_Window();
  if (!window || !floating) return;
  const int holders = Lowered_Holders(window);
  // Has to come before the level is set, since Set_Current_Window_Level refuses to float a window
  // that still has a holder.
  if (holders > 0) window->setProperty(kLowered_Holders, holders - 1);
  // holders is the count from before this release, so more than 1 means that someone else still
  // holds the window down.
  if (holders > 1 || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  Set_Current_Window_Level(app::Window_Level::Floating);
}

void TarvelCMAppDelegate::checkWindowFloatSetting() { sal::NQLSettings::checkWindowFloatSetting(); }

std::optional<double> TarvelCMAppDelegate::Get_Current_Window_Width() {
  QWidget* window = Get_Current_Window();
  if (!window) return std::nullopt;
  // The width includes the frame that the window system draws, not just the content.
  return static_cast<double>(window->frameGeometry().width());
}

bool TarvelCMAppDelegate::Run_Skin_Description_Alert(const std::string& message, const std::string& informative) {
  // Closed first, so the splash screen cannot cover a question that the user has to answer.
  Close_Splash_Screen_If_Visible();
  // The first button quits.
  return !parts.Run_Startup_Alert(0, message, informative, true);
}

// There is room for four windows and a fifth is ignored without notice. The array keeps plain
// pointers in order of arrival, and a window added twice takes two places.
void TarvelCMAppDelegate::Add_To_Windows_Tracking_Mice_Array(QWidget* window) {
  if (windows_Tracking_Mice_Total >= 4) return;
  windows_Tracking_Mice_Array[windows_Tracking_Mice_Total++] = window;
}

QWidget* TarvelCMAppDelegate::Get_Windows_Tracking_Mice_Window(int index) {
  // The limit is the number of windows added, not the size of the array. With two added, 0 and 1
  // give a window and 2 gives null, so a caller can count up until null.
  if (index < 0 || index >= windows_Tracking_Mice_Total) return nullptr;
  return windows_Tracking_Mice_Array[index];
}

// --- help, alerts and settings -------------------------------------------------------------------

void TarvelCMAppDelegate::displayNonModalAlert(const std::string& message, const std::string& info) {
  parts.Display_Non_Modal_Alert(message, info);
}

void TarvelCMAppDelegate::showNotification(const std::string& text) {
  ZVNotificationWindowController::showNotification(text);
}

bool TarvelCMAppDelegate::isPreferenceSet(const std::string& key, bool default_If_Not_Set) {
  return sal::NQLSettings::isPreferenceSet(key, default_If_Not_Set);
}

bool TarvelCMAppDelegate::Open_URL(const std::string& url) { return Window_Parts().Open_Web_Address(url); }

std::vector<fnd::Value> TarvelCMAppDelegate::getDictionaryArrayForKey(const std::string& key) {
  return sal::NQLSettings::getDictionaryArrayForKey(key);
}

void TarvelCMAppDelegate::Display_Cannot_Connect_Using_Wifi_Dialog() {
  Close_Splash_Screen_If_Visible();
  app::Controller_Alerts_And_Text().Display_Cannot_Connect_Using_Wifi_Dialog();
}

void TarvelCMAppDelegate::Display_Unimplemented_Feature_Dialog() {
  Close_Splash_Screen_If_Visible();
  app::Controller_Alerts_And_Text().Display_Unimplemented_Feature_Dialog();
}

// --- resources and the bundle --------------------------------------------------------------------

std::optional<std::string> TarvelCMAppDelegate::Get_Resource_Path(const std::string& partial_Path) {
  return app::Controller_Resource_Path("", partial_Path);
}

std::optional<std::string> TarvelCMAppDelegate::Get_Application_Bundle_Path() {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  if (!bundle) return std::nullopt;
  return bundle->bundlePath();
}

std::optional<std::string> TarvelCMAppDelegate::Get_Application_Bundle_Version() {
  return Info_Plist_Text("CFBundleVersion");
}

std::optional<std::string> TarvelCMAppDelegate::Get_Application_Executable_Name() {
  return Info_Plist_Text("CFBundleExecutable");
}

// --- the tooltip manager -------------------------------------------------------------------------

void TarvelCMAppDelegate::Update_Textfield_In_Tooltip(const std::string& text, const std::string& key) {
  parts.Tooltip_Update_Textfield(text, key);
}

QWidget* TarvelCMAppDelegate::Load_Skinned_Tooltip_View(const std::string& tooltip) {
  return parts.Tooltip_Load_View(tooltip);
}

void TarvelCMAppDelegate::closeTooltip(const std::string& tooltip) { parts.Tooltip_Close(tooltip); }

// --- windows other parts open through the controller ----------------------------------------------

void TarvelCMAppDelegate::openEventManagerWindow() { parts.Open_Event_History_Window(); }

void TarvelCMAppDelegate::openSettingsWindow() { parts.Open_Settings_Window(); }

void TarvelCMAppDelegate::openMobileInfoWindow() {
  // The action is passed by name, with the colon at its end. Without device dialogs the request is
  // dropped quietly, as in openUpdatePRLWindow.
  if (pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs()) dialogs->Perform_Window_Action("openMobileInfoWindow:");
}

void TarvelCMAppDelegate::openUpdatePRLWindow() {
  if (pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs()) dialogs->Perform_Window_Action("openUpdatePRLWindow:");
}

void TarvelCMAppDelegate::openPRLWindow() {
  // Takes another way than openUpdatePRLWindow: it needs a back panel and opens the window through
  // parts, not through the device dialogs.
  if (parts.Has_Backpanel()) parts.Open_Update_PRL_Window();
}

// The flag follows the skin here, while Run_Profiles_Window_For_Current_Device passes false for
// each skin.
void TarvelCMAppDelegate::doShowProfiles() { parts.Show_Profiles_Window(Is_Skin_Choice_Kestrel_Canada()); }

void TarvelCMAppDelegate::Run_Profiles_Window_For_Current_Device() { parts.Show_Profiles_Window(false); }

bool TarvelCMAppDelegate::runModal_GPS_FUNC_PCA() {
  pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs();
  // Missing dialogs and a false answer from the dialog look alike to the caller; the two methods
  // below do the same.
  return dialogs && dialogs->runModal_GPS_FUNC_PCA();
}

bool TarvelCMAppDelegate::runModal_NMEA_PCA() {
  pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs();
  return dialogs && dialogs->runModal_NMEA_PCA();
}

bool TarvelCMAppDelegate::runModal_GPS_APPS_PCA() {
  pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs();
  return dialogs && dialogs->runModal_GPS_APPS_PCA();
}

std::optional<std::string> TarvelCMAppDelegate::doModalWithString(const std::string& field_List) {
  return NQLPrompt::doModalWithString(field_List);
}

int TarvelCMAppDelegate::doMasterLockModal(devices::DeviceController* device) {
  pgs::Device_Dialogs* dialogs = parts.Get_Device_Dialogs();
  // Without device dialogs no question is shown and the answer is -1.
  return dialogs ? dialogs->doMasterLockModal(device) : -1;
}

QMenu* TarvelCMAppDelegate::getGPSPopupMenu() {
  // Built at the first request and then reused, so its texts are those looked up at that time. The
  // shared pointer keeps ownership, and callers must not delete what they get.
  if (mGPSPopupMenu) return mGPSPopupMenu.get();
  // A menu is a widget, and Qt cannot make one without a QApplication. The caller gets null then,
  // and a later call tries again.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  // Items 0, 1 and 2: GPS off, on and NMEA; the main window gives them their actions and ticks.
  mGPSPopupMenu = std::make_shared<QMenu>();
  // The order is fixed, because the main window finds the items by their position.
  for (const char* key : {"kGPSMenuOff", "kGPSMenuOn", "kGPSMenuNMEA"})
    mGPSPopupMenu->addAction(QString::fromStdString(Get_Multilanguage_String(key)));
  return mGPSPopupMenu.get();
}

// `NQLCommandDispatcher` `dispatch:`: the action of the service command, performed after a delay
// of 0 as the menu item of that action would be; commands not in the table are only logged.
void TarvelCMAppDelegate::Dispatch_Service_Code(const std::string& code) {
  static const std::pair<const char*, const char*> kCommands[] = {
      {"##VOQE#", "openListWindow:"},        {"##QX#", "openIDWindow:"},
      {"##ZUMO#", "openChangeAKeyWindow:"},  {"##GWB#", "openRTNWindow:"},
      {"##FOLK#", "openDataWindow:"},        {"##PHV#", "doManualActivateDevice:"},
      {"##WOVEN#", "openDebugWindow:"},      {"##TOH#", "openPRIWindow:"},
      {"##YEV#", "openPRLWindow:"},          {"##KAWR#", "openWiMAXBackgroundScanningWindow:"},
      {"##BODEC#", "openWiMAXEntryWindow:"}, {"##HUFJO#", "openSCRTNWindow:"}};
  for (const auto& [command, action] : kCommands) {
    // The whole code has to match, letter case and both pairs of signs included; "##yev#" would
    // only be logged.
    if (code != command) continue;
    Menu_Item item;
    item.action = action;
    // The item is captured by value because the local one is gone when the loop performs the
    // action. The caller of this method has returned by then, so the action does not run inside
    // the handling of the typed code.
    loop.performAfterDelay(0.0, [this, item] { Perform_Menu_Action(item); });
    return;
  }
  app::Console_Log("SERIOUS WARNING : Pound Pound Command Not Handled: " + code);
}

void TarvelCMAppDelegate::Open_All_User_Cached_Items_Folder() {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  // Tested before the splash screen closes and the question appears, since without a registry
  // neither answer could lead to a file.
  if (!registry) return;
  Close_Splash_Screen_If_Visible();
  // "Temporary" (the first button) answers 0, "Permanent" 1.
  const int choice = app::NQLAlert::displayAlert_withInfo(
      Get_Multilanguage_String("Main_Revealing_System_Wide_Registry_1"),
      Get_Multilanguage_String("Main_Revealing_System_Wide_Registry_2"), false, true, "Temporary", "Permanent");
  // Only the answer 1 selects 23; every other answer falls to 25. If the registry then has no path
  // for that kind, nothing is revealed.
  const std::uint16_t kind = choice == 1 ? 23 : 25;
  if (std::optional<std::string> file = registry->Get_Best_External_User_Storage_File_Path(kind, false))
    Desktop_Opener::Reveal_In_File_Manager(*file);
}

void TarvelCMAppDelegate::Open_User_Cached_Items_Folder() {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  if (!registry) return;
  // The same as the system-wide variant, but with a fixed kind and so without a question.
  if (std::optional<std::string> file = registry->Get_Best_External_User_Storage_File_Path(4, false))
    Desktop_Opener::Reveal_In_File_Manager(*file);
}

namespace {
// The until-quit switches' question: Yes (the default) answers true.
bool Ask_Yes_No(TarvelCMAppDelegate& c, const std::string& message_Key, const std::string& info_Key) {
  QApplication::beep();
  // The first button answers 0, so the comparison turns Yes into true and every other answer into
  // false.
  return app::NQLAlert::displayAlert_withInfo(c.Get_Multilanguage_String(message_Key), c.Get_Multilanguage_String(info_Key),
                                              false, true, c.Get_Multilanguage_String("Button_Yes"),
                                              c.Get_Multilanguage_String("Button_No")) == 0;
}
}  // namespace

void TarvelCMAppDelegate::Disable_Primary_CCS_URL_Until_Quit() {
  Close_Splash_Screen_If_Visible();
  // The old value only chooses the wording of the question. The answer becomes the new value as it
  // is, not a toggle: with the switch on, the "_2" text is asked, Yes keeps it on and No turns it
  // off. Nothing is stored here, so the choice lasts as long as this object.
  disable_Primary_CCS_URL_Until_Quit =
      Ask_Yes_No(*this, disable_Primary_CCS_URL_Until_Quit ? "Main_Disable_Primary_CCS_URL_Until_Quit_2"
                                                           : "Main_Disable_Primary_CCS_URL_Until_Quit_1",
                 "Main_Disable_Primary_CCS_URL_Until_Quit_3");
}

void TarvelCMAppDelegate::Enable_Alternative_CCS_Window_Until_Quit() {
  Close_Splash_Screen_If_Visible();
  // Works like the switch above: the present state picks the question and the answer replaces the
  // state.
  enable_Alternative_CCS_Window_Until_Quit =
      Ask_Yes_No(*this, enable_Alternative_CCS_Window_Until_Quit ? "Main_Enable_Alternative_CCS_Window_Until_Quit_2"
                                                                 : "Main_Enable_Alternative_CCS_Window_Until_Quit_1",
                 "Main_Enable_Alternative_CCS_Window_Until_Quit_3");
}

void TarvelCMAppDelegate::Reveal_Debug_Windows_For_CCS_User_Accept() {
  parts.Reveal_Debug_CCS_User_Accept_Windows();
}

void TarvelCMAppDelegate::Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG() {
  app::Controller_Alerts_And_Text().Take_Screen_Shot_With_Alpha_Mask_For_Mac_Preview_PNG();
}

namespace {
// To confirm: OK (0) lets the action go on. To inform: OK alone.
bool Confirm_Key_Pair(TarvelCMAppDelegate& c, const std::string& key) {
  // One key stands for two texts: "Main_Entering_Test_Download" gives the message
  // "Main_Entering_Test_Download_1" and the detail "Main_Entering_Test_Download_2". Both have to
  // exist for each key used with these two helpers.
  return app::NQLAlert::displayAlert_withInfo(c.Get_Multilanguage_String(key + "_1"), c.Get_Multilanguage_String(key + "_2"),
                                              false, true) == 0;
}
// Differs from Confirm_Key_Pair in the last flag, which leaves out the second button; with nothing
// to choose, the answer is dropped.
void Inform_Key_Pair(TarvelCMAppDelegate& c, const std::string& key) {
  app::NQLAlert::displayAlert_withInfo(c.Get_Multilanguage_String(key + "_1"), c.Get_Multilanguage_String(key + "_2"), false,
                                       false);
}
// A recorded good update-server check is set to not good, so that the next check runs as a first one.
void Forget_Good_Update_Server_Check(update_content::Update_Manager_Receipts* receipts) {
  if (!receipts) return;
  bool had = false;
  std::optional<fnd::Date> changed;
  // Written only if a good check is on record, so a setting that was never stored is not created
  // here.
  if (receipts->Get_Preference_Had_CCS_Good_Check(&had, &changed) && had) receipts->Set_Preference_Had_CCS_Good_Check(false);
}

}  // namespace

// Compares the wanted mode with the stored one. If they agree, the user is only informed; if they
// differ, the change is stored after a confirmation. Stored mode false with enter_Test_Mode true,
// for example, asks the "Entering" question and stores true on OK.
void TarvelCMAppDelegate::Enter_Exit_Test_CCS_Mode_Panel(bool enter_Test_Mode) {
  Close_Splash_Screen_If_Visible();
  // The alert does not end the method; the mode is still read and can still be changed afterwards.
  if (!parts.Check_Guid_Fingerprint_Exists()) alerts_And_Text.Open_Reinstall_Application_Alert();
  sal::Registry_Eternal_Item_Management* eternal = parts.Get_Registry_Eternal_Item_Management();
  bool test_Mode = false;
  {
    bool value = false;
    std::optional<fnd::Date> changed;
    // The value counts only if the read succeeded. Without a registry or a stored value the mode
    // is taken as production.
    if (eternal && eternal->Get_Preference_Test_Mode(&value, &changed)) test_Mode = value;
  }
  // A missing registry and a failed write end in the same alert. The null test stands first, so
  // the write is not tried without a registry.
  auto store = [&](bool value) {
    if (!eternal || !eternal->Set_Preference_Test_Mode(value)) alerts_And_Text.Open_Reinstall_Application_Fix_Permissions_Alert();
  };
  if (enter_Test_Mode) {
    // Nothing changes in this case, so the record of a good check is left alone as well.
    if (test_Mode) {
      Inform_Key_Pair(*this, "Main_Already_In_Test_Download");
      return;
    }
    if (Confirm_Key_Pair(*this, "Main_Entering_Test_Download")) store(true);
    // Confirmed or not, the next update check runs as a first one.
    Forget_Good_Update_Server_Check(parts.Get_Update_Manager_Receipts());
    return;
  }
  if (test_Mode) {
    if (Confirm_Key_Pair(*this, "Main_Entering_Production_Download")) store(false);
  } else {
    Inform_Key_Pair(*this, "Main_Already_In_Production_Download");
  }
}

void TarvelCMAppDelegate::Reveal_Window_For_CCS_Override() {
  Close_Splash_Screen_If_Visible();
  // A floating main window stands back while the dialog is up.
  const bool lowered = Get_Main_Window_Floating_Window_State_Lower_Temporary();
  const int result = parts.Reveal_CCS_Override_Dialog();
  // Any choice (a non-zero stop code) makes the next update check run as a first one.
  if (result != 0) Forget_Good_Update_Server_Check(parts.Get_Update_Manager_Receipts());
  // Handing back the answer from the lowering keeps the pair balanced: a window that was not
  // floating before the dialog is not made to float after it. There must be no return between the
  // two calls, or the window would stay lowered.
  Reset_Main_Window_Floating_Window_State(lowered);
}

// Only stores the level; the logging now running is not touched, which is why the alert asks for a
// restart. The number is stored as given, without a range check.
void TarvelCMAppDelegate::set_SDK_logging_Level(int level) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setInteger("SDKloggingLevel", level);
  // Written out before the alert opens, so the level is kept even if the application ends while
  // the alert is still up.
  defaults.synchronize();
  Close_Splash_Screen_If_Visible();
  app::NQLAlert::displayAlert_withInfo(fnd::substitute("SDK logging level is set to %@", std::to_string(level)),
                                       "Please restart the application.", false, false);
}

// Weighs two separate facts: blocked is the stored setting, active is whether the log runs at this
// moment. They can differ, for example when nothing is blocked but the log is not running, and
// that case has its own ending at the bottom.
void TarvelCMAppDelegate::Enter_Exit_Disable_Text_Logging_Panel(bool block) {
  Close_Splash_Screen_If_Visible();
  sal::Registry_Item_Management* items = parts.Get_Registry_Item_Management();
  // Without this registry the setting can be neither read nor stored, so no question is asked.
  if (!items) {
    alerts_And_Text.Open_Reinstall_Application_Alert();
    return;
  }
  bool blocked = false;
  {
    bool value = false;
    std::optional<fnd::Date> changed;
    // A setting that cannot be read counts as not blocked.
    if (items->Get_Preference_Avoid_Diagnostics_Logs(&value, &changed)) blocked = value;
  }
  sal::Diagnostics_Logs* log = Get_Diagnostics_Logs();
  // active can be true only with a log object, so the stop below needs no null test of its own.
  const bool active = log && log->Is_Logging_Active();
  if (block) {
    if (blocked) {
      Inform_Key_Pair(*this, "Main_Already_Blocking_Text_Logging");
      return;
    }
    if (!Confirm_Key_Pair(*this, "Main_Blocking_Text_Logging")) return;
    // The setting is stored first and the log stopped only if that worked. After a failed write
    // the log goes on, in line with the setting that is still in force.
    if (!items->Set_Preference_Avoid_Diagnostics_Logs(true)) alerts_And_Text.Open_Reinstall_Application_Fix_Permissions_Alert();
    else if (active) log->Stop_Logging_And_Deinitialize();
    return;
  }
  if (blocked) {
    if (!Confirm_Key_Pair(*this, "Main_Resuming_Text_Diagnostic_Logging")) return;
    // Again the setting comes first. A log that already runs is not resumed a second time.
    if (!items->Set_Preference_Avoid_Diagnostics_Logs(false)) alerts_And_Text.Open_Reinstall_Application_Fix_Permissions_Alert();
    else if (log && !active) log->Resume_Logging_And_Open_Files();
    return;
  }
  // Neither blocked nor stopped: there is nothing to change, so the user is only told.
  if (active) {
    Inform_Key_Pair(*this, "Main_Already_Text_Diagnostic_Logging");
    return;
  }
  // No setting stands in the way, the log just is not running. The same texts as above are
  // therefore shown for information, without a choice, and the log is resumed in any case.
  Inform_Key_Pair(*this, "Main_Resuming_Text_Diagnostic_Logging");
  // "Log File First Created" starts again with the log.
  if (sal::User_Preference_Local_Item_Management* user = parts.Get_User_Preference_Local_Item_Management())
    user->Store_Or_Delete_Event(1, true);
  if (log) log->Resume_Logging_And_Open_Files();
}

}  // namespace application
