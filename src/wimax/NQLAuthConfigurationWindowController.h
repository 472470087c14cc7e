#pragma once
// NQLAuthConfigurationWindowController: the EAP options dialog of a WiMAX connection profile. Five
// check boxes and two text fields, each bound to a profile key of the EAP method
// ("NorquillEapMethod.ConnectionData.*", "NorquillEapMethod.anonUsername",
// "NorquillEapMethod.serverMustContain"). Flags are stored as "Yes"/"No" and read with the
// profile truth test; a key the profile lacks leaves its control as laid out (unchecked, empty).
// OK stores every control into the profile; Cancel and the close box change nothing.
//
// The dialog edits the caller's profile dictionary in place. Main thread only.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "wimax/WiMAXDialogWindowController.h"
#include "foundation/Value.h"

namespace wimax {

class NQLAuthConfigurationWindowController : public WiMAXDialogWindowController {
 public:
  static constexpr const char* kUseAnonymousForPhase1Key = "NorquillEapMethod.ConnectionData.UseAnonymousForPhase1";
  static constexpr const char* kVerifyServerCertificateKey = "NorquillEapMethod.ConnectionData.VerifyServerCertificate";
  static constexpr const char* kAllowCertificateKey = "NorquillEapMethod.ConnectionData.AllowCertificate";
  static constexpr const char* kUseSessionResumptionKey = "NorquillEapMethod.ConnectionData.UseSessionResumption";
  static constexpr const char* kSaveCredentialsKey = "NorquillEapMethod.ConnectionData.SaveCredentials";
  static constexpr const char* kAnonUsernameKey = "NorquillEapMethod.anonUsername";
  static constexpr const char* kServerMustContainKey = "NorquillEapMethod.serverMustContain";

  NQLAuthConfigurationWindowController();

  static std::string nibName() { return "NQLEapConfiguration"; }
  std::string Class_Name() const override { return "NQLAuthConfigurationWindowController"; }

  static int doModalWithProfile(fnd::Value& profile);

  // Keeps the profile (nothing happens for null) and fills the controls from it.
  void loadSettings(fnd::Value* profile);
  // With a profile: every control into its key.
  void saveSettings();
  void clickOK();
  void clickCancel();
  // Against the profile, not the user defaults: the button is set only when the profile holds the
  // key (on exactly for a true value); the key becomes "Yes" for an on button, else "No".
  void setButtonState_forKey(QAbstractButton* button, const std::string& key) override;
  void setKeyState_forButton(const std::string& key, QAbstractButton* button) override;

  // --- outlets
  QCheckBox* mUseIdentity = nullptr;
  QCheckBox* mVerifyServerCert = nullptr;
  QCheckBox* mAllowUsingCert = nullptr;
  QCheckBox* mUseSessionResumption = nullptr;
  QCheckBox* mCacheUsernameAndPassword = nullptr;
  QLineEdit* mName = nullptr;
  QLineEdit* mServerNameContains = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  fnd::Value* mProfileDictionary = nullptr;
};

}  // namespace wimax
