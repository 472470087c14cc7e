// Drawer_Backpanel (launches): from a click on a drawer icon or a menu item to the start of an
// application or URL, with the readiness checks, the deferral until a connection, the queue that
// waits for a GPS fix and the token expansion.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Backpanel.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Variable_String_Replacement.h"
#include "settings_and_logs/NQLSettings.h"

namespace main_window {

namespace {

using Entry = Drawer_Launcher_Entry;

// Greatest age, in seconds, at which a fix still counts as fresh. The tests use >=, so with the
// clock at 10000 a fix stamped 9460 passes and one stamped 9459 does not.
constexpr double kFresh_Fix_Seconds = 540.0;
constexpr double kNo_Gps_Alert_Interval = 30.0;
constexpr const char* kLocal_Browser_Page = "Defaults_Encrypted/Browser_Location_Unspecified.htm";
// Runs parallel to kMap_Paths and kMap_Search_Host_Settings: one index picks the setting, its
// fallback host and its path, so a new entry or a changed order has to be made in all three.
constexpr const char* kMap_Host_Defaults[3] = {"maps.google.com", "www.mapquest.com", "maps.yahoo.com"};
constexpr const char* kMap_Paths[3] = {
    "/maps?f=l&hl=en&&q=$Searchtype&near=$Latitude+$Longitude&ie=UTF8",
    "/maps/map.adp?searchtype=address&formtype=latlong&latlongtype=decimal&latitude=$Latitude&longitude=$Longitude&cat="
    "$Searchtype",
    "/#mvt=m&lat=$Latitude&lon=$Longitude&mag=4&trf=0&tt=$Searchtype",
};
constexpr const char* kNo_Gps_Info =
    "You have selected an application that uses GPS data and requires a connection to the Tarvel Mobile Broadband "
    "network. Either your wireless network device is disabled or not present. Please retry this application when you "
    "can connect to the Tarvel Mobile Broadband network.";

void Log(const std::string& line) { app::Controller_Log(line); }

bool Contains_Ignoring_Case(const std::string& text, const std::string& part) {
  return fnd::lowercased(text).find(fnd::lowercased(part)) != std::string::npos;
}

// The size test comes first so that a text shorter than the prefix is rejected before the two are
// compared.
bool Starts_With_Ignoring_Case(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && fnd::lowercased(text.substr(0, prefix.size())) == fnd::lowercased(prefix);
}

double Now() { return fnd::RunLoop::main().now().sinceReference(); }

// The index must be 0 to 2, since it goes unchecked into three arrays; the caller clamps it. The $
// tokens stay in the result and are expanded later by the launch code.
std::string Map_Template(std::uint32_t index) {
  std::string host = fnd::UserDefaults::standardUserDefaults()
                         .objectForKey(Drawer_Backpanel::kMap_Search_Host_Settings[index])
                         .toString(kMap_Host_Defaults[index]);
  if (host.empty()) host = kMap_Host_Defaults[index];
  return "http://" + host + kMap_Paths[index];
}

// Word boundaries are lost when a word itself contains a space, so the result serves as display
// and log text. The start of a program uses the vector, not this string.
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A program name without a slash, looked up in PATH.
std::optional<std::string> Find_In_Path(const std::string& name) {
  // A name with a slash is taken as a path and needs only to exist, while a candidate found
  // through PATH must also be executable.
  if (name.find('/') != std::string::npos) return fnd::files::exists(name) ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH component, as in "/bin::/usr/bin", is skipped rather than read as the current
    // directory.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

// May return nullptr when there is no controller; the launch code then logs and stops before it
// expands anything.
Variable_String_Replacement* Drawer_Backpanel::Tokens() {
  auto* controller = app::Controller_Drawer();
  return controller ? controller->Get_Variable_String_Replacement() : nullptr;
}

bool Drawer_Backpanel::Network_Reachable() { return delegate_ && delegate_->networkReachable(); }

// ----------------------------------------------------------------------------- clicks

void Drawer_Backpanel::Perform_Action_Programmable_Apps_Icons(const std::string& item_Id) {
  Perform_Action_Programmable_Apps_Icons_BASE(item_Id, false);
}

void Drawer_Backpanel::Perform_Action_Programmable_Gps_Icons(const std::string& item_Id) {
  Perform_Action_Programmable_Apps_Icons_BASE(item_Id, true);
}

// Common path of both panels' clicks. The item id is reduced to a zero-based entry index, and from
// there on only the index and the drawer flag are passed along.
void Drawer_Backpanel::Perform_Action_Programmable_Apps_Icons_BASE(const std::string& item_Id, bool is_Gps_drawer) {
  Log(fmt::format("Button Press for : {}", item_Id));
  std::optional<std::uint32_t> index = Entry_Index_From_Item_Id(item_Id);
  if (!index) {
    Log("Could not determine offset of button in array");
    return;
  }
  Perform_Action_Programmable_Apps_By_Index(*index, is_Gps_drawer, false);
}

// Decides between launching now, connecting first and refusing. GPS entries need a ready device in
// full working order. Application entries wait for a connection only when a ready device could
// supply one; without a device they launch at once.
void Drawer_Backpanel::Perform_Action_Programmable_Apps_By_Index(std::uint32_t index, bool g, bool appsIcons) {
  auto* controller = app::Controller_Drawer();
  const bool has_View = controller && controller->Has_Current_Window_Backpanel();
  // True only if the controller, its backpanel and devices_ all exist. The branches below rely on
  // this when they use controller and devices_ without testing them again.
  const bool device = has_View && devices_ && devices_->Has_Ready_Device();
  const bool network = devices_ && devices_->Any_Valid_Connection();
  const bool reachable = Network_Reachable();
  const bool airplane = devices_ && devices_->getAirplaneMode();
  auto airplane_Alert = [&](const char* first, const char* second) {
    if (controller)
      controller->displayAlert(app::Controller_Text(first), controller->Get_Multilanguage_String_Insert_Network_Service(second),
                               true, false);
  };
  bool launch_Now = false;
  if (g) {
    // The order matters: !device is tested before the devices_ calls, so a null devices_ ends the
    // evaluation there. Airplane mode is kept apart because it gets its own alert text.
    if (airplane || !device || !devices_->isEnabled() || !devices_->isActivated() || !devices_->isNaiValid()) {
      if (!airplane) {
        if (controller) controller->displayAlert("No GPS Notification", kNo_Gps_Info, true, false);
      } else {
        airplane_Alert("Drawer_GPS_Need_Airplane_Off_Alert_1", "Drawer_GPS_Need_Airplane_Off_Alert_2");
      }
      return;
    }
    if (!controller->runModal_GPS_APPS_PCA()) return;
    // Any one of the three signs of a connection is enough. Without one, a connection is requested
    // and launch_Now stays false, so the index is handed to the device manager at the end.
    if (network || devices_->isConnected() || reachable) {
      launch_Now = true;
    } else {
      Log("Conencting for Internet path: Perform_Action_Programmable_Apps_By_Index");
      devices_->connectUsingDelegate();
    }
  } else if (device) {
    if (network || devices_->isConnected() || reachable) {
      launch_Now = true;
    } else {
      // The airplane alert does not end the call, but a locked modem does: then no connection is
      // requested and nothing is queued.
      if (airplane) airplane_Alert("Drawer_App_Need_Airplane_Off_Alert_1", "Drawer_App_Need_Airplane_Off_Alert_2");
      if (devices_->isModemLocked()) return;
      devices_->connectUsingDelegate();
    }
  } else {
    if (!(network || reachable) && airplane)
      airplane_Alert("Drawer_App_Need_Airplane_Off_Alert_1", "Drawer_App_Need_Airplane_Off_Alert_2");
    // Without a ready device there is nothing to connect with, so the launch goes ahead even if
    // the network is down; in airplane mode the user has been told by then.
    launch_Now = true;
  }
  if (launch_Now) {
    if (g) Perform_Action_Programmable_Gps_Icons_Network_Ready(index);
    else Perform_Action_Programmable_Apps_Icons_Network_Ready(index, appsIcons);
    return;
  }
  if (!controller) return;
  Log(g ? "Perform_Action_Programmable_Gps_Icons_Check_Network 5 second delay"
        : "Perform_Action_Programmable_Apps_Icons_Check_Network 5 second delay");
  // Only the index is handed over, not the entry. BASE_READY reads the entry from the settings
  // when it runs, so an edit made in the meantime takes effect.
  if (has_View && devices_) {
    if (g) devices_->queueOpenGPSApp(index);
    else devices_->queueOpenApp(index);
  }
}

// The Check_Network variants pass network_Ready as false, which lets BASE_READY request a
// connection if none is found. The Network_Ready variants pass true and skip that step.
void Drawer_Backpanel::Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index) {
  Perform_Action_Programmable_Apps_Icons_BASE_READY(index, false, true, false);
}
void Drawer_Backpanel::Perform_Action_Programmable_Gps_Icons_Network_Ready(std::uint32_t index) {
  Perform_Action_Programmable_Apps_Icons_BASE_READY(index, true, true, false);
}
void Drawer_Backpanel::Perform_Action_Programmable_Apps_Icons_Check_Network(std::uint32_t index) {
  Perform_Action_Programmable_Apps_Icons_BASE_READY(index, false, false, false);
}
void Drawer_Backpanel::Perform_Action_Programmable_Apps_Icons_Network_Ready(std::uint32_t index, bool appsIcons) {
  Perform_Action_Programmable_Apps_Icons_BASE_READY(index, true, false, appsIcons);
}

void Drawer_Backpanel::Perform_Action_Programmable_Apps_Icons_BASE_READY(std::optional<std::uint32_t> index,
                                                                        bool network_Ready, bool g, bool) {
  // The fix is requested before any check, so the device can work on it while the entry is still
  // being looked up and queued.
  if (g && devices_) devices_->GPS_setFixNeeded();
  auto* controller = app::Controller_Drawer();
  const bool has_View = controller && controller->Has_Current_Window_Backpanel();
  const bool device = has_View && devices_ && devices_->Has_Ready_Device();
  const bool network = devices_ && devices_->Any_Valid_Connection();
  // False only for a GPS launch without a ready device. Together with (g || device) below, it
  // guarantees that device is true, and so devices_ is not null, when the connection is requested.
  const bool ready = !(g && !device);
  // This request does not hold the launch back: the entry is still queued below in the same call.
  if (ready && (g || device) && !network_Ready && !network && !(device && devices_->isConnected()) && !Network_Reachable())
    devices_->connectUsingDelegate();
  if (!controller || !controller->Has_Update_Manager_Registry() || !index) return;
  std::optional<fnd::Value> entry = Entry::Entry_At(g, *index);
  if (!entry) return;
  if (g && !ready) {
    controller->displayAlert("No GPS Notification", kNo_Gps_Info, true, false);
    return;
  }
  // A GPS drawer entry always counts as using GPS. An application entry does so only if its
  // parameters hold both tokens, spelled exactly so; "$Latitude" alone does not make it wait.
  bool gps_Useful = g;
  if (!g) {
    std::string params = Entry::Text(*entry, Entry::kParams).value_or(std::string());
    gps_Useful = params.find("$Latitude") != std::string::npos && params.find("$Longitude") != std::string::npos;
  }
  Queue_App_Or_Url_Launch_From_Dictionary(*entry, true, *index, g, gps_Useful);
}

// ----------------------------------------------------------------------------- the queue

void Drawer_Backpanel::Queue_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                                               std::uint32_t button_Index, bool is_Gps_Drawer,
                                                               bool is_Gps_Useful) {
  Queued_App_Or_Url_Dictionary_Launch record;
  record.item_Dict = entry;
  record.needs_Icon_Tracking = has_Valid_Index_Location;
  record.button_Index = button_Index;
  record.is_Gps_Drawer_Item = is_Gps_Drawer;
  record.is_Gps_Useful_Item = is_Gps_Useful;
  // The waiting limits are measured from this moment, on the same main run loop clock that Now()
  // reads.
  record.start_Wait_Time = fnd::RunLoop::main().now();
  user_Launchable_Items_Queue.push_back(std::move(record));
  // Running a pass right away starts an entry that needs no fix without waiting for the timer. If
  // a pass is already under way, this call returns early, and the running loop reaches the new
  // record because it tests the queue's size on each turn.
  Launch_Pending_GPS_Queued_Items();
}

bool Drawer_Backpanel::Determine_Any_GPS_Items_Waiting(const std::vector<Queued_App_Or_Url_Dictionary_Launch>* queue) {
  if (!queue) return false;
  return std::any_of(queue->begin(), queue->end(), [](const auto& r) { return r.is_Gps_Useful_Item; });
}

// Works out once per pass whether a fresh fix exists, updates the cached position on the way, and
// then lets the second method decide for each record.
void Drawer_Backpanel::Launch_Pending_GPS_Queued_Items() {
  if (user_Launchable_Items_Queue.empty()) return;
  bool semi_Fresh = false;
  if (Determine_Any_GPS_Items_Waiting(&user_Launchable_Items_Queue) && devices_) {
    const double now = Now();
    const bool device = devices_->Has_Ready_Device();
    fnd::Value fix = devices_->GPS_getCurrentFixGPS();
    if (fix.isDictionary()) {
      // The position is cached whatever the age of the fix; the age only decides whether waiting
      // entries may go now. An entry that runs out of time can therefore still use an old
      // position.
      Refresh_Cached_GPS_From_Most_Recent_Device_Fix(fix);
      if (device && devices_->getCurrentFixTimeStamp().sinceReference() >= now - kFresh_Fix_Seconds) semi_Fresh = true;
    }
    if (device) {
      fnd::Value own = devices_->Device_Current_Fix();
      const fnd::Value* when = own.isDictionary() ? own.find("Timestamp") : nullptr;
      if (when && when->isDate()) {
        // A fresh fix from the device replaces the position cached just above. A stale one leaves
        // that position alone and asks for a new fix, while a fix without a date in "Timestamp"
        // changes nothing.
        if (when->getDate()->sinceReference() >= now - kFresh_Fix_Seconds) {
          semi_Fresh = true;
          Refresh_Cached_GPS_From_Most_Recent_Device_Fix(own);
        } else {
          devices_->GPS_setFixNeeded();
        }
      }
    }
  }
  Launch_Pending_GPS_Queued_Ready_Items(semi_Fresh);
}

void Drawer_Backpanel::Launch_Pending_GPS_Queued_Ready_Items(bool has_Semi_Fresh_GPS) {
  // Starting an entry can lead back here, for example if another launch is queued meanwhile. A
  // nested pass would erase records under the running loop, so it is turned away.
  if (prevent_Reenter_Launch_Pending_GPS_Queued_Ready_Items) return;
  prevent_Reenter_Launch_Pending_GPS_Queued_Ready_Items = true;
  const double now = Now();
  // The index moves on only past records that stay. With A waiting and B and C ready, B is erased
  // at index 1, C slides into index 1 and is examined next.
  for (std::size_t i = 0; i < user_Launchable_Items_Queue.size();) {
    Queued_App_Or_Url_Dictionary_Launch& record = user_Launchable_Items_Queue[i];
    bool launch = true;
    if (record.is_Gps_Useful_Item && !has_Semi_Fresh_GPS) {
      // Waiting limits without a fresh fix: 22 seconds for the GPS drawer, 1.5 for application
      // entries, and 150 for the GPS drawer when GPS is enabled and its mode is 2. An entry queued
      // at 100 with a limit of 22 launches in the first pass after 122.
      double limit = record.is_Gps_Drawer_Item ? 22.0 : 1.5;
      const double started = record.start_Wait_Time.sinceReference();
      if (record.is_Gps_Drawer_Item && devices_ && devices_->GPS_isGPSEnabled() && devices_->GPS_getGPS_Mode() == 2) {
        limit = 150.0;
        // After more than 8 seconds each pass makes this call, but the marker set in the queued
        // entry keeps the dialog and its count to one per entry.
        if (started < now - 8.0) Show_Wait_For_GPS_Dialog_If_Useful(record.item_Dict);
      }
      if (started < now - limit) {
        Log("Note :  *** Gave up waiting for GPS to get a fast fix, launching with bad GPS instead of stalling forever ***");
      } else {
        launch = false;
      }
    }
    if (!launch) {
      ++i;
      continue;
    }
    // The record is moved out and erased before the launch. The launch may show dialogs or queue
    // more entries, which could reallocate the vector and leave the reference dangling.
    Queued_App_Or_Url_Dictionary_Launch taken = std::move(record);
    user_Launchable_Items_Queue.erase(user_Launchable_Items_Queue.begin() + static_cast<long>(i));
    Track_App_Or_Url_Launch_From_Dictionary(taken.item_Dict, taken.needs_Icon_Tracking, taken.button_Index,
                                            taken.is_Gps_Drawer_Item);
  }
  // Must be reached after each completed loop: if the flag stayed set, later passes would return
  // at once and the queue would stand still. Don't add an early return to the loop.
  prevent_Reenter_Launch_Pending_GPS_Queued_Ready_Items = false;
}

// The marker in the entry goes from absent to 1 here and to 2 when the launch begins. The counter
// holds the number of entries with marker 1, so only the step from 0 to 1 shows the dialog: two
// waiting entries give one dialog and a count of 2.
void Drawer_Backpanel::Show_Wait_For_GPS_Dialog_If_Useful(fnd::Value& entry) {
  if (!entry.isDictionary() || entry.contains(Entry::kShow_Wait_For_GPS_Dialog)) return;
  entry.set(Entry::kShow_Wait_For_GPS_Dialog, 1);
  if (gps_Wait_Dialog_Pushdown++ == 0) {
    if (auto* controller = app::Controller_Drawer())
      controller->displayNonModalAlert(app::Controller_Text("Drawer_App_Wait_Gps_Dialog_1"),
                                       app::Controller_Text("Drawer_App_Wait_Gps_Dialog_2"));
  }
}

void Drawer_Backpanel::Decrement_Wait_For_GPS_Dialog_If_Useful(fnd::Value& entry) {
  const fnd::Value* value = entry.find(Entry::kShow_Wait_For_GPS_Dialog);
  // Only marker 1 is counted down. An entry that never showed the dialog, or was already counted
  // down, leaves the counter alone.
  if (!value || value->toInteger() != 1) return;
  entry.set(Entry::kShow_Wait_For_GPS_Dialog, 2);
  // The test for more than 0 keeps the unsigned counter from wrapping round if it was set to 0
  // from outside in the meantime.
  if (gps_Wait_Dialog_Pushdown > 0 && --gps_Wait_Dialog_Pushdown == 0) Hide_Wait_For_GPS_Dialog();
}

// ----------------------------------------------------------------------------- one entry

void Drawer_Backpanel::Refresh_Position_For_Launch(bool is_Gps_drawer) {
  // Both coordinates at exactly 0 stand for "no position yet". Once either differs, the cached
  // position is kept and the device is not asked.
  if (!devices_ || cached_Gps_Logic_Latitude != 0.0f || cached_Gps_Logic_Longitude != 0.0f) return;
  fnd::Value fix = devices_->GPS_getCurrentFixGPS();
  if (fix.isDictionary()) {
    Refresh_Cached_GPS_From_Most_Recent_Device_Fix(fix);
    return;
  }
  fnd::Value own = devices_->Device_Current_Fix();
  if (own.isDictionary() && devices_->getCurrentFixTimeStamp().sinceReference() >= Now() - kFresh_Fix_Seconds)
    Refresh_Cached_GPS_From_Most_Recent_Device_Fix(own);
  else if (own.isDictionary() && !is_Gps_drawer)
    devices_->GPS_setFixNeeded();
}

// Turns one entry into a program start or an opened URL: it picks the raw text, expands its
// tokens, refuses GPS launches without a position and then takes the executable or the URL branch.
// Here h says whether the icon index b is valid, and g marks the GPS drawer.
void Drawer_Backpanel::Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& e, bool h, std::uint32_t b, bool g) {
  auto* controller = app::Controller_Drawer();
  if (!controller || !controller->Has_Update_Manager_Registry() || !e.isDictionary()) return;
  // A copy is needed because the countdown below writes the dialog marker into the entry, and the
  // caller's entry is const.
  fnd::Value entry = e;
  Decrement_Wait_For_GPS_Dialog_If_Useful(entry);
  Variable_String_Replacement* tokens = Tokens();
  if (!tokens) {
    Log("Drawer launch skipped: no template token expander");
    return;
  }

  const bool read_Only = entry.contains(Entry::kRead_Only);
  const std::optional<std::string> params = Entry::Text(entry, Entry::kParams);
  const std::optional<std::string> path = Entry::Text(entry, Entry::kPath);
  const std::optional<std::string> name = Entry::Text(entry, Entry::kName);
  // A name containing either word, such as "Mozilla Firefox", sends the entry down the URL branch
  // even when it has a path, so that path is not started.
  bool browser = name && (Contains_Ignoring_Case(*name, "Safari") || Contains_Ignoring_Case(*name, "Firefox"));
  if (name && !path && !(read_Only || browser)) return;

  std::optional<std::string> term;
  if (g) {
    // Overwrites the search term of an earlier launch, so that it cannot slip into this one; the
    // real term is stored just before the expansion.
    tokens->Cache_Recent_GPS_Search_Term_Token(std::string("invalid_term"));
    term = params;
  }
  std::uint32_t service = 9999;
  std::optional<std::string> key =
      controller->Get_Feature_GPS_Real_Key_For_Name_Key(sal::NQLSettings::getDefaultMappingService(), &service);
  // Keeps the index within the three map templates. If the lookup leaves the start value of 9999
  // in place, template 0 is used.
  const std::uint32_t template_Index = service <= 2 ? service : 0;
  std::optional<std::string> root = key ? controller->Get_Feature_GPS_Root_URL_For_Name(*key) : std::nullopt;

  std::optional<std::string> url;
  bool map_Search = false;
  if (g) {
    if (key && root && params) {
      auto use_Map_Template = [&] {
        url = Map_Template(template_Index);
        Log(fmt::format("Internet Maps effective URL = {}", *url));
        browser = true;
        map_Search = true;
      };
      // Only the first GPS icon with parameters beginning with "$Prompt" gets its term expanded
      // here, ahead of the URL. Browser entries use their raw parameters as the term, and other
      // entries use them as the command line.
      if (b == 0 && params->rfind("$Prompt", 0) == 0) {
        term = tokens->Parse_And_Replace_String_Tokens(*params);
        Log(fmt::format("Prompted term value = {}", *term));
        use_Map_Template();
      } else if (browser) {
        use_Map_Template();
      } else {
        url = params;
      }
    } else if (key) {
      url = params;
    }
  } else {
    url = params;
  }

  if (g || (params && params->find("$Latitude") != std::string::npos && params->find("$Longitude") != std::string::npos))
    Refresh_Position_For_Launch(g);

  // Expansion: into URL components for a URL, into single arguments for an executable.
  const bool as_Url = !path || browser;
  std::vector<std::string> arguments;
  bool empty_Map_Search = false;
  // Besides returning the text for the log, this sets url in both modes and fills arguments for an
  // executable. The joined text is not used to start a program.
  auto expand = [&](const std::string& text) {
    std::string shown;
    if (as_Url) {
      shown = tokens->Parse_And_Replace_URL_Tokens(text);
      url = shown;
    } else {
      arguments = tokens->Parse_And_Replace_Into_Arguments(text);
      shown = Join(arguments);
      url = shown;
    }
    return shown;
  };
  if (g) {
    if (url && key) {
      // Term and service have to be stored before expand runs, because the expansion of the
      // template draws on what the token object holds.
      tokens->Cache_Recent_GPS_Search_Term_Token(term);
      tokens->Cache_Recent_GPS_Search_Service(template_Index);
      if (browser) Log(fmt::format("Populated URL before tokenizing = {}", *url));
      std::string shown = expand(*url);
      if (map_Search && Contains_Ignoring_Case(shown, Variable_String_Replacement::kNull_Gps_Prompt)) {
        // The URL is set to an empty string rather than reset, and the flag is raised, so that the
        // default page below is not opened; the launch ends with a beep instead.
        url = std::string();
        arguments.clear();
        empty_Map_Search = true;
        Log(browser ? std::string("User forgot to select a search term") : "Commandline (or url) to send = ''");
      } else {
        Log(fmt::format("Commandline (or url) to send = '{}'", shown));
      }
    } else {
      url.reset();
    }
  } else if (params) {
    if (params->find("$Latitude") != std::string::npos && params->find("$Longitude") != std::string::npos)
      tokens->Cache_Recent_GPS_Search_Service(100);
    // The call to expand inside this log line does the real work: it sets url and arguments.
    // Removing the line as mere logging would leave the entry without its parameters.
    Log(fmt::format("Commandline (or url) to send = '{}'", expand(*params)));
  }

  bool local_Page = false;
  if (browser && !url && !empty_Map_Search) {
    Log("Open Broswer With Default URL");
    std::optional<std::string> page = controller->Get_Resource_Path(kLocal_Browser_Page);
    if (page && fnd::files::exists(*page) && !fnd::files::isDirectory(*page)) {
      url = *page;
      local_Page = true;
    } else {
      url = std::string("http://");
    }
  }

  if (g) {
    if (cached_Gps_Logic_Latitude == 0.0f && cached_Gps_Logic_Longitude == 0.0f) {
      const double now = Now();
      // The alert is held back if the last refused launch was less than 30 seconds ago. The time
      // is renewed on each refusal, shown or not: with refusals at 0, 20 and 40 seconds, only the
      // first one alerts.
      if (!no_Gps_Dialog_Show_Timer || no_Gps_Dialog_Show_Timer->sinceReference() <= now - kNo_Gps_Alert_Interval) {
        controller->Beep();
        const bool indoors = devices_ && devices_->GPS_isGPSEnabled() && devices_->GPS_getGPS_Mode() == 2;
        controller->displayAlert(
            app::Controller_Text(indoors ? "Drawer_App_No_Gps_Satellites_Indoors_Alert_1" : "Drawer_App_No_Gps_Alert_1"),
            app::Controller_Text(indoors ? "Drawer_App_No_Gps_Satellites_Indoors_Alert_2" : "Drawer_App_No_Gps_Alert_2"),
            false, false);
      }
      no_Gps_Dialog_Show_Timer = fnd::Date::fromReference(now);
      return;
    }
    if (empty_Map_Search) {
      controller->Beep();
      return;
    }
  }

  if (path && !browser) {
    if (!fnd::files::exists(*path)) {
      controller->displayAlert(app::Controller_Text("Drawer_App_Missing_Cant_Launch_1"),
                               app::Controller_Text("Drawer_App_Missing_Cant_Launch_2") + *path, false, false);
      return;
    }
    std::vector<std::string> all_Arguments;
    std::optional<std::string> executable = Resolve_Launchable_Executable(*path, &all_Arguments);
    if (!executable) return;
    // Words from the desktop entry come first and the drawer entry's own arguments follow.
    // "Exec=viewer --new %U" with the argument "a" starts viewer with "--new" and "a".
    all_Arguments.insert(all_Arguments.end(), arguments.begin(), arguments.end());
    Log(fmt::format("About to launch the executable task {}", *executable));
    Launch_Icon_Position(b, g, *executable, all_Arguments, h);
    return;
  }

  if (!url || url->empty()) return;
  std::string text = *Variable_String_Replacement::Clean_String_For_URL_HTTP_Request(url);
  if (local_Page) {
    text = "file://" + *Variable_String_Replacement::Clean_String_For_URL_HTTP_Request(*url);
  } else if (!Starts_With_Ignoring_Case(text, "http")) {
    text = fmt::format("{}{}", "http://", text);
    Log("URL will fail. Prepending 'http://' as a user aid convenience");
  }
  if (!local_Page && !Starts_With_Ignoring_Case(text, "http://") && !Starts_With_Ignoring_Case(text, "https://")) {
    Log(fmt::format("URL refused : only http and https addresses are opened : '{}'", text));
    return;
  }
  Log(fmt::format("About to send constructed URL of : '{}'", text));
  Open_URL(text);
}

