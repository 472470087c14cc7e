#pragma once
// NQLAdvancedWiMAXInfoWindowController: the advanced WiMAX information window, opened from the
// settings window. Six values of the serving base station (receive and transmit power, CINR,
// preamble index, base-station ID, NAP ID), refreshed every second by a chain of one-shot 1.0 s
// timers (also registered in the modal-panel mode) that ends when the window closes.
//
// Without a device, or once the device's SDK has stopped (the modem was pulled), every field is
// empty and the refresh goes on.
//
// Main thread only.

#include <QLineEdit>
#include <memory>
#include <optional>
#include <string>

#include "wimax/WiMAXDialogWindowController.h"
#include "foundation/RunLoop.h"

namespace wimax {

class WiMAXDeviceController;

class NQLAdvancedWiMAXInfoWindowController : public WiMAXDialogWindowController {
 public:
  // Timers run on `loop` (RunLoop::main() when null); the loop outlives the window.
  explicit NQLAdvancedWiMAXInfoWindowController(fnd::RunLoop* loop = nullptr);
  ~NQLAdvancedWiMAXInfoWindowController() override;

  static std::string nibName() { return "NQLAdvancedWiMAXInfo"; }
  std::string Class_Name() const override { return "NQLAdvancedWiMAXInfoWindowController"; }

  // Makes the window, loads it with the device, shows it and runs it modally; the run's code.
  static int runModalWithDevice(const std::shared_ptr<WiMAXDeviceController>& device, fnd::RunLoop* loop = nullptr);

  // Fills the fields from the device (all empty for none), then arms the next refresh.
  void loadSettings(const std::shared_ptr<WiMAXDeviceController>& device);
  // The timer's action: loadSettings with the device the timer carries.
  void updateDynamicValues(const std::shared_ptr<WiMAXDeviceController>& device);
  bool isRefreshing() const;
  void windowWillClose() override;
  std::optional<std::string> getHelpAnchor() const override { return std::nullopt; }

  // --- outlets
  QLineEdit* mRxPower = nullptr;
  QLineEdit* mCiNR = nullptr;
  QLineEdit* mBSID = nullptr;
  QLineEdit* mTxPower = nullptr;
  QLineEdit* mPreambleIndex = nullptr;
  QLineEdit* mNAP_ID = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void stopRefresh();

  fnd::RunLoop* mLoop;
  std::shared_ptr<fnd::Timer> mRefreshTimer;
};

}  // namespace wimax
