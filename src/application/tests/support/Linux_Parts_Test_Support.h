#pragma once
// What the tests of the real controller parts share: the Qt application they need, and a controller
// that keeps the lines it logs.

#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "application/TarvelCMAppDelegate.h"

namespace application_test {

inline QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "linux_parts_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class Logging_Controller : public application::TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  std::vector<std::string> lines;
  void Log_Error(const std::string& message, const std::string&) override { lines.push_back(message); }
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
};

}  // namespace application_test
