/*
 * Runs helper programs as monitored tasks, one per launcher object, and turns their end into a
 * callback. Everything hangs on Advance_State: it takes the pending needs_Launch_Soon request,
 * polls the task through the controller's update manager, hands the exit status of a finished task
 * to Notice_Task_Completed, and only then calls Launch_New_Task. The launchers share the
 * system_Task record, which says whether a task was launched, still runs, and where its output
 * file lies. The DHCP launcher starts no process: it reads lease files at once and fills in the
 * record as if a task had ended, so its answer takes the same path. Without an update manager
 * nothing launches and no completion is noticed.
 */
#include "main_window/Monitored_Launches.h"

#include <fmt/format.h>
#include <net/if.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "app_services/Commandline_Task_Runner.h"
#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/Task.h"
#include "main_window/Drawer_Backpanel.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Variable_String_Replacement.h"
#include "platform/Paths.h"
#include "update_client/Update_Manager.h"

namespace main_window {

namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

}  // namespace

Monitored_Launches::Monitored_Launches() = default;

// The abort comes first, because it may still run a completion step that uses the record and its
// output file. The file is then deleted through the task runner directly, so this cleanup needs
// neither a controller nor an update manager.
Monitored_Launches::~Monitored_Launches() {
  Abort_Task_If_Possible();
  app::Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&system_Task);
  // A task that outlived the abort keeps running on its own; its output file is no longer ours.
  if (system_Task.temp_File_Handle >= 0) ::close(system_Task.temp_File_Handle);
}

bool Monitored_Launches::Has_Update_Manager() {
  auto* controller = app::Controller_Drawer();
  return controller && controller->Has_Update_Manager();
}

// ----------------------------------------------------------------------------- the task operations

namespace {

// The controller's update manager, whose task operations start and poll the tasks (and make the
// update client's objects on first use); nullptr while there is none.
update_client::Update_Manager* Task_Update_Manager() {
  auto* controller = app::Controller_Role<app::Controller_Update_Services>();
  return controller ? controller->Get_Update_Manager() : nullptr;
}

}  // namespace

// Passes the arguments on in seven fixed slots; unused slots stay nullopt. A longer list is
// refused with false instead of being cut short, and so is a launch without an update manager.
bool Monitored_Launches::Launch_Commandline_Task(const std::string& executable_Path,
                                                 const std::vector<std::string>& arguments,
                                                 bool spawn_Definitely_Has_Mac_Gui) {
  update_client::Update_Manager* manager = Task_Update_Manager();
  std::optional<std::string> optional_Arguments[7];
  if (!manager || arguments.size() > std::size(optional_Arguments)) return false;
  for (std::size_t i = 0; i < arguments.size(); ++i) optional_Arguments[i] = arguments[i];
  return manager->Launch_Commandline_Task(&system_Task, executable_Path, optional_Arguments, spawn_Definitely_Has_Mac_Gui);
}

// Means launched and not yet dealt with, which includes a process that has already ended. Without
// an update manager the answer is false, so Advance_State then skips its completion part and
// leaves the record as it is.
bool Monitored_Launches::Is_Task_Still_Launched() {
  update_client::Update_Manager* manager = Task_Update_Manager();
  return manager && manager->Is_Task_Still_Launched(&system_Task);
}

// The fallback to the task runner lets the output file be removed even while there is no update
// manager.
void Monitored_Launches::Delete_Temp_Task_Outputfile() {
  if (update_client::Update_Manager* manager = Task_Update_Manager()) manager->Delete_Temp_Task_Outputfile(&system_Task);
  else app::Commandline_Task_Runner::Delete_Temp_Task_Outputfile(&system_Task);
}

// ----------------------------------------------------------------------------- the timer step

bool Monitored_Launches::Is_Executable_Running() {
  // The record's flags and the task object must all agree. A record without a task object, such as
  // the one the DHCP launcher fills in, therefore counts as not running, and Advance_State goes
  // straight to its completion.
  return system_Task.is_Executable_Launched && system_Task.executable_Task && system_Task.executable_Task->isRunning() &&
         system_Task.is_Executable_Running;
}

