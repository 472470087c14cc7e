#pragma once
// ClientFriendsWindow: the GPS data stream client's friends window. It shows the display
// manager's state: its title ("GPS" while registered, "Waiting for server connection..."
// otherwise), the friends present now (a double click opens the conversation with one) and the
// friend list (Add… runs the add-friend sheet, Remove drops the selected friend), and opens the
// preferences window. It refreshes itself every second. Main thread only.

#include <memory>

#include "app_services/NQLWindowController.h"
#include "foundation/RunLoop.h"

class QListWidget;
class QPushButton;

namespace pgs {

class ClientDisplayMgr;
class ClientPreferencesWindow;
class ClientAddFriendWindow;

class ClientFriendsWindow : public app::NQLWindowController {
 public:
  explicit ClientFriendsWindow(ClientDisplayMgr& manager);
  ~ClientFriendsWindow() override;
  std::string Class_Name() const override { return "ClientFriendsWindow"; }

  // Shows the display manager's state now.
  void refresh();
  // `addFriend:`: the add-friend sheet, run modally; a name typed there is added.
  void addFriend();
  void removeFriend();
  void openMessageWin();
  void openPreferences();
  ClientPreferencesWindow& preferences();
  ClientAddFriendWindow& addFriendSheet();

  QListWidget* m_availableList = nullptr;
  QListWidget* m_friendList = nullptr;
  QPushButton* mAddButton = nullptr;
  QPushButton* mRemoveButton = nullptr;
  QPushButton* mPreferencesButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  ClientDisplayMgr& manager_;
  std::shared_ptr<fnd::Timer> refresh_;
  std::unique_ptr<ClientPreferencesWindow> preferences_;
  std::unique_ptr<ClientAddFriendWindow> addFriend_;
};

}  // namespace pgs
