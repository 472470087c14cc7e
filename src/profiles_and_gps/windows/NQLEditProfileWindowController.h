#pragma once
// NQLEditProfileWindowController: the modal editor of one connection profile of the profiles
// window's list. It shows the fields that suit the profile's technology on tabs ("General" always;
// CDMA, IP settings, WiMAX and Wi-Fi as the technology asks), works on a copy of the profile that
// every control writes into, opens the WiMAX identity, certificate and EAP option dialogs on that
// copy, and on Save cleans and checks the WiMAX NAP and centre frequency lists and puts the copy
// back into the list (NQLEditProfileWindowController_Save.cpp). It never writes the store: the
// profiles window saves its list when the editor has closed. Main thread only.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <set>
#include <string>

#include "foundation/Value.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLEditProfileWindowController : public wimax::WiMAXDialogWindowController {
 public:
  // Accepted centre frequencies in kHz, bounds included.
  struct Band {
    long from, to;
  };
  static constexpr Band kBands[] = {{2300000, 2400000}, {2499000, 2700000}, {3400000, 3600000}};
  static constexpr const char* kFrequencyAlertTitle = "Center Frequencies";
  static constexpr const char* kNoFrequencyText = "You must specify at least one center frequency to be scanned";
  static constexpr const char* kFrequencyRangeText =
      "One of your frequencies is outside the allowed range\nThey must be between:\n2300000 - 2400000 kHz\n"
      "2500000 - 2700000 kHz\n3400000 - 3600000 kHz\n";

  NQLEditProfileWindowController();
  ~NQLEditProfileWindowController() override;
  std::string Class_Name() const override { return "NQLEditProfileWindowController"; }
  std::optional<std::string> getHelpAnchor() const override { return "Network_Profiles_window"; }

  // A new editor of element `index` of `profiles` (an index at or beyond the end edits a new
  // profile that Save appends): loaded, shown and run modally until Save, Cancel or the close box.
  static int doModalWithProfile(long index, fnd::Value::Array& profiles);
  // Fills the window from element `index` of `profiles`; the list must outlive the editor.
  void loadSettings(long index, fnd::Value::Array& profiles);

  // --- controls
  void fieldHasBeenChanged(QLineEdit* field);
  void doToggle(const char* key, QAbstractButton* button);
  void useNapFilteringChanged();
  void doChangeIPMode();
  void doChangeDNSMode();
  void doChangeMode();
  void overrideIdentityChanged();
  void clickIdentityConfigure();
  void clickCertificates();
  void clickProperties();

  // --- NAP ID and frequency lists ("napids" in mNapTable, "centerfrequency" in mfreqTable)
  void addNap() { addEntry("napids", mNapTable); }
  void addFrq() { addEntry("centerfrequency", mfreqTable); }
  void removeNap() { removeEntry("napids", mNapTable); }
  void removeFreq() { removeEntry("centerfrequency", mfreqTable); }
  void removeAllNaps() { removeAllEntries("napids", mNapTable); }
  void removeAllFreqs() { removeAllEntries("centerfrequency", mfreqTable); }
  // An in-place edit of `row` of the list `key`.
  void setObjectValue(const char* key, int row, const std::string& text);
  void reloadWiMAXTables();

  // --- DNS servers
  void doAddDNSServer();
  void doRemoveDNSServer();
  void finalizeAnyInlineDNSEditing();
  // Moves the DNS entries at `rows` to the drop row `row`; the moved entries end up selected.
  void moveDNSServers(const std::set<int>& rows, int row);
  void reloadDNSTable();

  void checkUI();

  // --- save and validation (NQLEditProfileWindowController_Save.cpp)
  void doSave();
  void doCancel();
  void windowWillClose() override;
  void removeInvalidNAPs();
  void removeInvalidFreqs();
  bool FreqsInRange() const;
  void saveSettings();

  // --- state
  const fnd::Value& workingCopy() const { return mModifiedProfileDictionary; }
  bool hasTab(QWidget* tab) const { return mTabs && tab && mTabs->indexOf(tab) >= 0; }
  const std::string& bandwidthString() const { return mBandwidthString; }

  // --- outlets
  QTabWidget* mTabs = nullptr;
  QWidget* mGeneralTab = nullptr;
  QWidget* mCDMATab = nullptr;
  QWidget* mIPSettingsTab = nullptr;
  QWidget* mWiMAXTab = nullptr;
  QWidget* mWiFiTab = nullptr;
  // General
  QLineEdit* mProfileName = nullptr;
  QComboBox* mMode = nullptr;
  QCheckBox* mAutoLaunchVPN = nullptr;
  QCheckBox* mAutoLaunchApps = nullptr;
  QCheckBox* mAutoLaunchBrowser = nullptr;
  QCheckBox* mVisibilityButton = nullptr;
  QCheckBox* mDisableProxyButton = nullptr;
  QLineEdit* mStartURL = nullptr;
  QGroupBox* mURLBox = nullptr;
  QGroupBox* mAppLauncherBox = nullptr;
  QGroupBox* mVisibilityBox = nullptr;
  // CDMA
  QLineEdit* mServiceName = nullptr;
  QLineEdit* mServiceType = nullptr;
  QLineEdit* mDialedNumber = nullptr;
  QLabel* mMIP_ProfileNumberLabel = nullptr;
  QLineEdit* mMIP_ProfileNumber = nullptr;
  QLineEdit* mUsername = nullptr;
  QLineEdit* mPassword = nullptr;
  QLabel* mAccessPointNameLabel = nullptr;
  QLineEdit* mAccessPointName = nullptr;
  // IP settings
  QGroupBox* mIPBox = nullptr;
  QButtonGroup* mIP_Radio = nullptr;
  QLineEdit* mIPAddress = nullptr;
  QLineEdit* mSubnetMask = nullptr;
  QLineEdit* mRouter = nullptr;
  QGroupBox* mDNSBox = nullptr;
  QButtonGroup* mDNS_Radio = nullptr;
  QTableWidget* mDNS_ServersTable = nullptr;
  QPushButton* mDNS_AddButton = nullptr;
  QPushButton* mDNS_RemoveButton = nullptr;
  // WiMAX
  QLineEdit* mIdentity = nullptr;
  QCheckBox* mOverrideIdentity = nullptr;
  QCheckBox* mUseNapFiltering = nullptr;
  QTableWidget* mNapTable = nullptr;
  QPushButton* mAddNapIdButton = nullptr;
  QPushButton* mRemoveNapIdButton = nullptr;
  QPushButton* mRemoveAllNapIdsButton = nullptr;
  QTableWidget* mfreqTable = nullptr;
  QPushButton* mAddFreqIdButton = nullptr;
  QPushButton* mRemoveFreqIdButton = nullptr;
  QPushButton* mRemoveAllFreqsButton = nullptr;
  QPushButton* mIdentityButton = nullptr;
  QPushButton* mCertificatesButton = nullptr;
  QPushButton* mPropertiesButton = nullptr;
  // Wi-Fi
  QLineEdit* mSSID = nullptr;
  QCheckBox* mClosedNetwork = nullptr;
  // Buttons
  QPushButton* mSaveButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  class DNS_Drop_Watcher;
  // The input rules of the two WiMAX lists (`setMaximumLength:`, `setAcceptableChars:`).
  void updateStaticValues();
  void addEntry(const char* key, QTableWidget* table);
  void removeEntry(const char* key, QTableWidget* table);
  void removeAllEntries(const char* key, QTableWidget* table);
  void reloadListTable(const char* key, QTableWidget* table);
  static int selectedRow(QTableWidget* table);
  void setRadioRow(QButtonGroup* group, int row);
  static int radioRow(QButtonGroup* group);
  void removeTab(QWidget* tab);
  // Drops the zero entries of `key` read in `base`; `logLine` for a value of another kind.
  void removeZeroEntries(const char* key, int base, const char* logLine);

  fnd::Value::Array* mProfileArray = nullptr;
  long mProfileIndex = -1;
  bool mNewProfile = false;
  fnd::Value mProfileDictionary;
  fnd::Value mModifiedProfileDictionary;
  std::string mBandwidthString;
  bool mAwoken = false;
  bool mLoading = false;
  bool mObservingTables = false;
  DNS_Drop_Watcher* mDNSWatcher = nullptr;
};

}  // namespace pgs
