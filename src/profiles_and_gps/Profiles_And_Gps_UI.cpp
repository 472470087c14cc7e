/*
 * Answers the profile store's and GPS manager's user-facing requests when no other instance is
 * installed, using Qt file dialogs, stored settings and desktop helper programs. Callers go
 * through shared(), which picks the installed instance or a lazily built default under one mutex.
 * Opening an address and starting the browser both end in Run_Detached, which finds the program,
 * cuts its standard streams off and returns without waiting for it to end. Starting the browser
 * first needs a chain of lookups: xdg-mime names a desktop entry, the data folders are searched
 * for it, and its Exec line supplies the command.
 */
#include "profiles_and_gps/Profiles_And_Gps_UI.h"

#include <QApplication>
#include <QString>

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "app_services/Asking_Window.h"
#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/Task.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {
namespace {

std::mutex g_mutex;
std::shared_ptr<Profiles_And_Gps_UI> g_installed;

Profiles_And_Gps_UI& Default_UI() {
  static Profiles_And_Gps_UI ui;
  return ui;
}

// A program name looked up on PATH (a path is taken as it is); empty when not found.
std::string Program_Path(const std::string& name) {
  // A name containing a slash is returned unchecked, so a wrong path shows up only when the launch
  // fails.
  if (name.find('/') != std::string::npos) return name;
  const char* pathVar = std::getenv("PATH");
  std::string dirs = pathVar && *pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  // The bound includes dirs.size() so that the last piece is handled like the others; at then
  // becomes size + 1 and ends the loop. Empty pieces are skipped: "/usr/bin::/bin" tries only
  // /usr/bin and /bin.
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

bool Run_Detached(const std::string& program, const std::vector<std::string>& arguments) {
  std::string path = Program_Path(program);
  if (path.empty()) return false;
  auto task = fnd::Task::create();
  task->setLaunchPath(path);
  task->setArguments(arguments);
  task->setStandardInput(fnd::Task::Io::null());
  task->setStandardOutput(fnd::Task::Io::null());
  task->setStandardError(fnd::Task::Io::null());
  if (!task->launch()) return false;
  // Started programs are kept until they end, so that each is reaped and none is left a zombie.
  static std::vector<std::shared_ptr<fnd::Task>> started;
  // Finished tasks are dropped only when another program is started, so the list can hold ended
  // ones until then.
  std::erase_if(started, [](const std::shared_ptr<fnd::Task>& t) { return !t->isRunning(); });
  started.push_back(std::move(task));
  return true;
}

std::string Home_Folder() {
  const char* home = std::getenv("HOME");
  return home ? home : "/";
}

// Qt's file dialogs need a QApplication; the cast gives null both for a plainer application object
// and when none exists, and the panels then report a cancel.
bool Has_Widgets_Application() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The Exec line of a desktop entry as an argument vector, without its field codes (%u, %U, ...).
std::vector<std::string> Exec_Arguments(const std::string& desktopFile) {
  fnd::Bytes data;
  if (!fnd::files::readFile(desktopFile, data, 1 << 20)) return {};
  std::string text(data.begin(), data.end());
  size_t at = 0;
  bool inEntry = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = fnd::trimmed(std::string_view(text).substr(at, end - at));
    at = end + 1;
    // Only the main group counts, so an Exec line under a group such as "[Desktop Action
    // new-window]" is passed over.
    if (!line.empty() && line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || line.rfind("Exec=", 0) != 0) continue;
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    // Quotes group words and are themselves removed: "/opt/my app/run" --new %u, with the path
    // quoted, gives /opt/my app/run, --new and %u, and the last is filtered out below. The flag
    // any records that an argument has begun, which keeps an empty quoted argument and stops
    // repeated spaces from producing extra ones.
    for (char c : line.substr(5)) {
      if (c == '"') {
        quoted = !quoted;
        any = true;
      } else if (c == ' ' && !quoted) {
        if (any) args.push_back(current);
        current.clear();
        any = false;
      } else {
        current += c;
        any = true;
      }
    }
    if (any) args.push_back(current);
    std::vector<std::string> out;
    for (auto& a : args)
      if (!(a.size() == 2 && a[0] == '%')) out.push_back(a);
    return out;
  }
  return {};
}

}  // namespace

