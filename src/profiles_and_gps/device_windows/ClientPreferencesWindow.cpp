/*
 * Lets the user edit the client and server names held by the display manager. open() copies both
 * names into the fields, and OK sends them back through updatePrefs(); Cancel only closes the
 * window.
 */
#include "profiles_and_gps/device_windows/ClientPreferencesWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "profiles_and_gps/ClientDisplayMgr.h"

namespace pgs {

void ClientPreferencesWindow::open() {
  // The fields exist only once loadWindow() has run, so the window is tested before they are
  // touched.
  if (!window()) return;
  // Filling the fields at every opening discards text left behind by an earlier Cancel.
  mClientName->setText(QString::fromStdString(manager_.Client_Name()));
  mServerName->setText(QString::fromStdString(manager_.Server_Name()));
  showWindow();
}

void ClientPreferencesWindow::updatePrefs() {
  // Both texts go to the manager as typed, without trimming or a check for empty names, and they
  // are read before the window closes.
  manager_.updatePrefs(mClientName->text().toStdString(), mServerName->text().toStdString());
  close();
}

QWidget* ClientPreferencesWindow::loadWindow() {
  auto* dialog = new QWidget(nullptr, Qt::Dialog);
  dialog->setObjectName("Preferences");
  dialog->setWindowTitle("Preferences");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mClientName = new QLineEdit();
  mClientName->setObjectName("mClientName");
  mServerName = new QLineEdit();
  mServerName->setObjectName("mServerName");
  mClientName->setMinimumWidth(220);
  form->addRow("Your name:", mClientName);
  form->addRow("Server:", mServerName);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("mCancelButton");
  QObject::connect(cancel, &QPushButton::clicked, [this] { close(); });
  auto* ok = new QPushButton("OK");
  ok->setObjectName("mOKButton");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, [this] { updatePrefs(); });
  row->addWidget(cancel);
  row->addWidget(ok);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
