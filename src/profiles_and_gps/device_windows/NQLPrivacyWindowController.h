#pragma once
// NQLPrivacyWindowController: the privacy consent window. It shows one of three agreements (GPS
// functionality, GPS applications, NMEA) from a rich-text file of the application's resources and
// remembers the answer and the never-again choice in the user defaults.
//
// Keys (every value the number 1 or 0):
//   agreement key  1 = agreed; absent = not agreed
//   show key       1 or absent = show the window; 0 = never show it again (despite the key names)
// The modal run ends with a result code: bit 0 accepted, bit 1 the never-again box ticked.
// A new window is made for every question. Main thread only.

#include <string>

#include "profiles_and_gps/device_windows/Device_Window.h"

class QCheckBox;
class QLabel;
class QTextEdit;

namespace pgs {

class NQLPrivacyWindowController : public Device_Window {
 public:
  NQLPrivacyWindowController() : Device_Window("NQLPrivacy") {}
  std::string Class_Name() const override { return "NQLPrivacyWindowController"; }

  // The three consents; each answers whether it is given.
  static bool runModal_GPS_FUNC_PCA();
  // Enables and starts GPS through the GPS manager first (no consent asked there); NO without a
  // GPS manager device, or when the device does not report GPS enabled afterwards.
  static bool runModal_GPS_APPS_PCA();
  static bool runModal_NMEA_PCA();
  // The common procedure: shows the window only while the show key allows it and the agreement is
  // not given; stores the answer; re-checks the settings; answers whether the agreement key is 1.
  static bool runModalAgreement(const std::string& fileName, const std::string& title, const std::string& agreementKey,
                                const std::string& noShowKey);
  // A new window with the agreement text and title, run modally; answers the result code.
  static int runModal(const std::string& fileName, const std::string& title);

  // Loads "<resource path>/<fileName>" as rich text; a missing file leaves the view empty.
  void setAgreementText(const std::string& fileName);
  void doAccept();
  void doDeny();

  QLabel* mLogoBanner = nullptr;
  QTextEdit* mAgreementText = nullptr;
  QCheckBox* mDoNotShowChoice = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  int resultCode(bool accepted) const;
};

}  // namespace pgs
