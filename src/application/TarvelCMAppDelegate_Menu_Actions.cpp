// TarvelCMAppDelegate: the menu actions that open the controller's own windows (about box, skin
// choice, mini browser, device chooser), the help book and support page in the user's browser, the
// desktop's network settings, the device steps of the menu and the diagnostics archive.

#include <ctime>
#include <filesystem>

#include "application/Desktop_Opener.h"
#include "application/Diagnostics_Archive.h"
#include "application/Help_Book.h"
#include "application/NQLAboutWindowController.h"
#include "application/NQLMiniBrowserWindowController.h"
#include "application/Network_Settings_Opener.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/ZVArchiverWindowController.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"

#include <QTableWidget>  // the skin picker's list, held through a QPointer in its header

#include "skin/NQLLoadSkinWindowController.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

namespace {

// The setting that holds the mini browser's start page (a URL).
constexpr const char* kMini_Browser_Start_Page = "Mini Browser Start Page";

// The edition's support host when the Info.plist names none.
constexpr const char* kDefault_Support_Host = "www.ostrowave.example/support";

// Gives no value when there is no main bundle, when the key is missing or when its value is not a
// string. The text is copied, so it does not depend on the bundle staying loaded.
std::optional<std::string> Info_Text(const std::string& key) {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  const std::string* text = bundle ? bundle->infoDictionary()[key].string() : nullptr;
  if (!text) return std::nullopt;
  return *text;
}

// The actions that do nothing in this edition.
constexpr const char* kDo_Nothing[] = {"doNothing:",           "openSCRTNWindow:",
                                       "openChangePINWindow:", "openWiFiInfoWindow:",
                                       "openWiMAXBackgroundScanningWindow:", "openWiMAXEntryWindow:",
                                       "openCredentialsWindow:", "doCustomizeButtons:",
                                       "doCustomizeButtonsForButton:"};

}  // namespace

// True means that the action belongs to the controller, not that something happened: ignored
// actions and those dropped for lack of a backpanel also return true. False leaves the item to the
// caller. Names are compared exactly, including the colon at the end.
bool TarvelCMAppDelegate::Perform_Controller_Menu_Action(const Menu_Item& item) {
  const std::string& a = item.action;
  for (const char* nothing : kDo_Nothing)
    if (a == nothing) return true;
  if (a == "openAboutBox:") {
    openAboutBox();
  } else if (a == "openSettingsWindow:") {
    openSettingsWindow();
  } else if (a == "openEventManagerWindow:") {
    openEventManagerWindow();
  } else if (a == "doLoadSkin:") {
    doLoadSkin();
  } else if (a == "doCheckForUpdates:") {
    doCheckForUpdates();
  } else if (a == "openPRLWindow:") {
    openPRLWindow();
  } else if (a == "openHelp:") {
    openHelp();
  } else if (a == "openHelpURL:") {
    openHelpURL();
  } else if (a == "openErrorHelpPage:") {
    // The item's tag chooses the help topic, so a menu item with this action needs a tag that
    // matches an anchor in the help book.
    openErrorHelpPage(item.tag);
  } else if (a == "generateDiagnosticsArchive:") {
    generateDiagnosticsArchive();
  } else if (a == "switchToCDMA:") {
    switchToCDMA();
  } else if (a == "switchToWiMAX:") {
    switchToWiMAX();
  } else if (a == "doOMA:") {
    doOMAType(1);
  } else if (a == "doIOTA:") {
    doIOTA(nullptr);
  } else if (a == "doActivateDevice:") {
    doActivateDevice(parts.Current_Device_Controller());
  } else if (a == "doDeviceSelfActivation:") {
    doDeviceSelfActivation(parts.Current_Device_Controller());
  } else if (a == "doManualActivateDevice:") {
    doManualActivateDevice(parts.Current_Device_Controller());
  } else if (a == "doEnableCurrentDevcie:") {
    doEnableCurrentDevcie();
  } else if (a == "doDisableCurrentDevcie:") {
    doDisableCurrentDevcie();
  } else if (a == "doResetToFactorySettings:") {
    // Without a backpanel the request is dropped without a message, yet still counts as handled.
    if (parts.Has_Backpanel()) parts.Device_Manager_Reset_To_Factory_Settings();
  } else if (a == "openERIWindow:") {
    if (parts.Has_Backpanel()) parts.Open_ERI_Window();
  } else if (a == "openMiniBrowser:") {
    openMiniBrowser();
  } else if (a == "openSystemPrefs:") {
    openSystemPrefs();
  } else if (a == "launchBeaconry:") {
    launchBeaconry();
  } else if (a == "openSelectDeviceWindow:") {
    openSelectDeviceWindow();
  } else if (a == "showForums:") {
    showForums();
  } else if (a == "showNetNanny:") {
    showNetNanny();
  } else if (a == "performSystemInfo:") {
    performSystemInfo();
  } else if (a == "deminiaturizeMainWindow:") {
    deminiaturizeMainWindow();
  } else {
    return false;
  }
  return true;
}