bool Drawer_Backpanel::Open_URL(const std::string& url) {
  // An opener that has been set replaces xdg-open entirely, and its result is returned as it is.
  // In both cases true means handed over, not that the page has loaded.
  if (url_Opener_) return url_Opener_(url);
  fnd::Status status;
  std::shared_ptr<fnd::Task> task = fnd::Task::launched("/usr/bin/xdg-open", {url}, &status);
  if (!task) {
    Log(fmt::format("Failed to open URL with xdg-open : {}", status.message));
    return false;
  }
  return true;
}

// ----------------------------------------------------------------------------- executables

std::optional<std::string> Drawer_Backpanel::Resolve_Launchable_Executable(const std::string& path,
                                                                          std::vector<std::string>* arguments) {
  if (fnd::files::isDirectory(path)) {
    fnd::Value info;
    if (!fnd::plist::readFile(path + "/Contents/Info.plist", info).ok) return std::nullopt;
    std::string name = info["CFBundleExecutable"].toString();
    // The name has to be a plain file name; a slash could lead out of the bundle's Contents/MacOS
    // directory.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string executable = path + "/Contents/MacOS/" + name;
    if (!fnd::files::exists(executable)) return std::nullopt;
    return executable;
  }
  if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0) {
    fnd::Bytes bytes;
    if (!fnd::files::readFile(path, bytes, 1 << 20).ok) return std::nullopt;
    std::string text(bytes.begin(), bytes.end());
    bool in_Entry = false;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = fnd::trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
      if (!line.empty() && line[0] == '[') {
        // A desktop file can hold further groups with Exec lines of their own, so only lines under
        // this header count, and the first Exec found there decides the result.
        in_Entry = line == "[Desktop Entry]";
        continue;
      }
      if (!in_Entry || line.rfind("Exec=", 0) != 0) continue;
      std::vector<std::string> words;
      for (std::string word : Copy_Commandline_Into_Os_Arguments_Array(line.substr(5))) {
        // The splitter leaves quotes on the words, so an enclosing pair is removed here: "\"My
        // App\"" becomes My App. This precedes the field code test, which therefore also drops a
        // quoted %U.
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        if (!word.empty() && word[0] == '%') continue;  // field codes
        words.push_back(word);
      }
      if (words.empty()) return std::nullopt;
      std::optional<std::string> program = Find_In_Path(words[0]);
      if (!program) return std::nullopt;
      if (arguments) arguments->insert(arguments->end(), words.begin() + 1, words.end());
      return program;
    }
    return std::nullopt;
  }
  return fnd::files::exists(path) ? std::optional(path) : std::nullopt;
}

