/*
 * Holds the one presenter shared by the process and supplies the application's own when none is
 * installed. setShared and shared exchange it under one mutex; the alerts themselves run outside
 * that lock.
 */
#include "devices/DeviceAlerts.h"

#include <mutex>

#include "app_services/NQLAlert.h"
#include "devices/ThreeButtonAlertPanel.h"

namespace devices {

namespace {

// The application's alerts.
class ApplicationAlerts : public DeviceAlerts {
 public:
  int displayAlert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                   const std::string& defaultButton, const std::string& otherButton) override {
    // The shorter call applies only when both titles are empty; with one given, the other is
    // passed on empty as it is.
    if (defaultButton.empty() && otherButton.empty())
      return app::NQLAlert::displayAlert_withInfo(message, info, allowIgnore, allowCancel);
    return app::NQLAlert::displayAlert_withInfo(message, info, allowIgnore, allowCancel, defaultButton, otherButton);
  }
  Choice displayThreeButtonAlert(const std::string& message, const std::string& info, const std::string& defaultButton,
                                 const std::string& alternateButton, const std::string& otherButton,
                                 const std::string& helpAnchor) override {
    return ThreeButtonAlertPanel::run(message, info, defaultButton, alternateButton, otherButton, helpAnchor);
  }
};

std::mutex gMutex;
std::shared_ptr<DeviceAlerts> gPresenter;

}  // namespace

std::shared_ptr<DeviceAlerts> DeviceAlerts::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  // Made on first use, and again after setShared(nullptr). The caller gets its own reference, so
  // an alert in progress survives a replacement.
  if (!gPresenter) gPresenter = std::make_shared<ApplicationAlerts>();
  return gPresenter;
}

void DeviceAlerts::setShared(std::shared_ptr<DeviceAlerts> presenter) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPresenter = std::move(presenter);
}

}  // namespace devices