void Monitored_Launches::Advance_State() {
  // The request is taken and cleared before anything else. A request that meets a running task is
  // thus dropped, not queued, and a failed launch is not retried unless it is asked for again. A
  // request made inside Notice_Task_Completed waits for the next step, since this copy was read
  // earlier.
  const bool want = needs_Launch_Soon;
  needs_Launch_Soon = false;
  // Launched but no longer running means the task has ended since an earlier step, and its
  // completion is handled here. A request taken above then goes on to launch in this same step.
  if (Is_Task_Still_Launched()) {
    if (Is_Executable_Running()) {
      if (want)
        Log("Monitored_Launches : Redundant Task Launch ignored. Already still running ! (not aborted, not quit, not "
            "suspended. Check Apple's 'Activity Monitor' tool)");
      return;
    }
    assumed_Running = false;
    // The handler runs before the output file is deleted and the launched flag is cleared, so it
    // still sees the finished run's record.
    Notice_Task_Completed(system_Task.termination_Status);
    if (!system_Task.temp_File_Location.empty()) Delete_Temp_Task_Outputfile();
    system_Task.is_Executable_Launched = false;
    if (system_Task.executable_Task) Log("Monitored_Launches : Error ! memory leak, task not cleaned up properly ***********");
  }
  if (!want) return;
  // True here only when Is_Task_Still_Launched said no although the record shows a running
  // process, for example while there is no update manager. The process is kept and no second one
  // is started.
  if (Is_Executable_Running()) {
    assumed_Running = true;
    Log("Monitored_Launches : Redundant Task Launch ignored. Already still running (not aborted, not quit, not "
        "suspended. Check Apple's 'Activity Monitor' tool)");
  } else if (Launch_New_Task()) {
    assumed_Running = true;
  } else {
    Log("Task Launch failed.");
  }
}

