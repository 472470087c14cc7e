// The uninstaller's user run: the questions, the login item, quitting the application, the root
// run through pkexec and its report in the window.

#include "installer/Uninstaller.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "foundation/Files.h"
#include "foundation/Task.h"
#include "installer/Installed_Paths.h"
#include "installer/Uninstaller_Report_Window.h"

namespace installer {
namespace {

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

Uninstaller::Uninstaller(Uninstaller_Alerts& alerts, Launched_Applications& workspace,
                         Uninstaller_Report_Window& window)
    : alerts_(alerts), workspace_(workspace), window_(window) {
  window_.setQuitAction([this] { quit(); });
}

Uninstaller::~Uninstaller() { window_.setQuitAction(nullptr); }

bool Uninstaller::acquireRights() {
  if (!mAuthorization) mAuthorization = ::access(pkexec_.c_str(), X_OK) == 0;
  return mAuthorization;
}

void Uninstaller::relinquishRights() { mAuthorization = false; }

void Uninstaller::quit() {
  if (quit_) quit_();
}

void Uninstaller::awakeFromNib() {
  if (!alerts_.confirmRemoval()) {
    alerts_.showCanceled();
    quit();
    return;
  }
  alerts_.showRemoveDevices();

  const std::string older = Installed_Paths::olderApplicationBundle();
  const std::string current = Installed_Paths::applicationBundle();
  if (fnd::files::exists(older)) RemoveLoginItem(older);
  else if (fnd::files::exists(current)) RemoveLoginItem(current);

  if (!acquireRights()) {
    alerts_.showCanceled();
    quit();
    return;
  }
  std::string tool = toolPath_.empty() ? realPath("/proc/self/exe") : toolPath_;
  auto task = fnd::Task::create();
  task->setLaunchPath(pkexec_);
  task->setArguments({tool, kPrivilegedRunMarker});
  task->setStandardInput(fnd::Task::Io::pipe());
  task->setStandardOutput(fnd::Task::Io::pipe());
  fnd::Status launched = task->launch();
  if (!launched) {
    printed_ += fmt::format("Tool Error: {}\n", launched.error);
    std::fputs(printed_.c_str(), stdout);
  } else {
    // pkexec asks for the administrator's rights before the root run starts; the root run's first
    // line says they were granted. Only then is the user's airdeck quit and the request sent, so a
    // refused or dismissed password leaves airdeck running.
    const std::string granted = kRightsGrantedLine;
    bool rights = false;
    std::string pending;
    // The report is kept up to its limit; what comes beyond is read and dropped, so a long
    // report never leaves the root run blocked on a full pipe.
    std::string report;
    char buf[1024];
    for (;;) {
      ssize_t n = ::read(task->standardOutputFd(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::string chunk(buf, static_cast<size_t>(n));
      if (!rights) {
        pending += chunk;
        chunk.clear();
        if (pending.size() < granted.size() && granted.compare(0, pending.size(), pending) == 0) continue;
        if (pending.compare(0, granted.size(), granted) == 0) {
          rights = true;
          chunk = pending.substr(granted.size());
          quitApp(workspace_);
          task->writeStandardInput(fnd::bytesOf(requestLine(::getuid())));
          task->closeStandardInput();
        } else {
          // Not the root run's greeting: whatever it is, it is the report.
          chunk = pending;
          rights = true;
          task->closeStandardInput();
        }
        pending.clear();
      }
      report.append(chunk, 0, std::min(chunk.size(), kReportLimit - report.size()));
    }
    if (!rights) {
      task->closeStandardInput();
      report = pending.substr(0, kReportLimit);
    }
    task->waitUntilExit();
    const bool exited = task->terminationReason() == fnd::Task::TerminationReason::Exit;
    const int status = exited ? task->terminationStatus() : -1;
    if (exited && (status == kPkexecDismissed || status == kPkexecNotAuthorized) && report.empty()) {
      // The administrator's rights were refused: nothing was removed but the login item.
      relinquishRights();
      alerts_.showCanceled();
      quit();
      return;
    }
    if (!exited || status != 0) {
      printed_ += fmt::format("Tool Error: {}\n", status);
      std::fputs(printed_.c_str(), stdout);
    }
    // A failed root run leaves the report empty; the window still offers the quit button.
    window_.setReport(report);
    window_.orderFront();
  }
  relinquishRights();
  window_.setQuitEnabled(true);
}

}  // namespace installer
