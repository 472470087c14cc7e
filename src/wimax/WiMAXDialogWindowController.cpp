/*
 * Builds the dialog shell and its button row, and uses a flag around the base class's modal run to
 * let only one stop through.
 */
#include "wimax/WiMAXDialogWindowController.h"

#include <QBoxLayout>
#include <QPushButton>

namespace wimax {

QDialog* WiMAXDialogWindowController::makeDialog(const char* title) {
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(windowNibName()));
  dialog->setWindowTitle(QString::fromUtf8(title));
  return dialog;
}

void WiMAXDialogWindowController::addCancelAndOKButtons(QBoxLayout* layout, QPushButton*& cancel, QPushButton*& ok,
                                                        std::function<void()> onCancel, std::function<void()> onOK) {
  auto* row = new QHBoxLayout();
  cancel = new QPushButton("Cancel");
  cancel->setObjectName("mCancelButton");
  ok = new QPushButton("OK");
  ok->setObjectName("mOKButton");
  ok->setDefault(true);
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  layout->addLayout(row);
  // Connected without a context object, so both actions stay connected until their button is
  // destroyed; what they capture must live that long.
  QObject::connect(ok, &QPushButton::clicked, std::move(onOK));
  QObject::connect(cancel, &QPushButton::clicked, std::move(onCancel));
}

int WiMAXDialogWindowController::runModal() {
  // Reset for each run; a flag left from the previous run would make stopModal ignore this one.
  mModalStopped = false;
  return app::NQLWindowController::runModal();
}

void WiMAXDialogWindowController::stopModal() {
  if (mModalStopped || !isModal()) return;
  mModalStopped = true;
  app::NQLWindowController::stopModal();
}

}  // namespace wimax
