#pragma once
// Helpers of the window tests on Qt's offscreen platform: the one QApplication of the process, and
// screenshots of a window written to <build>/screenshots/ for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wimax::test {

inline QApplication& windowApp() {
  static int argc = 1;
  static char name[] = "wimax_window_test";
  static char* argv[] = {name, nullptr};
  // A test on a desktop of its own has made its application already (support/X_Desktop.h).
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

// Shows the window, lets it lay out and saves its picture as <name>.png.
inline void saveScreenshot(QWidget* window, const std::string& name) {
  ASSERT_NE(window, nullptr);
  window->show();
  QApplication::processEvents();
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window->grab().save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
}

}  // namespace wimax::test
