#pragma once
// The warning alert with three buttons and a help button that the connect-error check shows: a
// default button, an alternate (cancelling) button and an other button. It runs modally (the run
// loop in its modal-panel mode); the help button opens the help page of its anchor and leaves the
// alert up.

#include <functional>
#include <string>

#include "devices/DeviceAlerts.h"

class QMessageBox;

namespace devices {

class ThreeButtonAlertPanel {
 public:
  ThreeButtonAlertPanel() = delete;

  // Runs the alert; without a display (no QApplication) the alert goes to the console and answers
  // the alternate button. `shown` (tests) is called with the panel once it is on screen.
  static DeviceAlerts::Choice run(const std::string& message, const std::string& info,
                                  const std::string& defaultButton, const std::string& alternateButton,
                                  const std::string& otherButton, const std::string& helpAnchor,
                                  const std::function<void(QMessageBox&)>& shown = {});
};

}  // namespace devices
