// The airdeck program. With three or more argument words whose word 1 names one of the two
// hidden tool modes, it runs that mode (create-service or change-config), prints to standard
// output and ends with the mode's result; otherwise it starts the application shell on Qt, which
// runs until it is terminated (SIGTERM and SIGINT go through the shell's terminate path).

#include <QApplication>

#include "application/ToolModes.h"
#include "foundation/Application.h"

int main(int argc, char** argv) {
  if (std::optional<int> status = application::runToolMode(argc, argv)) return *status;

  QApplication qtApp(argc, argv);
  fnd::Application app(fnd::RunLoop::main(), fnd::Application::Driver::Qt);
  app.terminateOnSignals();
  return app.run();
}
