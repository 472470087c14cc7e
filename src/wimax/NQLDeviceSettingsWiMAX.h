#pragma once
// NQLDeviceSettingsWiMAX: the WiMAX device settings window ("WiMAX: <name>" or "4G WiMAX Info").
// Three tabs: the network (addresses and, while connected, traffic counters), the device (versions,
// MAC address, calibration) and the WiMAX information (radio values of the serving base station and
// a table of every base station the scanner has seen). A repeating 1.0 s timer, also registered in
// the modal-panel mode, refreshes the values while the window is open.
//
// A device settings dialog (NQLDeviceSettings): the base finds the device of an interface key and
// runs the window modally; this window only shows values, so OK and saving store nothing.
//
// A device whose SDK stops while the window is open (the modem was pulled) is let go: every field
// empties, the base-station table empties and the timer keeps running without a device, as for a
// window opened without one.
//
// Main thread only. Values shown come from the controller's getters; nothing is written back.

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings_and_logs/NQLDeviceSettings.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"

namespace wimax {

class WiMAXDeviceController;

class NQLDeviceSettingsWiMAX : public sal::NQLDeviceSettings {
 public:
  // Timers run on `loop` (RunLoop::main() when null); the loop outlives the window.
  explicit NQLDeviceSettingsWiMAX(fnd::RunLoop* loop = nullptr);
  ~NQLDeviceSettingsWiMAX() override;

  static std::string nibName() { return "NQLDeviceSettingsWiMAX"; }
  std::string Class_Name() const override { return "NQLDeviceSettingsWiMAX"; }

  // The column identifiers of the base-station table (keys of the station dictionaries), in order.
  static const std::vector<std::string>& baseStationColumns();

  // --- opening (modal runs; answer the run's code)
  static int doModalWithDevice(const std::shared_ptr<WiMAXDeviceController>& device, fnd::RunLoop* loop = nullptr);
  static int doModalWithDeviceName(const std::string& name, const std::string& interfaceKey,
                                   fnd::RunLoop* loop = nullptr);

  // The base's device search (a device that is no WiMAX controller counts as none), the title
  // "WiMAX: <name>", then the load.
  void loadSettingsWithDeviceName_withInterfaceKey(const std::string& name, const std::string& interfaceKey) override;
  // Only while the application controller and its main window back panel exist: the device becomes
  // current, the title "4G WiMAX Info", then the load.
  void loadSettingsWithDevice(const std::shared_ptr<devices::DeviceController>& device) override;

  using app::NQLWindowController::setCurrentDevice;
  // The device when it is a WiMAX controller, else none.
  void setDevice(std::shared_ptr<devices::DeviceController> device) override;
  void setCurrentDevice(std::shared_ptr<WiMAXDeviceController> device);
  const std::shared_ptr<WiMAXDeviceController>& wimaxDevice() const { return mWiMAXDevice; }

  // The 1.0 s refresh (only with a device).
  void updateDynamicValues();
  void startTimer();
  void stopTimer();
  bool isTimerRunning() const;
  void windowWillClose() override;

  // Byte counts: "%.1f GB", "%.1f MB", "%.1f KB" (single-precision quotients) or "%ld B".
  static std::string computeStorageString(std::uint64_t bytes);
  void configureBaseStationTableFontInformation();
  void clickAdvanced();
  // A fresh copy of the device's base stations, then the table is reloaded.
  void refreshWimaxBaseStationInfo();
  // Table data source.
  int numberOfRowsInTableView() const;
  std::string tableView_objectValueForTableColumn_row(const std::string& column, int row) const;
  // The text of one base-station cell for a column identifier (missing value: "").
  static std::string baseStationCellText(const std::string& column, const fnd::Value& value);

  std::optional<std::string> getHelpAnchor() const override;

  // --- outlets (built with the window)
  QTabWidget* mtabView = nullptr;
  QWidget* mNetworkTab = nullptr;
  QWidget* mDeviceTab = nullptr;
  QWidget* mWimaxInfoTab = nullptr;
  QLineEdit* mIPAddress = nullptr;
  QLineEdit* mGateway = nullptr;
  QLineEdit* mDNSServer = nullptr;
  QLineEdit* mDHCPServer = nullptr;
  QLineEdit* mWINSServer = nullptr;
  QLineEdit* mPacketsSent = nullptr;
  QLineEdit* mPacketsReceived = nullptr;
  QLineEdit* mBytesSent = nullptr;
  QLineEdit* mBytesReceived = nullptr;
  QLineEdit* mMACAddress = nullptr;
  QLineEdit* mFirmwareVersion = nullptr;
  QLineEdit* mBaseBandChip = nullptr;
  QLineEdit* mCalibrationStatus = nullptr;
  QLineEdit* mAntennaGainDiff = nullptr;
  QLineEdit* mMACVersion = nullptr;
  QLineEdit* mLibraryVersion = nullptr;
  QLineEdit* mDriverVersion = nullptr;
  QLineEdit* mRFChipVersion = nullptr;
  QLineEdit* mAntennaCalibration = nullptr;
  QLineEdit* mTxPowerOffset = nullptr;
  QPushButton* mAdvancedButton = nullptr;
  QLineEdit* mRxPower = nullptr;
  QLineEdit* mTxPower = nullptr;
  QLineEdit* mNAPID = nullptr;
  QLineEdit* mCINR = nullptr;
  QLineEdit* mBSID = nullptr;
  QLineEdit* mPreambleIndex = nullptr;
  QTableWidget* mWimaxInfoTable = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  // Algorithms of the load and the refresh.
  void loadSettings();
  void showNetworkValues();
  void showRadioValues();
  void showCalibrationValues();
  void clearFields();
  void reloadTable();
  // The device, unless its SDK stopped since it was taken (then it is let go and the fields cleared).
  WiMAXDeviceController* liveDevice();

  fnd::RunLoop* mLoop;
  std::shared_ptr<WiMAXDeviceController> mWiMAXDevice;
  bool mDeviceWasStarted = false;
  std::shared_ptr<fnd::Timer> mUpdateTimer;
  fnd::Value::Array mWimaxBaseStationInfo;
};

}  // namespace wimax
