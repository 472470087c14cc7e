/*
 * Shows the display manager's two name lists and sends the user's clicks back to it. A repeating
 * timer drives refresh(), which pulls the title and both lists anew; the window keeps no copy of
 * the names outside its list widgets. The actions identify a friend by row number, so they depend
 * on the lists being in the manager's order. The two child windows are created on demand and owned
 * here.
 */
#include "profiles_and_gps/device_windows/ClientFriendsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "profiles_and_gps/ClientDisplayMgr.h"
#include "profiles_and_gps/device_windows/ClientAddFriendWindow.h"
#include "profiles_and_gps/device_windows/ClientPreferencesWindow.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

namespace pgs {

namespace {
// Refilling would lose the selection, since clear() resets the current row, so the row is read
// first and set again afterwards. It is kept by number: with row 2 selected, three new names
// select row 2 again, while two names leave nothing selected.
void Fill(QListWidget* list, const std::vector<std::string>& names) {
  const int selected = list->currentRow();
  list->clear();
  for (const std::string& name : names) list->addItem(QString::fromStdString(name));
  if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
}
}  // namespace

ClientFriendsWindow::ClientFriendsWindow(ClientDisplayMgr& manager)
    : app::NQLWindowController("Friends"), manager_(manager) {
  refresh_ = Dialog_Loop().scheduleTimer(1.0, true, [this](fnd::Timer&) { refresh(); });
}

ClientFriendsWindow::~ClientFriendsWindow() {
  // The timer's callback captures this object, so the timer has to be stopped here; releasing the
  // pointer alone would not stop it if the loop still held the timer.
  if (refresh_) refresh_->invalidate();
}

// Made on first use and then reused, so the window lives as long as this one.
ClientPreferencesWindow& ClientFriendsWindow::preferences() {
  if (!preferences_) preferences_ = std::make_unique<ClientPreferencesWindow>(manager_);
  return *preferences_;
}

ClientAddFriendWindow& ClientFriendsWindow::addFriendSheet() {
  if (!addFriend_) addFriend_ = std::make_unique<ClientAddFriendWindow>(manager_);
  return *addFriend_;
}

void ClientFriendsWindow::refresh() {
  if (!window()) return;
  window()->setWindowTitle(QString::fromStdString(manager_.Friends_Window_Title()));
  Fill(m_availableList, manager_.Available_Friends());
  Fill(m_friendList, manager_.Friends());
  // The list signals only when its current row changes. Setting the button here also disables it
  // at the start, when no row has been selected and no signal has come.
  mRemoveButton->setEnabled(m_friendList->currentRow() >= 0);
}

void ClientFriendsWindow::addFriend() {
  addFriendSheet().run();
  // The sheet has ended by now, so a new name appears at once and not at the next timer tick.
  refresh();
}

void ClientFriendsWindow::removeFriend() {
  // The row is -1 when nothing is selected. The button is disabled in that case, but a direct call
  // can still pass -1 on.
  manager_.removeFriend(m_friendList->currentRow());
  refresh();
}

void ClientFriendsWindow::openMessageWin() { manager_.openMessageWin(m_availableList->currentRow()); }

void ClientFriendsWindow::openPreferences() { preferences().open(); }

QWidget* ClientFriendsWindow::loadWindow() {
  auto* dialog = new QWidget(nullptr, Qt::Window);
  dialog->setObjectName("Friends");
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel("Present now:"));
  m_availableList = new QListWidget();
  m_availableList->setObjectName("m_availableList");
  QObject::connect(m_availableList, &QListWidget::itemDoubleClicked, m_availableList, [this] { openMessageWin(); });
  layout->addWidget(m_availableList);
  layout->addWidget(new QLabel("Friends:"));
  m_friendList = new QListWidget();
  m_friendList->setObjectName("m_friendList");
  // The callback uses mRemoveButton, which is created further down. This works because the list is
  // still empty here and its row cannot change until refresh() fills it.
  QObject::connect(m_friendList, &QListWidget::currentRowChanged, m_friendList,
                   [this](int row) { mRemoveButton->setEnabled(row >= 0); });
  layout->addWidget(m_friendList);
  auto* row = new QHBoxLayout();
  mPreferencesButton = new QPushButton("Preferences…");
  mPreferencesButton->setObjectName("mPreferencesButton");
  QObject::connect(mPreferencesButton, &QPushButton::clicked, [this] { openPreferences(); });
  mAddButton = new QPushButton("Add…");
  mAddButton->setObjectName("mAddButton");
  QObject::connect(mAddButton, &QPushButton::clicked, [this] { addFriend(); });
  mRemoveButton = new QPushButton("Remove");
  mRemoveButton->setObjectName("mRemoveButton");
  QObject::connect(mRemoveButton, &QPushButton::clicked, [this] { removeFriend(); });
  row->addWidget(mPreferencesButton);
  row->addStretch(1);
  row->addWidget(mAddButton);
  row->addWidget(mRemoveButton);
  layout->addLayout(row);
  dialog->setMinimumSize(280, 360);
  return dialog;
}

}  // namespace pgs
