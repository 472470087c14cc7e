#pragma once
// NQLAboutWindowController: the about box, one shared window shown without blocking: the
// application's icon and name, its version, the product serial number, the copyright, the support
// address (shown like a link; clicking it opens the support page) and the support e-mail address.
// The SIM fields stay hidden. Shown again, the same window is filled again.

#include <functional>
#include <string>

#include "app_services/NQLWindowController.h"

class QLabel;
class QPushButton;

namespace application {

class NQLAboutWindowController : public app::NQLWindowController {
 public:
  // What the box shows that comes from the controller.
  struct Facts {
    std::string serial_Number;                 // `Get_Md5_GUI_Product_Serial`
    std::function<void()> open_Support_Page;   // `openHelpURL:`
  };

  explicit NQLAboutWindowController(std::string nib);
  std::string Class_Name() const override { return "NQLAboutWindowController"; }
  // The Info.plist value "ZV_AboutNib", else "NQLAbout".
  static std::string nibName();
  static NQLAboutWindowController* sharedWindowController(const Facts& facts);

  void populateFields();
  void performURLClick();
  // Longer than 10 characters: characters 2 to 11; shorter ones unchanged.
  static std::string formatPhoneNumber(const std::string& number);
  std::optional<std::string> getHelpAnchor() const override { return std::nullopt; }

  QLabel* mSerialNumber = nullptr;
  QLabel* mAppVersion = nullptr;
  QLabel* mWiMaxLocationDBVersion = nullptr;
  QLabel* mCopyright = nullptr;
  QPushButton* mURLButton = nullptr;
  QLabel* mURL = nullptr;
  QLabel* mEmail = nullptr;
  QLabel* mSIMPhoneNumber = nullptr;
  QLabel* mSIMSerialNumber = nullptr;
  QLabel* mLogoIcon = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  Facts mFacts;
};

}  // namespace application
