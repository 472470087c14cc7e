// ExitRequestStep: the installer pane as a program the package's pre-install step runs. It holds
// the installation back while an edition of the connection manager runs, listing the running
// editions by name, and ends with 0 once none is left (the installation goes on) or with 1 when
// the user goes back (the installation stops). Where a display can be opened it shows the pane's
// window, otherwise (no display, or one named by DISPLAY that cannot be opened: a tmux or ssh
// session, root without access to the user's X server) it writes to the terminal and waits.
// It never waits for ever: an unattended upgrade may have nobody to quit the editions, so after the
// wait limit (15 minutes unless given) the installation stops as if the user had gone back.
//
//   ExitRequestStep [--terminal] [--wait-limit=<seconds>]

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/Application.h"
#include "foundation/StringsTable.h"
#include "installer/Display_Check.h"
#include "installer/ExitRequestStep.h"
#include "installer/ExitRequestStep_Window.h"
#include "installer/Launch_Watcher.h"
#include "installer/Proc_Launched_Applications.h"
#include "platform/Paths.h"

namespace {

std::string selfFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string s(buf, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

// The pane's host: where the pane moves the installation, and the workspace notifications.
class Pane_Host : public installer::InstallerPane_Host {
 public:
  enum class Outcome { Waiting, Next, Previous };

  Pane_Host(fnd::RunLoop& loop, installer::Launched_Applications& workspace)
      : watcher_(loop, workspace, [this] {
          if (pane) pane->handleAppNotification();
          if (changed) changed();
        }) {}

  void gotoNextPane() override { finish(Outcome::Next); }
  void gotoPreviousPane() override { finish(Outcome::Previous); }
  void setNextEnabled(bool enabled) override { nextEnabled = enabled; }
  void setPreviousEnabled(bool enabled) override { previousEnabled = enabled; }
  void observeApplications(bool observe) override {
    if (observe) watcher_.start();
    else watcher_.stop();
  }

  void finish(Outcome o) {
    if (outcome != Outcome::Waiting) return;
    outcome = o;
    if (ended) ended();
  }

  installer::ExitRequestStep* pane = nullptr;
  std::function<void()> changed;
  std::function<void()> ended;
  bool nextEnabled = false;
  bool previousEnabled = false;
  Outcome outcome = Outcome::Waiting;

 private:
  installer::Launch_Watcher watcher_;
};

constexpr double kDefaultWaitLimit = 15 * 60;

}  // namespace

int main(int argc, char** argv) {
  bool terminal = false;
  double waitLimit = kDefaultWaitLimit;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--terminal") == 0) terminal = true;
    else if (std::strncmp(argv[i], "--wait-limit=", 13) == 0) waitLimit = std::strtod(argv[i] + 13, nullptr);
  }
  if (!terminal && !installer::Display_Check::canShowWindows()) terminal = true;

  const std::string resources = selfFolder() + "/ExitRequestStep.resources";
  installer::ExitRequestStep::setResourceFolder(resources);
  auto strings = fnd::StringsTable::load(resources + "/English.lproj/ExitRequestStep.strings");
  auto text = [&](const char* key) { return strings ? strings->value(key, key) : std::string(key); };

  std::unique_ptr<QApplication> qtApp;
  if (!terminal) qtApp = std::make_unique<QApplication>(argc, argv);
  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::Application app(loop, terminal ? fnd::Application::Driver::Auto : fnd::Application::Driver::Qt);

  // Installing into a root prefix (the package manager's DPKG_ROOT, else the program's own root
  // prefix) concerns only the editions installed below it.
  std::string root;
  if (const char* dpkgRoot = std::getenv("DPKG_ROOT"); dpkgRoot && *dpkgRoot) root = dpkgRoot;
  else root = platform::Paths::root();
  if (!root.empty()) {
    char resolved[PATH_MAX];
    if (::realpath(root.c_str(), resolved)) root = resolved;
  }
  installer::Proc_Launched_Applications workspace(root == "/" ? std::string() : root);
  Pane_Host host(loop, workspace);
  installer::ExitRequestStep pane(host, workspace);
  pane.mLabelPleaseQuit = text("PleaseQuit");
  host.pane = &pane;
  host.ended = [&] { loop.post([&] { app.terminate(); }); };

  std::unique_ptr<installer::ExitRequestStep_Window> window;
  std::string shown;
  auto show = [&] {
    if (host.outcome != Pane_Host::Outcome::Waiting) return;
    if (window) {
      window->show(pane, pane.title(), host.nextEnabled, host.previousEnabled);
    } else if (pane.mLabelAppNames != shown) {
      shown = pane.mLabelAppNames;
      std::printf("%s\n\n%s\n\n%s\n\n", pane.title().c_str(), pane.mLabelPleaseQuit.c_str(), shown.c_str());
      std::fflush(stdout);
    }
  };
  host.changed = show;
  if (!terminal) {
    window = std::make_unique<installer::ExitRequestStep_Window>(
        [&] {
          if (pane.shouldExitPane(installer::kInstallerDirectionForward)) {
            pane.willExitPane(installer::kInstallerDirectionForward);
            host.finish(Pane_Host::Outcome::Next);
          }
        },
        [&] {
          if (pane.shouldExitPane(installer::kInstallerDirectionBackward)) {
            pane.willExitPane(installer::kInstallerDirectionBackward);
            host.finish(Pane_Host::Outcome::Previous);
          }
        });
  }

  pane.willEnterPane(installer::kInstallerDirectionForward);
  pane.didEnterPane(installer::kInstallerDirectionForward);
  bool timedOut = false;
  if (host.outcome == Pane_Host::Outcome::Waiting) {
    show();
    auto limit = loop.performAfterDelay(
        waitLimit > 0 ? waitLimit : 0,
        [&] {
          timedOut = true;
          host.finish(Pane_Host::Outcome::Previous);
        },
        fnd::ModeSet::DefaultAndModal());
    app.run();
    limit->invalidate();
  }
  pane.willExitPane(installer::kInstallerDirectionForward);
  pane.didExitPane(installer::kInstallerDirectionForward);
  if (window) window->close();
  if (timedOut) {
    std::fprintf(stderr, "%s\n", text("WaitLimitReached").c_str());
    std::fflush(stderr);
  }
  if (terminal && host.outcome == Pane_Host::Outcome::Next && !shown.empty()) {
    std::printf("%s\n", text("NoneLeft").c_str());
    std::fflush(stdout);
  }
  return host.outcome == Pane_Host::Outcome::Next ? 0 : 1;
}
