#pragma once
// NQLDataWindowController: the Mobile IP profiles of a 3G device in a table. The user chooses the
// active profile, enables or disables a profile and opens one in the engineering window; changes
// are kept here (one changed profile per profile number) and written to the device only on Save.
// Restore and Close drop them. For a dual-mode device a second tab shows the WiMAX side's NAI and
// device certificate and opens the WiMAX engineering window.
// Shared instance, run modally. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QComboBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace wimax {
class ZVCertificate;
}

namespace pgs {

class NQLDataWindowController : public Device_Window {
 public:
  NQLDataWindowController() : Device_Window("NQLData") {}
  ~NQLDataWindowController() override;
  std::string Class_Name() const override { return "NQLDataWindowController"; }

  // The profile keys shown as the table's columns, in order.
  static const std::vector<std::string>& Column_Keys();
  // Makes the shared window for `device`, fills it and runs it modally; answers 0.
  static int sharedWindowController(devices::DeviceController* device);
  static NQLDataWindowController* existing();
  // Prepares the shared window without the modal run (the modal run's first step).
  static NQLDataWindowController* Prepare(devices::DeviceController* device);

  void setCurrentDeviceController(devices::DeviceController* device) override;
  void updateStaticValues();
  // --- table
  int numberOfRows();
  std::string cellText(const std::string& key, int row);
  std::string cell4GText(const std::string& column) const;
  // Makes `row` current: the changed profile for it, else the cached one, else the device's.
  fnd::Value getProfileDictionary(int row);
  void reloadTable();
  int selectedRow() const;
  // --- changes
  void saveModifiedDictionary(const fnd::Value& profile, int profileNumber);
  void changeEnableState(bool enabled);
  void doEnable() { changeEnableState(true); }
  void doDisable() { changeEnableState(false); }
  void doEdit();
  void do4GEdit();
  bool checkDirty();
  void checkUI();
  void selectionChanged();
  void doSave();
  void doRestore();
  void doClose();
  const std::map<int, fnd::Value>& modifiedProfiles() const { return mModifiedProfiles; }
  // --- timers
  void startTimer();
  void stopTimer();
  void setForceExit() { mForceExit = true; }
  void checkForForcedExit();
  void startWiMAXTimer();
  void stopWiMAXTimer();
  void gatherWiMAXData();
  void activateTab(int index);
  void windowWillClose() override;

  QPushButton *mCloseButton = nullptr, *mRestoreButton = nullptr, *mSaveButton = nullptr, *mEditButton = nullptr,
              *mDisableButton = nullptr, *mEnableButton = nullptr, *m4GEditButton = nullptr;
  QTableWidget* mProfileTable = nullptr;
  QComboBox* mActiveProfile = nullptr;
  QTabWidget* mDataTabView = nullptr;
  QWidget* m3GTabItem = nullptr;
  QWidget* m4GTabItem = nullptr;
  QTableWidget* m4GProfileTable = nullptr;
  QProgressBar* mWaiting = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  std::optional<std::string> m4GNAI;
  std::shared_ptr<wimax::ZVCertificate> m4GDeviceCert;
  int mCurrentRow = -1;
  fnd::Value mCurrentRowProfile;
  bool mDataDirty = false;
  bool mForceExit = false;
  bool mClosing = false;
  std::map<int, fnd::Value> mModifiedProfiles;
  std::map<int, fnd::Value> mCurrentProfiles;
  std::shared_ptr<fnd::Timer> mWatchForExitTimer;
  std::shared_ptr<fnd::Timer> mGatherWiMAXData;
};

}  // namespace pgs
