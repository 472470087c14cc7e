// The uninstaller's root run: the fixed places it clears, in order, and the checks before it runs.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "foundation/Files.h"
#include "foundation/Task.h"
#include "installer/Fixed_Path_Removal.h"
#include "installer/Installed_Paths.h"
#include "installer/Uninstaller.h"
#include "platform/Paths.h"

namespace installer {
namespace {

constexpr const char* kSystemctl = "/usr/bin/systemctl";
constexpr const char* kDpkg = "/usr/bin/dpkg";
constexpr const char* kGroupdel = "/usr/sbin/groupdel";

// The user on whose request the root run works (-1: the caller itself, nothing to switch to).
long gRequesterUid = -1;
long gRequesterGid = -1;
std::string gRequesterName;

void print(std::FILE* out, const std::string& line) {
  std::fputs(line.c_str(), out);
  std::fflush(out);
}

// Runs `work` with the requesting user's rights when the run is root's on another user's behalf.
void asRequester(std::FILE* out, const std::function<void()>& work) {
  if (::geteuid() != 0 || gRequesterUid <= 0) {
    work();
    return;
  }
  std::fflush(out);
  pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    bool dropped = ::initgroups(gRequesterName.c_str(), static_cast<gid_t>(gRequesterGid)) == 0 &&
                   ::setresgid(gRequesterGid, gRequesterGid, gRequesterGid) == 0 &&
                   ::setresuid(gRequesterUid, gRequesterUid, gRequesterUid) == 0;
    if (dropped) work();
    std::fflush(out);
    ::_exit(dropped ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int runQuietly(const std::string& program, const std::vector<std::string>& arguments) {
  if (::access(program.c_str(), X_OK) != 0) return -1;
  auto task = fnd::Task::create();
  task->setLaunchPath(program);
  task->setArguments(arguments);
  task->setEnvironment({{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}});
  task->setStandardInput(fnd::Task::Io::null());
  task->setStandardOutput(fnd::Task::Io::null());
  task->setStandardError(fnd::Task::Io::null());
  if (!task->launch()) return -1;
  task->waitUntilExit();
  return task->terminationReason() == fnd::Task::TerminationReason::Exit ? task->terminationStatus() : -1;
}

// systemd is asked only on the real system while it runs.
bool systemdRuns() {
  return platform::Paths::root().empty() && ::access("/run/systemd/system", F_OK) == 0 &&
         ::access(kSystemctl, X_OK) == 0;
}

// Removes a fixed path that no folder kind names; prints like removeItem.
void removeFixed(const std::string& path, const std::string& description, std::FILE* out) {
  switch (Fixed_Path_Removal::remove(path)) {
    case Fixed_Path_Removal::Outcome::Missing:
      return;
    case Fixed_Path_Removal::Outcome::Removed:
      print(out, description + " removed\n");
      return;
    case Fixed_Path_Removal::Outcome::Failed:
      print(out, description + " not removed\n");
      return;
  }
}

std::vector<std::vector<std::string>> readColonFile(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, ':')) fields.push_back(f);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// The product group goes when it exists and no user has it as the primary group.
void removeProductGroup(std::FILE* out) {
  const std::string root = platform::Paths::root();
  const std::string group = Installed_Paths::kProductName;
  std::string gid;
  for (const auto& row : readColonFile(root + "/etc/group"))
    if (row.size() >= 3 && row[0] == group) gid = row[2];
  if (gid.empty()) return;
  for (const auto& row : readColonFile(root + "/etc/passwd")) {
    if (row.size() >= 4 && row[3] == gid) {
      print(out, fmt::format("\"{}\" group not removed: it is the primary group of \"{}\"\n", group, row[0]));
      return;
    }
  }
  std::vector<std::string> arguments;
  if (!root.empty()) arguments = {"--prefix", root};
  arguments.push_back(group);
  print(out,
        fmt::format("\"{}\" group {}\n", group, runQuietly(kGroupdel, arguments) == 0 ? "removed" : "not removed"));
}

// The package manager's record of the product (and whatever of its files are still there).
void forgetPackage(std::FILE* out) {
  const std::string name = Installed_Paths::kProductName;
  if (!fnd::files::exists(Installed_Paths::packageDatabase() + "/info/" + name + ".list")) return;
  std::vector<std::string> arguments;
  const std::string root = platform::Paths::root();
  // A package database below the root prefix: its maintainer scripts run outside a chroot and
  // find the prefix in DPKG_ROOT.
  if (!root.empty()) arguments = {"--root=" + root, "--force-script-chrootless", "--force-depends"};
  arguments.push_back("--purge");
  arguments.push_back(name);
  print(out, fmt::format("\"{}\" package {}\n", name, runQuietly(kDpkg, arguments) == 0 ? "removed" : "not removed"));
}

}  // namespace

std::string Uninstaller::requestLine(unsigned uid) { return fmt::format("remove airdeck for user {}\n", uid); }

int Uninstaller::privilegedRun(std::FILE* in, std::FILE* out) {
  gRequesterUid = -1;
  if (::geteuid() == 0) {
    auto refuse = [](const char* why) {
      std::fprintf(stderr, "remover: %s; run the remover as yourself, it asks for administrator rights\n", why);
      return 1;
    };
    const char* pkexecUid = std::getenv("PKEXEC_UID");
    if (!pkexecUid || !*pkexecUid || std::strspn(pkexecUid, "0123456789") != std::strlen(pkexecUid))
      return refuse("started as root without the request of the remover's first run");
    unsigned long uid = std::strtoul(pkexecUid, nullptr, 10);
    if (::isatty(::fileno(in))) return refuse("no request from the remover's first run");
    // The rights were granted (pkexec started this run): the first run quits the user's airdeck
    // only now, then sends its request.
    print(out, kRightsGrantedLine);
    char line[128] = {};
    if (!std::fgets(line, sizeof line, in) || requestLine(static_cast<unsigned>(uid)) != line)
      return refuse("no request from the remover's first run");
    struct passwd* pw = ::getpwuid(static_cast<uid_t>(uid));
    if (!pw || !pw->pw_dir) return refuse("the requesting user is unknown");
    gRequesterUid = static_cast<long>(uid);
    gRequesterGid = static_cast<long>(pw->pw_gid);
    gRequesterName = pw->pw_name;
    // The user domain is the requesting user's, from the user database (below the root prefix).
    ::setenv("HOME", (platform::Paths::root() + pw->pw_dir).c_str(), 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(var);
  } else {
    print(out, kRightsGrantedLine);
  }
  return doUninstall(out);
}

void Uninstaller::removeSupportedEntry(const fnd::Value& interfaceDictionary, platform::NetworkServiceStore& store,
                                       std::FILE* out) {
  const fnd::Value* name = interfaceDictionary.find("UserDefinedName");
  if (!name || !name->isString()) return;
  const std::string n = name->toString();
  bool ours = false;
  for (const char* word : {"Ostrowave", "ostro", "4G WiMAX", "USBw25100", "CMOTECH CDMA", "Sierra"})
    if (n.find(word) != std::string::npos) ours = true;
  if (!ours) return;
  const fnd::Value* key = interfaceDictionary.find("Interface Key");
  if (!key || !key->isString() || key->toString().empty()) return;
  store.deleteService(key->toString());
  print(out, fmt::format("Key {}({}) removed\n", key->toString(), n));
}

int Uninstaller::doUninstall(std::FILE* out, std::shared_ptr<platform::NetworkServiceStore> store) {
  const std::string id = Installed_Paths::kBundleIdentifier;
  auto remove = [out](const std::string& item, int kind, int domain, const std::string& description) {
    removeItem_fromPath_withMask_logDescription(item, kind, domain, description, out);
  };
  print(out, "Beginning Uninstall Process\n");

  // Network services: every service of the setup domain, its interface dictionary named and keyed
  // as the interface tree keeps it.
  if (!store) store = std::make_shared<platform::NetworkServiceStore>();
  std::vector<std::string> serviceIDs;
  store->copyServiceIDs(serviceIDs);
  for (const std::string& serviceID : serviceIDs) {
    fnd::Value entities;
    if (store->copyEntitiesDict(serviceID, entities) != platform::NetworkServiceStore::kOk) continue;
    fnd::Value interface = entities["Interface"];
    if (!interface.isDictionary()) continue;
    if (!interface.contains("UserDefinedName"))
      if (const fnd::Value* n = entities.find("UserDefinedName")) interface.set("UserDefinedName", *n);
    interface.set("Interface Key", fnd::Value(serviceID));
    removeSupportedEntry(interface, *store, out);
  }

  // The user's own folders, with the user's rights.
  asRequester(out, [&] {
    remove("/Preferences/" + id + ".plist", kLibraryFolder, kUserDomain, "\"" + id + ".plist\"");
    remove("/airdeck", kApplicationSupportFolder, kUserDomain, "\"airdeck\" folder in user Application Support");
    remove("/Ostrowave Connection Manager", kApplicationSupportFolder, kUserDomain,
           "\"airdeck\" folder in user Application Support");
    if (auto logs = platform::Paths::searchPath(platform::SearchPathDirectory::Logs, platform::Domain::User))
      removeFixed(*logs, "\"airdeck\" folder in user Logs", out);
  });

  if (auto logs = platform::Paths::searchPath(platform::SearchPathDirectory::Logs, platform::Domain::Local))
    removeFixed(*logs, "\"airdeck\" folder in Logs", out);
  remove("/airdeck", kCachesFolder, kLocalDomain, "\"airdeck\" folder in Caches");
  remove("/Ostrowave Connection Manager", kCachesFolder, kLocalDomain, "\"airdeck\" folder in Caches");

  remove("/airdeck/com.ostrowave.unique.filename", kApplicationSupportFolder, kLocalDomain,
         "\"com.ostrowave.unique.filename\" file in system Application Support");
  remove("/airdeck/permanentevents.txt", kApplicationSupportFolder, kLocalDomain,
         "\"permanentevents.txt\" file in system Application Support");
  remove("/airdeck/Series_A", kApplicationSupportFolder, kLocalDomain,
         "\"Series_A\" folder in system Application Support");
  remove("/airdeck/shared_devices_history.plist", kApplicationSupportFolder, kLocalDomain,
         "\"shared_devices_history.plist\" file in system Application Support");
  remove("/Ostrowave Connection Manager", kApplicationSupportFolder, kLocalDomain,
         "\"airdeck\" folder in system Application Support");

  // The makers' kernel extensions and the modem scripts that came with them have no form here:
  // the modems are driven by the kernel's own drivers (cdc_acm, sierra, option), which are part of
  // the system and not of this package, and pppd needs no modem scripts. So nothing is unloaded
  // and no driver or script folder is removed, and their lines are not printed.
  remove("/Firmware/Beceem", kLibraryFolder, kLocalDomain, "\"Beceem\" folder in /Library/Firmware");
  remove("/Firmware/macxvi.cfg", kLibraryFolder, kLocalDomain, "\"macxvi.cfg\" file in /Library/Firmware");
  remove("/Firmware/macxvi200.bin", kLibraryFolder, kLocalDomain, "\"macxvi200.bin\" file in /Library/Firmware");
  remove("/Sierra", kLibraryFolder, kLocalDomain, "\"Sierra\" folder in /Library/");

  for (const char* receipt : {"/Receipts/beceemWimaxSolutionPackagePreflight.pkg",
                              "/Receipts/beceemWimaxSolutionPackagePostflight.pkg", "/Receipts/dstroot.pkg"})
    remove(receipt, kLibraryFolder, kLocalDomain, "Beceem Receipts");
  remove("/Receipts/Franklin Wireless KEXT Installer.pkg", kLibraryFolder, kLocalDomain,
         "\"Franklin Wireless KEXT Installer.pkg receipt\"");
  remove("/Receipts/Sierra Wireless Driver.pkg", kLibraryFolder, kLocalDomain,
         "\"Sierra Wireless Driver.pkg receipt\"");
  remove("/Receipts/airdeck Application Support.pkg", kLibraryFolder, kLocalDomain,
         "\"airdeck Application Support.pkg receipt\"");
  remove("/Receipts/airdeck Caches.pkg", kLibraryFolder, kLocalDomain, "\"airdeck Caches.pkg receipt\"");
  remove("/Receipts/airdeck.pkg", kLibraryFolder, kLocalDomain, "\"airdeck.pkg receipt\"");

  // The helper's socket stops taking requests before its package goes.
  if (systemdRuns()) {
    runQuietly(kSystemctl, {"disable", "--now", id + ".socket"});
    runQuietly(kSystemctl, {"stop", id + ".service"});
  }
  forgetPackage(out);

  remove("/airdeck", kApplicationsFolder, kLocalDomain, "\"airdeck Folder\"");
  remove("/Ostrowave Connection Manager", kApplicationsFolder, kLocalDomain, "\"airdeck Folder\"");
  removeFixed(Installed_Paths::commandLink(), "\"airdeck\" command", out);
  removeFixed(Installed_Paths::desktopEntry(), "\"airdeck.desktop\" desktop entry", out);
  removeFixed(Installed_Paths::uninstallerDesktopEntry(), "\"airdeck-uninstall.desktop\" desktop entry", out);
  removeFixed(Installed_Paths::icon(128), "\"airdeck\" icon (128)", out);
  removeFixed(Installed_Paths::icon(256), "\"airdeck\" icon (256)", out);

  remove("/LaunchDaemons/com.sierrawireless.SWoCMon.plist", kAllLibrariesFolder, kLocalDomain,
         "Sierra com.sierrawireless.SWoCMon.plist launch daemon");
  remove("/LaunchDaemons/com.sierrawireless.SierraReset.plist", kAllLibrariesFolder, kLocalDomain,
         "Sierra com.sierrawireless.SierraReset.plist launch daemon");
  remove("/LaunchDaemons/" + id + ".plist", kAllLibrariesFolder, kLocalDomain, "Ostrowave launch daemon");
  for (const char* suffix : {".socket", ".service"}) {
    removeFixed(Installed_Paths::packageUnit(suffix), fmt::format("\"{}{}\" unit", id, suffix), out);
    removeFixed(Installed_Paths::localUnit(suffix), fmt::format("\"{}{}\" unit", id, suffix), out);
  }
  removeFixed(Installed_Paths::polkitAction(), "\"" + id + ".policy\" action", out);
  removeFixed(Installed_Paths::localPolkitAction(), "\"" + id + ".policy\" action", out);
  if (systemdRuns()) runQuietly(kSystemctl, {"daemon-reload"});

  remove("/PrivilegedHelperTools/" + id, kAllLibrariesFolder, kLocalDomain, "Ostrowave HelperTool");
  Fixed_Path_Removal::remove(platform::Paths::helperSocket(id));

  removeProductGroup(out);
  print(out, "Uninstall Process Finished\n");
  return 0;
}

}  // namespace installer
