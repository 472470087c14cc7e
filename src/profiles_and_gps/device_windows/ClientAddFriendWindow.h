#pragma once
// ClientAddFriendWindow: the add-friend sheet of the GPS data stream client: a name field, Add
// (`finishedAddingFriend:`) and Cancel (`cancelAddingFriend:`). Run modally. Main thread only.

#include "app_services/NQLWindowController.h"

class QLineEdit;

namespace pgs {

class ClientDisplayMgr;

class ClientAddFriendWindow : public app::NQLWindowController {
 public:
  explicit ClientAddFriendWindow(ClientDisplayMgr& manager) : app::NQLWindowController("AddBuddy"), manager_(manager) {}
  std::string Class_Name() const override { return "ClientAddFriendWindow"; }

  // Runs the sheet modally with an empty name field.
  void run();
  void finishedAddingFriend();
  void cancelAddingFriend();

  QLineEdit* m_addBuddyName = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  ClientDisplayMgr& manager_;
};

}  // namespace pgs
