#pragma once
// NQLAuthIdentityWindowController: the identity dialog of a WiMAX connection profile: the user name
// and realm of the EAP identity, and the full identity (user name immediately followed by realm)
// updated at every keystroke. OK writes both fields into the profile the caller is editing (see
// clickOK); Cancel and the close box change nothing.
//
// The dialog edits the caller's profile dictionary in place; the caller keeps it alive for the
// dialog's lifetime and saves it. Main thread only.

#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "wimax/WiMAXDialogWindowController.h"
#include "foundation/Value.h"

namespace wimax {

class NQLAuthIdentityWindowController : public WiMAXDialogWindowController {
 public:
  NQLAuthIdentityWindowController();
  ~NQLAuthIdentityWindowController() override;

  static std::string nibName() { return "NQLAuthIdent"; }
  std::string Class_Name() const override { return "NQLAuthIdentityWindowController"; }

  // Makes the dialog, loads it with `profile`, shows it and runs it modally; the run's code.
  static int doModalWithProfile(fnd::Value& profile);

  // Keeps the profile (null: none); user name from "identity.username.alt", else
  // "identity.username"; realm from "identity.realm.alt", else "identity.realm"; then the full
  // identity, and the observation of both fields.
  void loadSettings(fnd::Value* profile);
  void fieldHasBeenChanged();
  // "identity.username.orig" and "identity.realm.orig" receive the current values once (before the
  // first edit); then "identity.username" and ".alt" the user name, "identity.realm" and ".alt" the
  // realm. Closes the dialog.
  void clickOK();
  void clickCancel();
  // Copies each identity key (".orig", plain, ".alt" of user name and realm) the source holds.
  static void copyValuesFrom_To(const fnd::Value& source, fnd::Value& destination);
  void awakeFromNib() {}

  // --- outlets
  QLineEdit* mPreRealm = nullptr;
  QLineEdit* mHomePrefix = nullptr;
  QLineEdit* mUsername = nullptr;
  QLineEdit* mRealm = nullptr;
  QLineEdit* mPostSuffix = nullptr;
  QLineEdit* mFullIdentity = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  fnd::Value* mModifiedProfileDictionary = nullptr;
  QMetaObject::Connection mUsernameObservation, mRealmObservation;
};

}  // namespace wimax
