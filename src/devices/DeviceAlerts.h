#pragma once
// How the device controllers show their alerts. The shared presenter is the application's alert
// class (NQLAlert) for the two-button forms and a three-button warning for the connect-error
// alert; tests install a presenter of their own with setShared() and answer the alerts from a
// script. Every alert runs modally on the main thread (the run loop in its modal-panel mode).

#include <memory>
#include <string>

namespace devices {

class DeviceAlerts {
 public:
  virtual ~DeviceAlerts() = default;

  // The button that ended a three-button alert.
  enum class Choice { Default, Alternate, Other };

  // `displayAlert:withInfo:allowIgnore:allowCancel:defaultButton:otherButton:`: 1 when the user
  // chose the second (cancelling) button, 0 otherwise (also for an alert silenced before). Empty
  // button titles stand for the localised "Button_OK" and "Button_Cancel".
  virtual int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                           const std::string& defaultButton, const std::string& otherButton) = 0;
  // A warning alert with a default, an alternate and an other button and a help button opening
  // `helpAnchor`.
  virtual Choice displayThreeButtonAlert(const std::string& message, const std::string& info,
                                         const std::string& defaultButton, const std::string& alternateButton,
                                         const std::string& otherButton, const std::string& helpAnchor) = 0;

  // The installed presenter, else the application's alerts.
  static std::shared_ptr<DeviceAlerts> shared();
  // Installs a presenter (nullptr: back to the application's alerts).
  static void setShared(std::shared_ptr<DeviceAlerts> presenter);
};

}  // namespace devices
