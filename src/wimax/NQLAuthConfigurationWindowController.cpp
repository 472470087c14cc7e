/*
 * Edits the EAP options of a connection profile in place through a modal form. loadSettings keeps
 * a pointer to the caller's profile and copies its values into the controls; OK writes the
 * controls back into the same object, while Cancel closes without touching it. The profile is
 * borrowed, so it must outlive the dialog run.
 */
#include "wimax/NQLAuthConfigurationWindowController.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/ModalSession.h"
#include "wimax/WiMAX_Profile_Flags.h"

namespace wimax {

namespace {

QCheckBox* checkBox(QVBoxLayout* layout, const char* title, const char* name) {
  auto* box = new QCheckBox(QString::fromUtf8(title));
  box->setObjectName(name);
  layout->addWidget(box);
  return box;
}

}  // namespace

NQLAuthConfigurationWindowController::NQLAuthConfigurationWindowController() : WiMAXDialogWindowController(nibName()) {}

QWidget* NQLAuthConfigurationWindowController::loadWindow() {
  QDialog* dialog = makeDialog("EAP Options");
  auto* outer = new QVBoxLayout(dialog);
  mUseIdentity = checkBox(outer, "Use anonymous identity for the outer authentication", "mUseIdentity");
  auto* form = new QFormLayout();
  mName = new QLineEdit();
  mName->setObjectName("mName");
  mName->setMinimumWidth(260);
  form->addRow("Anonymous identity:", mName);
  outer->addLayout(form);
  mVerifyServerCert = checkBox(outer, "Verify the server certificate", "mVerifyServerCert");
  auto* serverForm = new QFormLayout();
  mServerNameContains = new QLineEdit();
  mServerNameContains->setObjectName("mServerNameContains");
  serverForm->addRow("Server name must contain:", mServerNameContains);
  outer->addLayout(serverForm);
  mAllowUsingCert = checkBox(outer, "Allow using a certificate", "mAllowUsingCert");
  mUseSessionResumption = checkBox(outer, "Use session resumption", "mUseSessionResumption");
  mCacheUsernameAndPassword = checkBox(outer, "Remember user name and password", "mCacheUsernameAndPassword");

  // Both callbacks capture this, so the controller has to stay alive as long as the buttons can be
  // clicked.
  addCancelAndOKButtons(outer, mCancelButton, mOKButton, [this] { clickCancel(); }, [this] { clickOK(); });
  return dialog;
}

int NQLAuthConfigurationWindowController::doModalWithProfile(fnd::Value& profile) {
  NQLAuthConfigurationWindowController dialog;
  if (!dialog.window()) return fnd::kModalResponseAbort;
  // Has to come before runModal: without a stored profile pointer saveSettings returns early and
  // OK would write nothing.
  dialog.loadSettings(&profile);
  return dialog.runModal();
}

void NQLAuthConfigurationWindowController::loadSettings(fnd::Value* profile) {
  if (!profile || !window()) return;
  // Set before the calls below, because setButtonState_forKey reads through this pointer and does
  // nothing while it is null.
  mProfileDictionary = profile;
  setButtonState_forKey(mUseIdentity, kUseAnonymousForPhase1Key);
  setButtonState_forKey(mVerifyServerCert, kVerifyServerCertificateKey);
  setButtonState_forKey(mAllowUsingCert, kAllowCertificateKey);
  setButtonState_forKey(mUseSessionResumption, kUseSessionResumptionKey);
  setButtonState_forKey(mCacheUsernameAndPassword, kSaveCredentialsKey);
  // A missing key leaves the text field as it was, which is empty in a new window.
  if (const fnd::Value* v = profile->find(kAnonUsernameKey)) mName->setText(QString::fromStdString(v->toString()));
  if (const fnd::Value* v = profile->find(kServerMustContainKey))
    mServerNameContains->setText(QString::fromStdString(v->toString()));
}

// Writes five flags and two texts whether or not the profile had them: a flag missing at load
// shows as an unchecked box in a new window and, if left so, is stored as "No" after OK. An empty
// text field is stored as an empty string, and text is taken as typed, without trimming.
void NQLAuthConfigurationWindowController::saveSettings() {
  if (!mProfileDictionary || !window()) return;
  setKeyState_forButton(kUseAnonymousForPhase1Key, mUseIdentity);
  setKeyState_forButton(kVerifyServerCertificateKey, mVerifyServerCert);
  setKeyState_forButton(kAllowCertificateKey, mAllowUsingCert);
  setKeyState_forButton(kUseSessionResumptionKey, mUseSessionResumption);
  setKeyState_forButton(kSaveCredentialsKey, mCacheUsernameAndPassword);
  mProfileDictionary->set(kAnonUsernameKey, mName->text().toStdString());
  mProfileDictionary->set(kServerMustContainKey, mServerNameContains->text().toStdString());
}

// Differs from clickCancel only by the save, which comes before the window is closed.
void NQLAuthConfigurationWindowController::clickOK() {
  saveSettings();
  close();
}

void NQLAuthConfigurationWindowController::clickCancel() { close(); }

// An absent key leaves the button untouched; for a present one profileFlagIsTrue decides whether
// the stored value counts as checked.
void NQLAuthConfigurationWindowController::setButtonState_forKey(QAbstractButton* button, const std::string& key) {
  if (!button || !mProfileDictionary) return;
  if (const fnd::Value* v = mProfileDictionary->find(key)) button->setChecked(profileFlagIsTrue(*v));
}

// Stores the text "Yes" or "No" rather than a boolean; the next load reads it back through
// profileFlagIsTrue.
void NQLAuthConfigurationWindowController::setKeyState_forButton(const std::string& key, QAbstractButton* button) {
  if (!button || !mProfileDictionary) return;
  mProfileDictionary->set(key, button->isChecked() ? "Yes" : "No");
}

}  // namespace wimax
