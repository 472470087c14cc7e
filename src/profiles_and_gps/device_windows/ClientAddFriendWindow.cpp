/*
 * Asks for one friend's name in a modal sheet and reports the outcome to the display manager.
 * run() shows the sheet, and the Add and Cancel buttons end it through finishedAddingFriend() and
 * cancelAddingFriend().
 */
#include "profiles_and_gps/device_windows/ClientAddFriendWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "profiles_and_gps/ClientDisplayMgr.h"

namespace pgs {

void ClientAddFriendWindow::run() {
  // This test comes before the field is used, because m_addBuddyName stays null until loadWindow()
  // has built it.
  if (!window()) return;
  m_addBuddyName->clear();
  runModal();
}

void ClientAddFriendWindow::finishedAddingFriend() {
  // The text is copied before the sheet closes. A name of spaces only trims to nothing, so the
  // sheet closes and the manager gets no call.
  const std::string name = m_addBuddyName->text().trimmed().toStdString();
  close();
  if (!name.empty()) manager_.finishedAddingFriend(name);
}

void ClientAddFriendWindow::cancelAddingFriend() {
  close();
  manager_.cancelAddingFriend();
}

QWidget* ClientAddFriendWindow::loadWindow() {
  auto* dialog = new QWidget(nullptr, Qt::Dialog);
  dialog->setObjectName("AddBuddy");
  dialog->setWindowTitle("Add Friend");
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  m_addBuddyName = new QLineEdit();
  m_addBuddyName->setObjectName("m_addBuddyName");
  m_addBuddyName->setMinimumWidth(220);
  form->addRow("Friend's name:", m_addBuddyName);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("mCancelButton");
  QObject::connect(cancel, &QPushButton::clicked, [this] { cancelAddingFriend(); });
  auto* add = new QPushButton("Add");
  add->setObjectName("mAddButton");
  add->setDefault(true);
  QObject::connect(add, &QPushButton::clicked, [this] { finishedAddingFriend(); });
  row->addWidget(cancel);
  row->addWidget(add);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
