#pragma once
// ZVCertificateSelectionWindowController: the certificate dialog of a WiMAX connection profile:
// whether to try the modem's own certificate first ("attemptdevicecertfirst"), whether to use a
// certificate of the user's certificate store ("useKeychainCert"), and which one, by label
// ("keychainCertPath"), chosen from a pop-up menu of the store's identities with a view of the
// chosen certificate. OK stores the choice into the profile; Cancel and the close box change
// nothing.
//
// An empty store gives the single disabled item "No Certificates Available" and disables the menu
// and the store check box; OK then stores no label.
//
// The dialog edits the caller's profile dictionary in place. Main thread only.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <string>

#include "wimax/WiMAXDialogWindowController.h"
#include "foundation/Value.h"

namespace wimax {

class ZVCertificateStore;
class ZVCertificateView;

class ZVCertificateSelectionWindowController : public WiMAXDialogWindowController {
 public:
  static constexpr const char* kNoCertificatesAvailable = "No Certificates Available";
  static constexpr const char* kAttemptDeviceCertFirstKey = "attemptdevicecertfirst";
  static constexpr const char* kUseKeychainCertKey = "useKeychainCert";
  static constexpr const char* kKeychainCertPathKey = "keychainCertPath";

  // Over `store` (the shared certificate store when null); the store outlives the dialog.
  explicit ZVCertificateSelectionWindowController(ZVCertificateStore* store = nullptr);

  static std::string nibName() { return "ZVCertificateSelection"; }
  std::string Class_Name() const override { return "ZVCertificateSelectionWindowController"; }

  static int doModalWithProfile(fnd::Value& profile);

  // Keeps the profile, sets the check boxes from it, loads the store's identities into the menu and
  // selects the profile's label.
  void loadSettings(fnd::Value* profile);
  // The user chose an item: show it, and tick the store check box.
  void menuChanged();
  // With menu, view and a selected item: the certificate of that label in the view.
  void showCertificateInfo();
  void clickOK();
  void clickCancel();
  // Against the profile (see NQLAuthConfigurationWindowController).
  void setButtonState_forKey(QAbstractButton* button, const std::string& key) override;
  void setKeyState_forButton(const std::string& key, QAbstractButton* button) override;

  // --- outlets
  QCheckBox* mLoadDeviceCertFirst = nullptr;
  QCheckBox* mSelectBackupCert = nullptr;
  QGroupBox* mBox = nullptr;
  QComboBox* mCertMenu = nullptr;
  ZVCertificateView* mCertView = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void offerNoCertificates();

  ZVCertificateStore& mStore;
  fnd::Value* mProfileDictionary = nullptr;
};

}  // namespace wimax
