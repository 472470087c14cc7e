#pragma once
// The installer pane's window: the pane's title, its request to quit, the names of the running
// editions and the Previous and Next buttons. The pane program shows it where a display is.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "app_services/NQLWindowController.h"
#include "installer/ExitRequestStep.h"

namespace installer {

class ExitRequestStep_Window : public app::NQLWindowController {
 public:
  ExitRequestStep_Window(std::function<void()> next, std::function<void()> previous);
  std::string Class_Name() const override { return "ExitRequestStep"; }

  // Shows the pane's title and labels, and the buttons' states.
  void show(const ExitRequestStep& pane, const std::string& title, bool nextEnabled, bool previousEnabled);
  QLabel* mLabelPleaseQuit() { return pleaseQuit_; }
  QLabel* mLabelAppNames() { return appNames_; }
  QPushButton* nextButton() { return next_; }
  QPushButton* previousButton() { return previous_; }

 protected:
  QWidget* loadWindow() override;

 private:
  std::function<void()> onNext_;
  std::function<void()> onPrevious_;
  QPointer<QLabel> title_;
  QPointer<QLabel> pleaseQuit_;
  QPointer<QLabel> appNames_;
  QPointer<QPushButton> next_;
  QPointer<QPushButton> previous_;
};

}  // namespace installer
