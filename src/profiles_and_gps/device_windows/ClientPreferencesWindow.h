#pragma once
// ClientPreferencesWindow: the GPS data stream client's preferences, the client name and the
// server's host name; OK hands them to the display manager (`updatePrefs:`), which writes the
// preferences file, and closes the window. Main thread only.

#include "app_services/NQLWindowController.h"

class QLineEdit;

namespace pgs {

class ClientDisplayMgr;

class ClientPreferencesWindow : public app::NQLWindowController {
 public:
  explicit ClientPreferencesWindow(ClientDisplayMgr& manager) : app::NQLWindowController("Preferences"), manager_(manager) {}
  std::string Class_Name() const override { return "ClientPreferencesWindow"; }

  // Fills the fields from the display manager and shows the window.
  void open();
  void updatePrefs();

  QLineEdit* mClientName = nullptr;
  QLineEdit* mServerName = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  ClientDisplayMgr& manager_;
};

}  // namespace pgs
