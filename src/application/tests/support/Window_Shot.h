// The screenshot of a window test: the widget as it draws itself, saved as
// <build>/screenshots/<name>.png for review.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace application_test {

inline void Shot(QWidget* widget, const std::string& name) {
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string folder = std::string(binary ? binary : ".") + "/screenshots/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(widget->grab().save(QString::fromStdString(folder + name + ".png"))) << name;
}

}  // namespace application_test
