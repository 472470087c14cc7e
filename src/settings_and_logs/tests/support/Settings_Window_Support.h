#pragma once
// Helpers of this area's window tests on Qt's offscreen platform: screenshots of a window written
// to <build>/screenshots/ for review, and finding a visible top-level window by name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sal_test {

// Lets the window lay out and saves its picture as <name>.png.
inline void saveScreenshot(QWidget* window, const std::string& name) {
  ASSERT_NE(window, nullptr);
  window->show();
  QApplication::processEvents();
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(window->grab().save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
}

inline QWidget* visibleWindow(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

}  // namespace sal_test
