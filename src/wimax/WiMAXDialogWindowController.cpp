#include "wimax/WiMAXDialogWindowController.h"

namespace wimax {

QDialog* WiMAXDialogWindowController::makeDialog(const char* title) {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(windowNibName()));
  dialog->setWindowTitle(QString::fromUtf8(title));
  // A dialog that Escape (or any rejection) closes hides without the close notification reaching
  // the window controller; its end is passed on here.
  QObject::connect(dialog, &QDialog::finished, [this] { windowWillClose(); });
  return dialog;
}

int WiMAXDialogWindowController::runModal() {
  mModalStopped = false;
  return app::NQLWindowController::runModal();
}

void WiMAXDialogWindowController::stopModal() {
  if (mModalStopped || !isModal()) return;
  mModalStopped = true;
  app::NQLWindowController::stopModal();
}

}  // namespace wimax