// Looks through both panels, so a program started from one icon is also found when another icon
// launches it. A match always has a task, which lets the caller use executable_Task without a null
// test.
Launched_Icon_Record* Drawer_Backpanel::Search_For_Launched_Executable_Path(const std::string& path_To_Compare) {
  if (path_To_Compare.empty()) return nullptr;
  const std::string wanted = fnd::lowercased(path_To_Compare);
  for (auto* records : {&gps_Icons, &app_Icons}) {
    for (Launched_Icon_Record& record : *records) {
      if (record.is_Executable_Launched && record.executable_Task && fnd::lowercased(record.raw_Executable) == wanted)
        return &record;
    }
  }
  return nullptr;
}

// The launched flag stays set, but the search skips the record all the same, because it also
// requires a task.
void Drawer_Backpanel::Zap_Executable_Task_Info(Launched_Icon_Record& record) {
  record.is_Executable_Running = false;
  record.executable_Task.reset();
  record.raw_Executable.clear();
}

// Splits at spaces outside quotes and keeps the quotes in the words: run  "a b" gives run and "a
// b". Repeated spaces yield no empty words, and an unclosed quote takes the rest of the text as
// one word.
std::vector<std::string> Drawer_Backpanel::Copy_Commandline_Into_Os_Arguments_Array(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  bool single = false, dbl = false;
  for (char c : text) {
    if (c == '\'' && !dbl) single = !single;
    else if (c == '"' && !single) dbl = !dbl;
    if (c == ' ' && !single && !dbl) {
      if (!current.empty()) out.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

bool Drawer_Backpanel::Launch_Icon_Position(std::uint32_t index, bool is_GPS, const std::string& executable_Path,
                                            const std::vector<std::string>& executable_Arguments,
                                            bool has_Valid_Index_Location) {
  // Scratch record for launches that belong to no icon. It gives the code below a valid target
  // while the icon records remain untouched.
  Launched_Icon_Record own;
  Launched_Icon_Record* record = &own;
  if (has_Valid_Index_Location) {
    // Both icon arrays hold ten records, so 9 is the last valid index; the test has to change
    // along with the two constants.
    if (index > 9) {
      Log(is_GPS ? "Programmer Error : k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS invalid"
                 : "Programmer Error : k_APPS_PANEL_ASSIGNABLE_ICONS invalid");
      return false;
    }
    record = is_GPS ? &gps_Icons[index] : &app_Icons[index];
  }
  if (executable_Path.empty()) return false;
  if (Launched_Icon_Record* found = Search_For_Launched_Executable_Path(executable_Path)) {
    // The stored flag alone is not enough, because the program may have exited since, so the task
    // is asked too. If it still runs, no second process is started and the call counts as a
    // success.
    if (found->is_Executable_Running && found->executable_Task->isRunning()) {
      Log(fmt::format("Bringing the running task {} to the front", found->executable_Task->processIdentifier()));
      return true;
    }
    // The earlier process has ended, so its record is marked as not running before a new process
    // is started, possibly from a different icon.
    found->is_Executable_Running = false;
  }
  *record = Launched_Icon_Record{};
  std::shared_ptr<fnd::Task> task = fnd::Task::create();
  task->setLaunchPath(executable_Path);
  task->setArguments(executable_Arguments);
  task->setStandardInput(fnd::Task::Io::null());
  fnd::Status status = task->launch();
  if (!status.ok) {
    Log(fmt::format("Failed to launch application using path of = {}", executable_Path));
    return false;
  }
  Log(fmt::format("Launched task with PID of {}", task->processIdentifier()));
  Log(fmt::format("Launched task commandline array of {} {}", executable_Path, Join(executable_Arguments)));
  // Filled in only after a successful start. After a failure the icon's record stays in the
  // cleared state it was given above, so a later search does not match it.
  if (has_Valid_Index_Location) {
    record->executable_Task = task;
    record->raw_Executable = executable_Path;
    record->is_Executable_Launched = true;
    record->is_Executable_Running = true;
  }
  return true;
}

}  // namespace main_window
