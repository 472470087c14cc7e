#pragma once
// NQLSettingsWindowController: the application's settings dialog. Modal; it edits the settings of
// the settings store and a few keys of its own, shows the tree of network interfaces (whose edits
// stay pending until OK or Apply), opens the device settings dialogs, and offers the GPS test and
// the update check.
//
// Tabs as the dialog is built: Application, GPS, Hardware and Update. Every load removes the Update
// tab (its controls are still loaded and saved), and the GPS tab when there is no device or the
// device has no GPS, so the user sees Application, Hardware and, with a GPS device, GPS. The
// sound, connection-timer and mobile settings are not part of this dialog (the device settings
// dialog edits the mobile ones).
//
// One dialog at a time: each opening builds a fresh one, which lives for one modal run.
//
// Main thread only; the 0.25 s refresh timer also runs while the dialog is modal.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"
#include "devices/HardwareOutlineView.h"
#include "foundation/RunLoop.h"

namespace devices {
class DeviceController;
class NQLHardwareDataSource;
class NQLHardwareNode;
}  // namespace devices

namespace sal {

class NQLSettingsWindowController : public app::NQLWindowController, public devices::HardwareOutlineView {
 public:
  // Timers run on `loop` (RunLoop::main() when null); the loop outlives the dialog.
  explicit NQLSettingsWindowController(fnd::RunLoop* loop = nullptr);
  ~NQLSettingsWindowController() override;

  static std::string nibName() { return "NQLSettings"; }
  std::string Class_Name() const override { return "NQLSettingsWindowController"; }

  // `sharedWindowController:withAppDelegate:`: a fresh dialog for the device (may be null), loaded,
  // shown and run modally; returns when the run ends.
  static void sharedWindowController_withAppDelegate(const std::shared_ptr<devices::DeviceController>& device,
                                                     fnd::RunLoop* loop = nullptr);
  // The open dialog, or null.
  static NQLSettingsWindowController* openDialog();
  // Cancels the open dialog, if any.
  static void closeWindow();

  void loadSettings(const std::shared_ptr<devices::DeviceController>& device);
  void saveSettings();
  int runModal() override;
  void stopModal() override;
  std::optional<std::string> getHelpAnchor() const override;
  void windowWillClose() override;

  // --- actions
  void doOK();
  void doApplySettings();
  void doCancel();
  void resetAllWarnings();
  void doEditProfiles();
  void doConfigureApplications();
  void doConfigureGPSApplications();
  void doEditDeviceSettings();
  void doGPSTest();
  void disableGPSClick();
  void doCheckForUpdatesClick();
  void doClearAssistance();
  void doStartNMEAStream();
  void fieldHasBeenChanged();
  bool areTimeSettingsOK() const { return true; }
  void selectionChanged();
  void Recache_CCS_Update_Timer_Elements();
  void checkUI();
  void checkDynamicUI();

  // --- the outline view (HardwareOutlineView)
  void reloadData() override;
  void expandAll() override;
  // The tree item of the outline's row, or null.
  devices::NQLHardwareNode* selectedNode() const;

  const std::shared_ptr<devices::DeviceController>& device() const { return mDevice; }
  bool isTimerRunning() const { return mSettingsWindowTimer && mSettingsWindowTimer->isValid(); }
  bool singleFixOnly() const { return mSingleFixOnly; }

  // --- outlets (built with the window)
  QTabWidget* mTabView = nullptr;
  QWidget* mApplicationTab = nullptr;
  QWidget* mGPSTab = nullptr;
  QWidget* mHardwareTab = nullptr;
  QWidget* mUpdateTab = nullptr;
  // Application
  QCheckBox* mAlwaysOnTop = nullptr;
  QCheckBox* mEnableSplash = nullptr;
  QCheckBox* mRunOnLogin = nullptr;
  QCheckBox* mDisplayConnectionTimer = nullptr;
  QCheckBox* mShowStatusInMenubar = nullptr;
  QComboBox* mTransparencyPopup = nullptr;
  QComboBox* mZoomPopup = nullptr;
  QLabel* mZoomLabel = nullptr;
  QGroupBox* mAppLauncherBox = nullptr;
  QPushButton* mConfigureApplicationsButton = nullptr;
  QPushButton* mResetWarningsButton = nullptr;
  QPushButton* mEditProfilesButton = nullptr;
  QPushButton* mUpdateNowButton = nullptr;
  QPushButton* mFirmwareUpdateButton2 = nullptr;
  QLabel* mFirmwareAvailableLabel = nullptr;
  // Update
  QButtonGroup* mUpdateModeMatrix = nullptr;
  QLineEdit* mUpdatePeriodField = nullptr;
  // GPS
  QCheckBox* mDisableGPS = nullptr;
  QCheckBox* mDoNotShowFunctionality = nullptr;
  QCheckBox* mDoNotShowApplications = nullptr;
  QCheckBox* mDoNotShowNMEA = nullptr;
  QLabel* mFunctionalityAccepted = nullptr;
  QLabel* mFunctionalityNotAccepted = nullptr;
  QLabel* mApplicationsAccepted = nullptr;
  QLabel* mApplicationsNotAccepted = nullptr;
  QLabel* mNMEAAccepted = nullptr;
  QLabel* mNMEANotAccepted = nullptr;
  QCheckBox* mAutoStartGPS = nullptr;
  QComboBox* mMapServicePopup = nullptr;
  QButtonGroup* mGPSModeMatrix = nullptr;
  QRadioButton* mPremiumCell = nullptr;
  QPushButton* mConfigureGPSApplicationsButton = nullptr;
  QPushButton* mGPSTestButton = nullptr;
  QPushButton* mClearAssistanceButton = nullptr;
  QPushButton* mStartNMEAButton = nullptr;
  QLineEdit* mSatellites = nullptr;
  QLineEdit* mHEPE = nullptr;
  QLineEdit* mLatitude = nullptr;
  QLineEdit* mLongitude = nullptr;
  QLineEdit* mElevation = nullptr;
  QLineEdit* mSpeed = nullptr;
  QLineEdit* mHeading = nullptr;
  QLineEdit* mNMEAPort = nullptr;
  // Hardware
  QTreeWidget* mOutlineView = nullptr;
  QPushButton* mEditDeviceButton = nullptr;
  QCheckBox* mAllowSimultaneous = nullptr;
  QCheckBox* mPromptBeforeSwitching = nullptr;
  // Buttons
  QPushButton* mOKButton = nullptr;
  QPushButton* mApplyButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void awakeFromNib();
  void loadAgreements();
  void setUpdateNowButton();
  bool gpsSupported() const;
  void removeTab(QWidget* tab);

  fnd::RunLoop* mLoop;
  std::shared_ptr<devices::DeviceController> mDevice;
  std::shared_ptr<fnd::Timer> mSettingsWindowTimer;
  bool mUseMobileTab = false;
  bool mSingleFixOnly = false;
  bool mHasPremiumMode = true;
  bool mAwoken = false;
  bool mModalStopped = false;
  bool mReloading = false;
  devices::NQLHardwareDataSource* mHardwareDataSource = nullptr;
};

}  // namespace sal