// Blocks the caller while the process ends: 100 polls of 10 ms, so about one second at most.
// Returns at once when nothing is running. A process that ignores the signal is left running and
// only logged.
void Monitored_Launches::Abort_Task_If_Possible() {
  if (!Is_Executable_Running()) return;
  std::shared_ptr<fnd::Task> task = system_Task.executable_Task;
  task->terminate();
  for (int i = 0; i < 100 && task->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Log(task->isRunning() ? "Abort task with SIGTERM failed to terminate in one second." : "Abort task with SIGTERM success.");
  // Handles the completion now rather than on the next timer step. This call also consumes a
  // pending needs_Launch_Soon, so a waiting launch request is acted on here.
  Advance_State();
}

// ----------------------------------------------------------------------------- hotspot importer

std::optional<std::string> Monitored_Launch_Hotspot_Importer::Get_Path_To_Executable_To_Launch() {
  auto* controller = app::Controller_Drawer();
  return controller ? controller->Get_Resource_Path("Tidewell Database Builder.app") : std::nullopt;
}

// Starts the importer with two arguments, the hotspot file from the resources and the output path
// in the user's storage folder. A task that is still launched counts as success, so no second copy
// is started. A missing executable, input or folder gives false.
bool Monitored_Launch_Hotspot_Importer::Launch_New_Task() {
  if (!Has_Update_Manager()) return false;
  if (Is_Task_Still_Launched()) {
    Log("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : error : ignoring redundant launch instance request");
    return true;
  }
  // Has_Update_Manager is true only when there is a controller, which is why the pointer is used
  // below without a check.
  auto* controller = app::Controller_Drawer();
  std::optional<std::string> path = Get_Path_To_Executable_To_Launch();
  std::optional<std::string> executable;
  if (path && fnd::files::exists(*path)) {
    // An application bundle is a directory and has to be resolved to the executable inside it; a
    // plain file is run as it is.
    executable = fnd::files::isDirectory(*path) ? Drawer_Backpanel::Resolve_Launchable_Executable(*path, nullptr) : path;
    needs_Unix_Tool_Launch = true;
  }
  if (!executable)
    Log(fmt::format("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : bad path : {}", path.value_or("")));
  std::optional<std::string> input = controller->Get_Resource_Path("CrossPlatform_COMMON_APPDATA/hotspots/hotspots.xml.rc4");
  // A path that is missing on disk or names a directory is treated like no input at all, so the
  // single check below covers these cases.
  if (input && (!fnd::files::exists(*input) || fnd::files::isDirectory(*input))) input.reset();
  if (!executable || !input) {
    Log("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : error : bad input paths");
    return false;
  }
  std::optional<std::string> folder = controller->Get_Best_External_User_Storage_Directory(42, true);
  if (!folder) {
    Log("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : bad launch : no storage folder");
    return false;
  }
  std::string output = *folder;
  // Adds the separator only when it is missing, so "/data" and "/data/" lead to the same output
  // path.
  if (!output.empty() && output.back() != '/') output += "/";
  output += "Q-Lattice Tidewell Data.xml";
  const bool ok = Launch_Commandline_Task(*executable, {*input, output}, false);
  if (ok) Log("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : GOOD launch");
  else Log(fmt::format("Monitored_Launch_Hotspot_Importer : Launch_Commandline_Task : bad launch : {} {} {}", *executable, *input, output));
  return ok;
}

// Only status 0 goes on to the relaunch; after an error the temporarily-quit flag stays as it was.
// On success the flag is cleared before the launch, so one quit leads to one relaunch.
void Monitored_Launch_Hotspot_Importer::Notice_Task_Completed(int status) {
  if (status != 0) {
    Log(fmt::format("New updated Hotspots imported with ERRORS !!! result code = {}", status));
    return;
  }
  Log("New updated Hotspots imported with no errors. It should relaunch Location Browser now if visible (add soon)");
  auto* controller = app::Controller_Drawer();
  if (controller && controller->Get_Tidewell_Temporarily_Quit()) {
    controller->Set_Tidewell_Temporarily_Quit(false);
    controller->Launch_Best_Tidewell_App();
  }
}

// ----------------------------------------------------------------------------- Tidewell

bool Monitored_Launch_Tidewell::Launch_New_Task() {
  if (!Has_Update_Manager()) return false;
  if (Is_Task_Still_Launched()) {
    Log("Monitored_Launch_Tidewell : Launch_Commandline_Task : error : ignoring redundant launch instance request");
    return true;
  }
  std::optional<std::string> path = Get_Path_To_Executable_To_Launch();
  std::optional<std::string> executable;
  if (path && fnd::files::exists(*path)) {
    executable = fnd::files::isDirectory(*path) ? Drawer_Backpanel::Resolve_Launchable_Executable(*path, nullptr) : path;
    needs_Unix_Tool_Launch = true;
  }
  if (!executable) {
    if (path) Log(fmt::format("Monitored_Launch_Tidewell : Launch_Commandline_Task : bad path : {}", *path));
    Log("Monitored_Launch_Tidewell : Launch_Commandline_Task : error : bad input paths");
    return false;
  }
  const bool ok = Launch_Commandline_Task(*executable, {}, true);
  if (ok) Log("Monitored_Launch_Tidewell : Launch_Commandline_Task : GOOD launch");
  else Log(fmt::format("Monitored_Launch_Tidewell : Launch_Commandline_Task : bad launch : {}", *executable));
  return ok;
}

void Monitored_Launch_Tidewell::Notice_Task_Completed(int status) {
  if (status == 0) Log("Notice_Task_Completed Monitored_Launch_Tidewell - no errors.");
  else Log(fmt::format("Notice_Task_Completed Monitored_Launch_Tidewell - had ERRORS !!! result code = {}", status));
}

std::optional<std::uint64_t> Monitored_Launch_Tidewell::Convert_Version_String_To_Integer_64(const std::string& version) {
  if (version.empty() || version.size() > 20) return std::nullopt;
  std::uint64_t result = 0;
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Checking for digits and length first keeps std::stoul from throwing. Five digits can still
    // be too large, such as 99999, which the range check below refuses.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    unsigned long value = std::stoul(part);
    if (value > 0xFFFF || ++parts > 4) return std::nullopt;
    result |= static_cast<std::uint64_t>(value) << (16 * (4 - parts));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return result;
}

namespace {

struct Bundle_Match {
  std::string path;
  // 0 when the bundle's version text cannot be converted; such a bundle ranks below those with a
  // higher version but can still be picked.
  std::uint64_t version = 0;
};

// Bundles "*.app" with the identifier below `root` (its top level, or every level).
std::vector<Bundle_Match> Find_Bundles(const std::string& root, bool descend, const std::optional<std::string>& name_Part) {
  std::vector<Bundle_Match> found;
  std::vector<std::string> entries;
  if (!fnd::files::enumerate(root, descend, entries)) return found;
  for (const std::string& entry : entries) {
    // Entries that already start with the root are taken as full paths; others are joined to it.
    std::string path = entry.rfind(root, 0) == 0 ? entry : root + "/" + entry;
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Five characters are the least a name can have with something before ".app". The suffix test
    // also runs before the directory test, so other entries cost no file access.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".app") != 0 || !fnd::files::isDirectory(path)) continue;
    if (name_Part && name.find(*name_Part) == std::string::npos) continue;
    fnd::Value info;
    if (!fnd::plist::readFile(path + "/Contents/Info.plist", info).ok) continue;
    if (info["CFBundleIdentifier"].toString() != "com.q-lattice.TidewellApp") continue;
    auto version = Monitored_Launch_Tidewell::Convert_Version_String_To_Integer_64(info["CFBundleVersion"].toString());
    found.push_back({path, version.value_or(0)});
  }
  return found;
}

// With `exact`, answers the first bundle of that version and never falls back to another one.
// Without it, answers the highest version; on a tie the first found stays, so of versions 5, 7, 7
// the first 7 wins.
std::optional<std::string> Pick(const std::vector<Bundle_Match>& found, std::optional<std::uint64_t> exact) {
  const Bundle_Match* best = nullptr;
  for (const Bundle_Match& m : found) {
    if (exact) {
      if (m.version == *exact) return m.path;
    } else if (!best || m.version > best->version) {
      best = &m;
    }
  }
  return best ? std::optional(best->path) : std::nullopt;
}

}  // namespace

// Looks beside this application first and in the second folder afterwards, in each place for this
// application's own version before the newest one. When all four searches fail the user gets an
// alert and the answer is nullopt.
std::optional<std::string> Monitored_Launch_Tidewell::Locate_Best_Matching_Tidewell() {
  auto* controller = app::Controller_Drawer();
  std::optional<std::string> version_Text = controller ? controller->Get_Application_Bundle_Version() : std::nullopt;
  // An unknown or unreadable own version becomes 0, the same value Find_Bundles gives a bundle
  // whose version cannot be read, so those two compare as equal in the exact searches.
  const std::uint64_t own = version_Text ? Convert_Version_String_To_Integer_64(*version_Text).value_or(0) : 0;
  std::optional<std::string> bundle = controller ? controller->Get_Application_Bundle_Path() : std::nullopt;
  if (!bundle) {
    Log("Error :Locate_Best_Matching_Tidewell : could not find application anywhere in Applications");
    return std::nullopt;
  }
  // The folder that holds the bundle: "/opt/Apps/Main.app" gives "/opt/Apps". A path with no
  // slash, or with only a leading one, gives an empty string and is refused below.
  std::string root_1 = bundle->substr(0, bundle->find_last_of('/') == std::string::npos ? 0 : bundle->find_last_of('/'));
  if (root_1.empty()) {
    Log("Error :Locate_Best_Matching_Tidewell : bad app path (2)");
    return std::nullopt;
  }
  std::optional<std::string> root_2;
  // Without an executable name there is no second folder and the last two searches are skipped. A
  // bundle path was found, so the controller is not null from here on.
  if (auto executable = controller->Get_Application_Executable_Name()) {
    std::string folder = applications_Folder.empty() ? platform::Paths::root() + "/usr/lib" : applications_Folder;
    root_2 = folder + "/" + *executable;
  }
  std::optional<std::string> found = Pick(Find_Bundles(root_1, false, std::string("Beaconry")), own);
  if (!found) found = Pick(Find_Bundles(root_1, false, std::string("Beaconry")), std::nullopt);
  // This search covers only the top level of the second folder but accepts every bundle name; the
  // identifier and the exact version decide. The next one descends into all levels and asks for
  // the name again.
  if (!found && root_2) found = Pick(Find_Bundles(*root_2, false, std::nullopt), own);
  if (!found && root_2) found = Pick(Find_Bundles(*root_2, true, std::string("Beaconry")), std::nullopt);
  if (found) {
    Log(fmt::format("Good :Locate_Best_Matching_Tidewell : will launch = {}", *found));
    Log(fmt::format("Locate_Best_Matching_Tidewell : path to launch = {}", *found));
    return found;
  }
  const std::string shown = version_Text.value_or("0.0.0.0");
  Log("*****************************");
  Log(fmt::format("Problem : Cannot find version {} of the Beaconry application to launch. Reinstalling may repair this problem.", shown));
  Log("*****************************");
  controller->displayAlert(app::Controller_Text("Cannot_Find_Beaconry_Version_1") + shown +
                               app::Controller_Text("Cannot_Find_Beaconry_Version_2"),
                           app::Controller_Text("Cannot_Find_Beaconry_Version_3"), false, false);
  Log("Error :Locate_Best_Matching_Tidewell : bad app path (0)");
  return std::nullopt;
}

// ----------------------------------------------------------------------------- DHCP server query

void Monitored_Launch_Get_DHCP_IP::Set_Network_EN0_String(const std::optional<std::string>& name) {
  // Cleared first, so a null or empty name removes an earlier one and Launch_New_Task goes back to
  // "en0".
  cached_Network_Hardware_Str.reset();
  if (name && !name->empty()) cached_Network_Hardware_Str = *name;
}

// Unlike the other launchers, this one answers false while an earlier query is still waiting for
// its completion step.
bool Monitored_Launch_Get_DHCP_IP::Launch_New_Task() {
  if (!Has_Update_Manager() || Is_Task_Still_Launched()) return false;
  const std::string name = cached_Network_Hardware_Str.value_or("en0");
  final_Result_String.reset();
  // The lease is read at once; its answer is handled like a task that ended with status 0 (an
  // address was found) or 1 (none), on the next timer step.
  std::optional<std::string> server = Read_Lease_Server_Identifier(name);
  // Has to come before the record is replaced, because the record holds the location of the old
  // output file.
  Delete_Temp_Task_Outputfile();
  system_Task = app::Commandline_Task_Record{};
  // The launched flag without a task object is what makes the next Advance_State see an ended task
  // and call Notice_Task_Completed with the status set below.
  system_Task.is_Executable_Launched = true;
  system_Task.termination_Status = server ? 0 : 1;
  lease_Output = server ? *server + "\n" : std::string();
  return true;
}

void Monitored_Launch_Get_DHCP_IP::Notice_Task_Completed(int status) {
  if (status != 0) {
    Log(fmt::format("Monitored_Launch_Get_DHCP_IP completed - had ERRORS !!! result code = {}", status));
    return;
  }
  std::string output = lease_Output;
  // Taken out of the member before use, so one query's answer is delivered at most once. Without a
  // device source or a device to reply to, it is dropped.
  lease_Output.clear();
  if (output.empty()) {
    Log("Monitored_Launch_Get_DHCP_IP completed - no errors, but result pipe and tmp file had no data");
    return;
  }
  if (devices_ && current_Device_To_Reply)
    devices_->Set_Info_String_DHCP_IP(current_Device_To_Reply,
                                      *Variable_String_Replacement::Strip_Control_Characters(output));
}

namespace {

// A file that cannot be read gives nullopt, which the lease search takes as a reason to try its
// next source.
std::optional<std::string> Read_Text(const std::string& path) {
  fnd::Bytes bytes;
  if (!fnd::files::readFile(path, bytes, 1 << 20).ok) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// "KEY=value" lines (systemd-networkd and NetworkManager's internal client).
std::optional<std::string> Key_Value(const std::string& text, const std::string& key) {
  // The first line with the key wins. Only the first "=" separates, so for key A the line "A=b=c"
  // gives "b=c", and "A=" gives an empty string rather than nullopt. A last line without a newline
  // is read too.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = fnd::trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

// The server identifier of the last lease block of dhclient's format that names `interface_Name`
// (or names no interface, in a file of that interface).
std::optional<std::string> Dhclient_Server(const std::string& text, const std::string& interface_Name, bool file_Of_Interface) {
  // Overwritten by each later matching block, so the last one in the file wins; dhclient appends
  // new leases at the end.
  std::optional<std::string> result;
  std::size_t at = 0;
  while ((at = text.find("lease", at)) != std::string::npos) {
    std::size_t open = text.find('{', at);
    std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
    // A block without its closing brace, such as one only partly written, ends the search, and the
    // result of the earlier blocks stands.
    if (close == std::string::npos) break;
    std::string block = text.substr(open + 1, close - open - 1);
    // Going on after the closing brace also steps over words inside the block, such as
    // dhcp-lease-time, that the search for "lease" would otherwise hit.
    at = close + 1;
    std::optional<std::string> interface_In_Block, server;
    std::size_t s = 0;
    while (s < block.size()) {
      std::size_t e = block.find(';', s);
      std::string statement = fnd::trimmed(block.substr(s, e == std::string::npos ? std::string::npos : e - s));
      s = e == std::string::npos ? block.size() : e + 1;
      if (statement.rfind("interface ", 0) == 0) {
        std::string v = fnd::trimmed(statement.substr(10));
        // The file quotes interface names, while the name to compare with has no quotes.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        interface_In_Block = v;
      } else if (statement.rfind("option dhcp-server-identifier ", 0) == 0) {
        server = fnd::trimmed(statement.substr(30));
      }
    }
    // A block without a server identifier does not replace an earlier answer.
    if (!server) continue;
    if (interface_In_Block ? *interface_In_Block == interface_Name : file_Of_Interface) result = server;
  }
  return result;
}

}  // namespace

// Asks systemd-networkd, then NetworkManager, then dhclient, and returns the first server found.
// Any source may be absent; nullopt means that none had an answer for this interface.
std::optional<std::string> Monitored_Launch_Get_DHCP_IP::Read_Lease_Server_Identifier(const std::string& interface_Name) {
  // The name becomes part of the file names below, so a slash or ".." is refused to keep the reads
  // inside the lease folders.
  if (interface_Name.empty() || interface_Name.find('/') != std::string::npos || interface_Name.find("..") != std::string::npos)
    return std::nullopt;
  const std::string root = platform::Paths::root();
  // systemd-networkd: by interface index.
  if (unsigned index = ::if_nametoindex(interface_Name.c_str()); index != 0) {
    if (auto text = Read_Text(root + "/run/systemd/netif/leases/" + std::to_string(index)))
      if (auto server = Key_Value(*text, "SERVER_ADDRESS")) return server;
  }
  // NetworkManager: its internal client's lease files, then the dhclient ones it writes.
  std::vector<std::string> entries;
  const std::string nm = root + "/var/lib/NetworkManager";
  if (fnd::files::enumerate(nm, false, entries)) {
    // The leading hyphen makes the whole interface name match: a file ending in "-veth0.lease" is
    // not taken for "eth0".
    const std::string suffix = "-" + interface_Name + ".lease";
    for (const std::string& entry : entries) {
      std::string name = entry.substr(entry.find_last_of('/') + 1);
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      auto text = Read_Text(nm + "/" + name);
      if (!text) continue;
      // The prefix decides the format: the internal client writes key and value lines, the other
      // files hold dhclient blocks. Those file names already carry the interface, so blocks that
      // name none are accepted.
      if (name.rfind("internal-", 0) == 0) {
        if (auto server = Key_Value(*text, "SERVER_ADDRESS")) return server;
      } else if (auto server = Dhclient_Server(*text, interface_Name, true)) {
        return server;
      }
    }
  }
  // dhclient.
  for (const std::string& file : {"dhclient." + interface_Name + ".leases", std::string("dhclient.leases")}) {
    // In the interface's own file a block that names no interface still counts; in the shared
    // dhclient.leases only blocks that name this interface do.
    if (auto text = Read_Text(root + "/var/lib/dhcp/" + file))
      if (auto server = Dhclient_Server(*text, interface_Name, file != "dhclient.leases")) return server;
  }
  return std::nullopt;
}

}  // namespace main_window
