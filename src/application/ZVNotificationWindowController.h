#pragma once
// ZVNotificationWindowController: short notices in borderless, slightly transparent windows near
// the top right corner of the main screen that close themselves after 8 s. Notices shown while
// others are up stack downwards, 120 points apart; a closed notice frees its slot for the next.
// showNotification may be called from any thread; the rest runs on the main thread.

#include <string>
#include <vector>

#include "app_services/NQLWindowController.h"

class QLabel;

namespace application {

class ZVNotificationWindowController : public app::NQLWindowController {
 public:
  ZVNotificationWindowController() : app::NQLWindowController(nibName()) {}
  std::string Class_Name() const override { return "ZVNotificationWindowController"; }
  static std::string nibName() { return "ZVNotification"; }

  static void showNotification(const std::string& text);
  static ZVNotificationWindowController* showNotificationMT(const std::string& text);
  // The slots: the controller of each, or nullptr for a free slot.
  static const std::vector<ZVNotificationWindowController*>& Slots();

  void setWindowIndex(int slot);
  void setNotificationText(const std::string& text);
  void endNotification();
  int windowIndex() const { return mWindowIndex; }

  QLabel* mNotificationText = nullptr;
  QLabel* mAppIcon = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  int mWindowIndex = -1;
};

}  // namespace application
