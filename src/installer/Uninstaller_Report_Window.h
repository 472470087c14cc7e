#pragma once
// The uninstaller's window: the report of the root run (read-only) and the quit button, which is
// enabled once the removal has ended.

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>

#include "app_services/NQLWindowController.h"

namespace installer {

class Uninstaller_Report_Window : public app::NQLWindowController {
 public:
  Uninstaller_Report_Window();
  std::string Class_Name() const override { return "Uninstaller"; }

  // The quit button's action.
  void setQuitAction(std::function<void()> action) { quitAction_ = std::move(action); }
  // mToolOutput: the report, read-only.
  void setReport(const std::string& text);
  std::string report() const;
  // mQuitButton.
  void setQuitEnabled(bool enabled);
  bool quitEnabled() const;
  // Brings the window to the front.
  void orderFront();

  QPlainTextEdit* mToolOutput() { return toolOutput_; }
  QPushButton* mQuitButton() { return quitButton_; }

 protected:
  QWidget* loadWindow() override;

 private:
  std::function<void()> quitAction_;
  QPointer<QPlainTextEdit> toolOutput_;
  QPointer<QPushButton> quitButton_;
};

}  // namespace installer
