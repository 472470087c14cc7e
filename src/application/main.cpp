// The airdeck program. With three or more argument words whose word 1 names one of the two
// hidden tool modes, it runs that mode (create-service or change-config), prints to standard
// output and ends with the mode's result; otherwise it starts the application on Qt: the edition's
// controller with the program's real objects behind it, the application delegate that hands it
// the launch and quit moments, and the shell, which runs until it is terminated (SIGTERM, SIGINT
// and SIGHUP end it through the shell's terminate path, without asking the user). It refuses to
// start when the run root leaves the privileged helper's socket unreachable.

#include <QApplication>
#include <csignal>
#include <cstdio>

#include "app_services/NQLAlert.h"
#include "application/Application_Delegate.h"
#include "application/Linux_Controller_Parts.h"
#include "application/OstroCMAppDelegate.h"
#include "application/Run_Root_Check.h"
#include "application/ToolModes.h"
#include "devices/AlertPresenter.h"
#include "foundation/Application.h"
#include "foundation/Bundle.h"
#include "platform/Heap_Trim.h"
#include "platform/on_demand/On_Demand_Curl.h"

namespace {

// The device layer's alerts go through the application's alert class.
class NQLAlert_Presenter : public devices::AlertPresenter {
 public:
  int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel) override {
    return app::NQLAlert::displayAlert_withInfo(message, info, allowIgnore, allowCancel);
  }
  std::string localizedString(const std::string& key) override { return app::Controller_Text(key); }
};

}  // namespace

int main(int argc, char** argv) {
  platform::Limit_Heap_Arenas();
  if (std::optional<int> status = application::runToolMode(argc, argv)) return *status;
  {
    std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
    if (std::optional<std::string> problem = application::Helper_Socket_Path_Problem(bundle ? bundle->bundleIdentifier() : "")) {
      std::fprintf(stderr, "airdeck: %s\n", problem->c_str());
      return 1;
    }
  }

  QApplication qtApp(argc, argv);
  fnd::RunLoop& loop = fnd::RunLoop::main();
  // The transfers' library closes a while after an update check or an upload: what they used goes
  // back once that has settled, as after a connect.
  platform::Set_Curl_Closing_Hook(platform::Request_Settled_Give_Back);
  fnd::Application app(loop, fnd::Application::Driver::Qt);
  // The session ending, a Ctrl+C or a hang-up of the terminal: the program ends without asking.
  app.terminateOnSignals({SIGTERM, SIGINT, SIGHUP});
  devices::AlertPresenter::setShared(std::make_shared<NQLAlert_Presenter>());

  int status = 1;
  {
    application::Linux_Controller_Parts parts(loop);
    application::Application_Delegate delegate;
    {
      application::OstroCMAppDelegate controller(parts, parts, loop, &app);
      parts.Set_Controller(&controller);
      controller.Register_As_Controller();
      delegate.Set_Main_Window_Delegate(&controller);
      delegate.awakeFromNib();
      controller.awakeFromNib();
      app.setDelegate(&delegate);
      if (!controller.Get_Startup_Abandoned()) status = app.run();
      app.setDelegate(nullptr);
      delegate.Set_Main_Window_Delegate(nullptr);
      parts.Release_All();
      parts.Set_Controller(nullptr);
    }
  }
  devices::AlertPresenter::setShared(nullptr);
  return status;
}
