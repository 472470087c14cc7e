// remover: the uninstaller. With the privileged-run marker as its first argument it does the
// removal and prints its report (started through pkexec by its own first run); otherwise it asks
// the user, removes the login item, quits the running application, starts that second run and
// shows its report.

#include <QApplication>

#include "foundation/Application.h"
#include "installer/Proc_Launched_Applications.h"
#include "installer/Uninstaller.h"
#include "installer/Uninstaller_Alerts_Panels.h"
#include "installer/Uninstaller_Report_Window.h"

namespace {

class Remover_Delegate : public fnd::ApplicationDelegate {
 public:
  explicit Remover_Delegate(installer::Uninstaller& uninstaller) : uninstaller_(uninstaller) {}
  void applicationDidFinishLaunching(fnd::Application&) override { uninstaller_.awakeFromNib(); }
  bool applicationShouldTerminateAfterLastWindowClosed(fnd::Application&) override {
    return uninstaller_.applicationShouldTerminateAfterLastWindowClosed();
  }

 private:
  installer::Uninstaller& uninstaller_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && installer::Uninstaller::isPrivilegedRunMarker(argv[1])) {
    return installer::Uninstaller::privilegedRun();
  }
  QApplication qtApp(argc, argv);
  fnd::RunLoop& loop = fnd::RunLoop::main();
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  installer::Uninstaller_Alerts_Panels alerts;
  installer::Proc_Launched_Applications workspace;
  installer::Uninstaller_Report_Window window;
  installer::Uninstaller uninstaller(alerts, workspace, window);
  uninstaller.setQuitHandler([&app, &loop] { loop.post([&app] { app.terminate(); }); });
  Remover_Delegate delegate(uninstaller);
  app.setDelegate(&delegate);
  int status = app.run();
  app.setDelegate(nullptr);
  return status;
}
