#pragma once
// How the device layer shows an alert and finds a localised text, until it can reach the
// application's alert class directly: the application installs its implementation at start-up.
// Without one, alerts go to the system log.

#include <memory>
#include <string>

namespace devices {

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows an alert; answers 1 when the user chose the second button, else 0.
  virtual int displayAlert(const std::string& message, const std::string& info, bool allowIgnore,
                           bool allowCancel) = 0;
  // The localised text of `key`.
  virtual std::string localizedString(const std::string& key) = 0;

  static void setShared(std::shared_ptr<AlertPresenter> presenter);
  // The installed presenter, or one that writes the alert's key to the system log.
  static std::shared_ptr<AlertPresenter> shared();
};

}  // namespace devices
