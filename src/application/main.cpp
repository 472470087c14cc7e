// The airdeck program: for now the application shell on Qt, without a window, running until it is
// terminated (SIGTERM and SIGINT go through the shell's terminate path).

#include <QApplication>

#include "foundation/Application.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  fnd::Application app(fnd::RunLoop::main(), fnd::Application::Driver::Qt);
  app.terminateOnSignals();
  return app.run();
}
