#pragma once
// NQLApplyPRLUpdateWindowController: the apply-PRL-update prompt for a device. The shared instance
// keeps the product name it was first made with. Its apply button does nothing yet and its MSL
// field is not read. Not modal.

#include <string>

#include "profiles_and_gps/device_windows/Device_Window.h"

class QLabel;
class QLineEdit;

namespace pgs {

class NQLApplyPRLUpdateWindowController : public Device_Window {
 public:
  explicit NQLApplyPRLUpdateWindowController(std::string productName)
      : Device_Window("NQLApplyPRLUpdate"), mProductName(std::move(productName)) {}
  std::string Class_Name() const override { return "NQLApplyPRLUpdateWindowController"; }

  // The shared controller, made with `productName` on first use. The opener shows it.
  static NQLApplyPRLUpdateWindowController* sharedWindowController(const std::string& productName);
  // The prompt: the localised format "NQLApplyPRLUpdate" with the executable's and the device's name.
  static std::string Prompt_Text(const std::string& productName);
  void doApplyPRLUpdateClick() {}

  QLabel* mLogoIcon = nullptr;
  QLabel* mPromptText = nullptr;
  QLineEdit* mMSLCode = nullptr;
  QLabel* mDeviceName = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  std::string mProductName;
};

}  // namespace pgs
