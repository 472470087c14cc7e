#pragma once
// WiMAXDialogWindowController: the common ground of the WiMAX windows and dialogs on the dialog
// base: a dialog window whose every way of closing (close box, Escape, a button that closes it)
// reaches windowWillClose, and a modal run that is ended once, however many of those ways fire
// (a second stop would end an outer modal run).

#include <QDialog>
#include <functional>
#include <string>

class QBoxLayout;
class QPushButton;

#include "app_services/NQLWindowController.h"

namespace wimax {

class WiMAXDialogWindowController : public app::NQLWindowController {
 public:
  explicit WiMAXDialogWindowController(std::string nibName) : app::NQLWindowController(std::move(nibName)) {}

  int runModal() override;
  // Ends this dialog's modal run; further calls during the same run do nothing.
  void stopModal() override;

 protected:
  // A dialog named after the layout, with the title; Escape and other rejections close it.
  QDialog* makeDialog(const char* title);
  // Adds the dialogs' button row to `layout`: Cancel and OK (the default) at the right, named after
  // their outlets, each clicked button calling its action.
  static void addCancelAndOKButtons(QBoxLayout* layout, QPushButton*& cancel, QPushButton*& ok,
                                    std::function<void()> onCancel, std::function<void()> onOK);

 private:
  bool mModalStopped = false;
};

}  // namespace wimax