// The lock covers only the choice of instance. The returned reference does not keep an installed
// instance alive, so it must not be held across a call to Install.
Profiles_And_Gps_UI& Profiles_And_Gps_UI::shared() {
  std::lock_guard lock(g_mutex);
  return g_installed ? *g_installed : Default_UI();
}

void Profiles_And_Gps_UI::Install(std::shared_ptr<Profiles_And_Gps_UI> ui) {
  std::lock_guard lock(g_mutex);
  g_installed = std::move(ui);
}

std::optional<std::string> Profiles_And_Gps_UI::Run_Save_Panel_For_IEF() {
  if (!Has_Widgets_Application()) return std::nullopt;
  std::optional<std::string> chosen = app::Run_Save_Panel(Home_Folder() + "/", QStringLiteral("IEF (*.IEF *.ief)"));
  if (!chosen) return std::nullopt;
  std::string path = *chosen;
  // The test ignores case, so "trip.ief" stays as it is while "trip" becomes "trip.IEF".
  if (!fnd::hasSuffixIgnoringCase(path, ".IEF")) path += ".IEF";
  return path;
}

std::optional<std::vector<std::string>> Profiles_And_Gps_UI::Run_Open_Panel_For_IEF() {
  if (!Has_Widgets_Application()) return std::nullopt;
  std::optional<std::string> chosen = app::Run_Open_Panel(Home_Folder(), QStringLiteral("IEF (*.IEF *.ief)"));
  if (!chosen) return std::nullopt;
  return std::vector<std::string>{*chosen};
}

bool Profiles_And_Gps_UI::Open_URL(const std::string& url) { return Run_Detached("xdg-open", {url}); }

bool Profiles_And_Gps_UI::Launch_Default_Browser() {
  // The desktop's handler of http addresses, asked as for any http address.
  auto query = fnd::Task::create();
  std::string xdgMime = Program_Path("xdg-mime");
  if (xdgMime.empty()) return false;
  query->setLaunchPath(xdgMime);
  query->setArguments({"query", "default", "x-scheme-handler/http"});
  query->setStandardInput(fnd::Task::Io::null());
  query->setStandardOutput(fnd::Task::Io::pipe());
  query->setStandardError(fnd::Task::Io::null());
  std::string desktopId;
  if (query->launch()) {
    // The pipe is drained before the wait, because a child blocked on a full pipe would never
    // exit.
    fnd::Bytes out = query->readStandardOutputToEnd();
    desktopId = fnd::trimmed(std::string(out.begin(), out.end()));
    query->waitUntilExit();
  }
  // The id is joined to a folder path below, so one containing a slash is refused, as is an empty
  // answer.
  if (desktopId.empty() || desktopId.find('/') != std::string::npos) return false;
  std::vector<std::string> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The user's own data folder comes first, so a personal desktop entry wins over a system one
  // with the same id.
  folders.push_back(dataHome && *dataHome ? dataHome : Home_Folder() + "/.local/share");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    if (end > at) folders.push_back(dirs.substr(at, end - at));
    at = end + 1;
  }
  for (const auto& folder : folders) {
    auto args = Exec_Arguments(folder + "/applications/" + desktopId);
    if (args.empty()) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // The first folder with a usable Exec line settles the result; later folders are not tried
    // even if this start fails.
    return Run_Detached(args.front(), rest);
  }
  return false;
}

bool Profiles_And_Gps_UI::runModal_GPS_FUNC_PCA() { return sal::NQLSettings::isAgreed("GPS Funcionality Agreed To"); }

int Profiles_And_Gps_UI::doModalQuendalAccountVerification() { return 0; }

void Profiles_And_Gps_UI::Show_Autonomous_Mode_Warning() {
  if (sal::NQLSettings::isAgreed("Do Not Show Autonomous Warning")) return;
  app::Console_Log("Autonomous Mode Warning");
}

void Profiles_And_Gps_UI::displayAlert(const std::string& message, const std::string& info) {
  app::NQLAlert::displayAlert_withInfo(message, info, false, false);
}

}  // namespace pgs
