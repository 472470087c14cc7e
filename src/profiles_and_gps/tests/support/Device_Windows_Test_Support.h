#pragma once
// Helpers of the GPS and device window tests on Qt's offscreen platform: the one QApplication,
// screenshots written to <build>/screenshots/, actions on a modal window once its run is going,
// and alerts that are recorded and answered as scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"

namespace pgs_test {

inline QApplication& windowApp() {
  static int argc = 1;
  static char name[] = "device_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Shows the window, lets it lay out and saves its picture as <name>.png.
inline void saveScreenshot(QWidget* window, const std::string& name) {
  ASSERT_NE(window, nullptr);
  window->show();
  window->adjustSize();
  QApplication::processEvents();
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window->grab().save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
}

// The visible top-level window named `name`, else nullptr.
inline QWidget* visibleWindow(const std::string& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QString::fromStdString(name) && w->isVisible()) return w;
  return nullptr;
}

// Once the next modal run is going, calls `act` with the visible window `name` (nullptr when it is
// not shown).
inline void onModalWindow(const std::string& name, std::function<void(QWidget*)> act) {
  fnd::RunLoop::main().performAfterDelay(
      0.0, [name, act] { act(visibleWindow(name)); }, fnd::ModeSet::DefaultAndModal());
}

template <typename T>
T* child(QWidget* window, const char* name) {
  return window ? window->findChild<T*>(name) : nullptr;
}

// Alerts recorded as "message / info"; each answers the next scripted answer, else 0.
class Recording_Alerts : public pgs::Dialog_Alerts {
 public:
  int Show(const pgs::Dialog_Alert& alert) override {
    shown.push_back(alert.message + " / " + alert.info);
    all.push_back(alert);
    if (answers.empty()) return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> shown;
  std::vector<pgs::Dialog_Alert> all;
  std::deque<int> answers;
};

}  // namespace pgs_test
