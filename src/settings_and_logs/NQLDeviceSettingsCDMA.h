#pragma once
// NQLDeviceSettingsCDMA: the device settings dialog of a CDMA device: roaming mode, roam-guard
// prompt, international roaming, the connection mode (an index of the device's modes; 2 is the
// EVDO-only mode), service updates over the air, the device LED, and the activation, profile, PRL
// and firmware update buttons. The roaming settings are shown but cannot be changed here.
//
// Keys written on OK (Cancel or the close box write nothing): "Roam Guard Prompt Choice" (the
// selected title), "Disable Service Updates" and "Roaming Allow International" (0 or 1); for the
// current device also its connection mode, roaming preference and LED.
//
// Main thread only.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>

#include "settings_and_logs/NQLDeviceSettings.h"

namespace sal {

class NQLDeviceSettingsCDMA : public NQLDeviceSettings {
 public:
  NQLDeviceSettingsCDMA() : NQLDeviceSettings(nibName()) {}

  static std::string nibName() { return "NQLDeviceSettingsCDMA"; }
  std::string Class_Name() const override { return "NQLDeviceSettingsCDMA"; }
  std::optional<std::string> getHelpAnchor() const override { return std::nullopt; }

  static int doModalWithDeviceName(const std::string& name, const std::string& interfaceKey);
  static int doModalWithDevice(const std::shared_ptr<devices::DeviceController>& device);

  void loadSettingsWithDeviceName_withInterfaceKey(const std::string& name, const std::string& interfaceKey) override;
  void saveSettings() override;

  // --- actions
  // The roaming matrix's action (`fromMatrix`: the user clicked it, so the explanation is shown).
  void doRoamModeChange(bool fromMatrix);
  void doAllowInternationalClick();
  void doRoamGuardChange();
  void doDisableServiceUpdates();
  void doActivateDeviceClick();
  void doUpdateProfileClick();
  void doUpdatePRLClick();
  void doUpdateFirmwareClick();
  // Whether the device is disconnected; when it is connected the user may queue the update of
  // `type` (1 profile or activation, 2 PRL, 3 firmware) and disconnect; NO in both cases.
  bool isDisconnectedAndSafeForOMA(int type);

  // The selected roaming column (0 automatic, 1 home networks only).
  int selectedRoamingColumn() const;

  // --- outlets
  QLabel* mRoamingChoiceLabel = nullptr;
  QComboBox* mRoamGuardPopup = nullptr;
  QButtonGroup* mRoamingMatrix = nullptr;
  QRadioButton* mAutoCell = nullptr;
  QRadioButton* mCarrierCell = nullptr;
  QCheckBox* mAllowInternational = nullptr;
  QComboBox* mRoamingPopup2 = nullptr;
  QComboBox* mModePopup = nullptr;
  QCheckBox* mDisableServiceUpdates = nullptr;
  QCheckBox* mDisableLED = nullptr;
  QPushButton* mActivateButton = nullptr;
  QPushButton* mUpdatePRLButton = nullptr;
  QPushButton* mUpdateProfileButton = nullptr;
  QPushButton* mUpdateFirmwareButton = nullptr;
  QGroupBox* mRoamingBox = nullptr;
  QGroupBox* mModeBox = nullptr;
  QGroupBox* mConfigurationBox = nullptr;
  QGroupBox* mOptionsBox = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  bool isCurrent() const;
  // Takes PRL and firmware updates over the air; nothing in this system sets it.
  bool mUpdateViaOMA = false;
};

}  // namespace sal