// --- the controller's own windows ----------------------------------------------------------------

void TarvelCMAppDelegate::openAboutBox() {
  NQLAboutWindowController::Facts facts;
  facts.serial_Number = Get_Md5_GUI_Product_Serial();
  // The callback holds a bare pointer to this controller, so the controller must outlive any use
  // of it by the about window.
  facts.open_Support_Page = [this] { openHelpURL(); };
  NQLAboutWindowController::sharedWindowController(facts);
}

void TarvelCMAppDelegate::doLoadSkin() {
  // The dialog returns nothing of use here; the choice is read back from the stored preference
  // once it has closed.
  skin::NQLLoadSkinWindowController::doModal();
  const int chosen = parts.getSkinPreference();
  // The sign is tested before the cast, as -1 would otherwise turn into 4294967295 and pass for a
  // skin number. With skin 2 in use, a choice of 2 ends here and a choice of 3 is loaded.
  if (chosen < 0 || static_cast<std::uint32_t>(chosen) == desired_GUI_Skin_Choice) return;
  // The mini view preference goes back to 0 before the load, so the new skin does not start with
  // the old skin's setting. The backpanel's skin states follow after the load because they concern
  // the new skin.
  parts.setSkinMiniviewPreference(0);
  Load_Skin(static_cast<std::uint32_t>(chosen));
  parts.Backpanel_Init_Skin_States();
}

// --- the mini browser, the network settings, the device chooser and Tidewell ------------------------

std::optional<std::string> TarvelCMAppDelegate::Mini_Browser_Start_Page() {
  const fnd::Value setting = fnd::UserDefaults::standardUserDefaults().objectForKey(kMini_Browser_Start_Page);
  // A non-empty string in the user's settings wins. Anything else, including a value of another
  // type, falls back to the start page of the help book, and without a book there is no page.
  if (const std::string* page = setting.string(); page && !page->empty()) return *page;
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  std::optional<std::string> name = Info_Text("CFBundleHelpBookFolder");
  // Both the bundle and the name are tested before the bundle is dereferenced. A missing one
  // carries through as an empty folder and then an empty result.
  std::optional<std::string> folder = bundle && name ? Help_Book::Book_Folder(*bundle, *name) : std::nullopt;
  return folder ? Help_Book::Start_Page_URL(*folder) : std::nullopt;
}

void TarvelCMAppDelegate::openMiniBrowser() {
  // A missing start page is only logged. The window opens all the same and receives the empty
  // value.
  std::optional<std::string> start = Mini_Browser_Start_Page();
  if (!start) Log_Error("Error : openMiniBrowser has no start page", "");
  NQLMiniBrowserWindowController::sharedWindowController(start);
}

void TarvelCMAppDelegate::openSystemPrefs() {
  if (!Network_Settings_Opener::Open())
    Tell_User_Not_Opened("kCannotOpenNetworkSettingsAlert", Network_Settings_Opener::Program_Names());
}

// Puts what into the translated text, which therefore needs a "%@" placeholder to show it. The
// user and the log get the same wording.
void TarvelCMAppDelegate::Tell_User_Not_Opened(const std::string& text_Key, const std::string& what) {
  const std::string text = fnd::substitute(Get_Multilanguage_String(text_Key), what);
  Log_Error(text, "");
  parts.Display_Alert(Get_Multilanguage_String("kCannotOpenTitle"), text, false, false);
}

void TarvelCMAppDelegate::launchBeaconry() {
  if (!parts.Has_Backpanel()) return;
  // The main window's Tidewell button: skins without that button answer that it is not available.
  if (Is_Skin_Choice_With_Multimode_Panels()) Launch_Best_Tidewell_App();
  else Display_Unimplemented_Feature_Dialog();
}

void TarvelCMAppDelegate::openSelectDeviceWindow() {
  if (parts.Has_Backpanel()) parts.Run_Select_Device_Window();
}

void TarvelCMAppDelegate::doDisableCurrentDevcie() {
  devices::DeviceController* device = parts.Current_Device_Controller();
  if (!device) return;
  // The returned flag only chooses the log line; the device has been asked to disable itself in
  // both cases.
  const bool sibling = parts.Device_Disable(device);
  Log_Error(sibling ? "Disable WiMAX" : "Disable Device", "");
}

// --- support page and help -----------------------------------------------------------------------

std::string TarvelCMAppDelegate::Support_Page_Address() {
  // The scheme is added here, so the Info.plist value must come without one. It may include a
  // path, as the default does. A missing or empty value gives the default host.
  std::optional<std::string> host = Info_Text("ZV_AboutHelpURL");
  return "http://" + (host && !host->empty() ? *host : std::string(kDefault_Support_Host));
}

void TarvelCMAppDelegate::openHelpURL() {
  const std::string address = Support_Page_Address();
  Log_Error(fnd::substitute("Launching URL with browser : %@", address), "");
  if (!Desktop_Opener::Open(address)) Tell_User_Not_Opened("kCannotOpenPageAlert", address);
}

