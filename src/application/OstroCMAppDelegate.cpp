// OstroCMAppDelegate: the diagnostics service process and the account and usage pages.

#include "application/OstroCMAppDelegate.h"

#include <signal.h>
#include <sys/stat.h>

#include <system_error>

#include "application/Process_Table.h"
#include "platform/Paths.h"

namespace application {

namespace {
constexpr unsigned kMax_Orphans = 100;

// The processes named as the service at `path` (the walk of the whole process table).
std::vector<pid_t> Processes_Named_As(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.empty()) return {};
  pid_t pids[kMax_Orphans];
  unsigned count = 0;
  int error = 0;
  if (GetAllPIDsForProcessName(name.c_str(), pids, kMax_Orphans, &count, &error) != 0) return {};
  return std::vector<pid_t>(pids, pids + count);
}
}

OstroCMAppDelegate::OstroCMAppDelegate(Controller_Parts& parts_, Ostro_Edition_Parts& edition_, fnd::RunLoop& loop_,
                                       fnd::Application* application_)
    : TarvelCMAppDelegate(parts_, loop_, application_), edition(edition_) {
  // The walk of the process table for the service's leftovers (some 2 ms on a desktop's few
  // hundred processes) runs beside the launch, from here to the will-finish-launching step that
  // ends them; each is checked again there before it is ended. Without a thread the step walks.
  try {
    orphan_Search = std::async(std::launch::async, Processes_Named_As, edition.Diagnostics_Service_Path());
  } catch (const std::system_error&) {
  }
}

OstroCMAppDelegate::~OstroCMAppDelegate() { terminateDiagnosticsTask(); }

void OstroCMAppDelegate::applicationWillFinishLaunching() {
  TarvelCMAppDelegate::applicationWillFinishLaunching();
  terminateDiagnosticsTaskOrphans();
  launchDiagnosticsTask();
}

void OstroCMAppDelegate::applicationWillTerminate() {
  terminateDiagnosticsTask();
  TarvelCMAppDelegate::applicationWillTerminate();
}

void OstroCMAppDelegate::firmwareUpdatePreflight(Update_Device_Role device) {
  TarvelCMAppDelegate::firmwareUpdatePreflight(device);
  terminateDiagnosticsTask();
}

void OstroCMAppDelegate::firmwareUpdatePostflight(Update_Device_Role device) {
  TarvelCMAppDelegate::firmwareUpdatePostflight(device);
  launchDiagnosticsTask();
}

void OstroCMAppDelegate::launchDiagnosticsTask() {
  std::string path = edition.Diagnostics_Service_Path();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
  std::shared_ptr<fnd::Task> task = fnd::Task::create();
  task->setLaunchPath(path);
  task->setArguments({});
  if (task->launch(&loop).ok)
    setDiagnosticsTask(task);
  else
    Log_Error("Diagnostics service could not be started : " + path, "");
}

void OstroCMAppDelegate::terminateDiagnosticsTask() {
  if (mDiagnosticsTask && mDiagnosticsTask->isRunning()) {
    mDiagnosticsTask->terminate();
    setDiagnosticsTask(nullptr);
  }
}

void OstroCMAppDelegate::terminateDiagnosticsTaskOrphans() {
  std::string path = edition.Diagnostics_Service_Path();
  std::vector<pid_t> named = orphan_Search.valid() ? orphan_Search.get() : Processes_Named_As(path);
  // Only this program's own leftovers: never another user's process, another copy's service, the
  // service of another machine-wide root or another program of the same name.
  for (pid_t pid : named)
    if (Is_Own_Leftover(pid, path, platform::Paths::root())) ::kill(pid, SIGTERM);
}

void OstroCMAppDelegate::openStringURLIfConnected(const std::string& url) {
  if (!edition.Any_Valid_Connection()) {
    Log_Error("openStringURLIfConnected : URL not opened. [NQLHardwareDataSource anyValidConnection:TRUE] reports that there is no valid network connection.", "");
    return;
  }
  Log_Error("Launching URL with browser : " + url, "");
  if (!edition.Open_URL(url)) Tell_User_Not_Opened("kCannotOpenPageAlert", url);
}

void OstroCMAppDelegate::showMyAccount() {
  std::string link = Get_Feature("fm ::group ::feature :>id :=General ::setting :>id :=OstroWave.MyAccount.Link").value_or("");
  if (link.empty())
    Log_Error("showMyAccount not supported : OstroWave.MyAccount.Link missing in XML!", "");
  else
    openStringURLIfConnected(link);
}

bool OstroCMAppDelegate::showMyUsage() {
  std::string link = Get_Feature("fm ::group ::feature :>id :=General ::setting :>id :=OstroWave.UsageMeter.Link").value_or("");
  if (link.empty()) {
    Log_Error("showMyUsage not supported : OstroWave.UsageMeter.Link missing in FeatureManager.xml!", "");
    return false;
  }
  openStringURLIfConnected(link);
  return true;
}

}  // namespace application