void TarvelCMAppDelegate::openHelp() { Open_Help_If_Possible(); }

// Unlike the mini browser, this ignores the user's start page setting and uses only the help book.
// A book or page that cannot be found is just logged, whereas a page that the desktop fails to
// open is reported to the user.
void TarvelCMAppDelegate::Open_Help_If_Possible() {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  std::optional<std::string> name = Info_Text("CFBundleHelpBookFolder");
  std::optional<std::string> folder = bundle && name ? Help_Book::Book_Folder(*bundle, *name) : std::nullopt;
  std::optional<std::string> start = folder ? Help_Book::Start_Page_URL(*folder) : std::nullopt;
  if (!start) {
    Log_Error("Error : Open_Help_If_Possible cannot find the help book's start page", "");
    return;
  }
  if (!Desktop_Opener::Open(*start)) Tell_User_Not_Opened("kCannotOpenPageAlert", *start);
}

// False means that no anchor can be formed, because the book's name or the translated prefix is
// missing. From then on the answer is true, even if the book is not found or nothing could be
// opened, so true does not promise a visible page.
bool TarvelCMAppDelegate::Open_Help_Page_For_Anchor(const std::string& suffix) {
  std::optional<std::string> name = Info_Text("CFBundleHelpBookFolder");
  if (!name) {
    Log_Error("Error : Open_Help_Page_For_Anchor_Suffix canot find named help book (CFBundleHelpBookFolder)", "");
    return false;
  }
  const std::string prefix = Get_Multilanguage_String("Main_Help_HTML_Error_Anchor_Prefix");
  // "#####" marks a missing translation, as in Localized_Or. It would otherwise become part of the
  // anchor.
  if (prefix.empty() || prefix == "#####") return false;
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  std::optional<std::string> folder = bundle ? Help_Book::Book_Folder(*bundle, *name) : std::nullopt;
  if (!folder) {
    Log_Error("Error : Open_Help_Page_For_Anchor_Suffix cannot find the help book " + *name, "");
    return true;
  }
  // For tag 12, openErrorHelpPage passes "12", the enumerated variant turns it into "CM_12", and
  // the translated prefix goes in front of that.
  const std::string anchor = prefix + suffix;
  std::optional<std::string> page = Help_Book::Anchor_URL(*folder, anchor);
  if (!page) {
    // A topic the book does not have: the start page rather than nothing.
    Log_Error("NOTE : help book has no anchor " + anchor + ", showing its start page", "");
    page = Help_Book::Start_Page_URL(*folder);
  }
  // The start page may be missing as well; then nothing is opened and no alert appears.
  if (page && !Desktop_Opener::Open(*page)) Tell_User_Not_Opened("kCannotOpenPageAlert", *page);
  return true;
}

// Drops the answer, for callers that do not care whether an anchor could be formed.
void TarvelCMAppDelegate::Open_Help_Page_For_Anchor_Suffix(const std::string& anchor) {
  Open_Help_Page_For_Anchor(anchor);
}

bool TarvelCMAppDelegate::Open_Help_Page_For_Enumerated_Anchor_Suffix(const std::string& suffix) {
  return Open_Help_Page_For_Anchor("CM_" + suffix);
}

void TarvelCMAppDelegate::openErrorHelpPage(int tag) { Open_Help_Page_For_Enumerated_Anchor_Suffix(std::to_string(tag)); }

// --- the diagnostics archive ---------------------------------------------------------------------

void TarvelCMAppDelegate::generateDiagnosticsArchive() {
  Diagnostics_Archive_Sources sources;
  // Without a registry both log paths keep their defaults, and the archive is made from whatever
  // the other sources offer.
  if (update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry()) {
    sources.debug_Log = registry->Get_Best_External_User_Storage_File_Path(1, false);
    sources.permanent_Event_Log = registry->Get_Best_External_User_Storage_File_Path(40, true);
  }
  if (std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle()) sources.resource_Folder = bundle->resourcePath();
  const std::vector<std::string> files = Diagnostics_Archive::Files(sources);
  // Leaves before anything on disk is touched, so an empty selection creates no folder and removes
  // no archive.
  if (files.empty()) return;
  const std::string desktop = Diagnostics_Archive::Desktop_Folder();
  // Passing an error code keeps these calls from throwing. The code is not examined, so a folder
  // that cannot be created does not stop the method here.
  std::error_code error;
  std::filesystem::create_directories(desktop, error);
  const std::string archive = Diagnostics_Archive::Archive_Path(desktop, Diagnostics_Archive::Login_Name(),
                                                                parts.Current_Device_MAC_Address(), std::time(nullptr));
  // Clears away an earlier archive of the same name before the new one is built. If there is none,
  // remove does not treat that as an error.
  std::filesystem::remove(archive, error);
  ZVArchiverWindowController::sharedWindowController(loop)->createArchiveWithName(archive, files);
}

}  // namespace application
