/*
 * Runs the dialog in which a profile's client certificate is chosen: the device certificate first,
 * one from the user's store, or both. loadSettings copies the profile's flags and certificate
 * title into the widgets, and clickOK writes them back into the same dictionary; nothing is
 * written in between. The certificate is remembered by its title, which also serves to load it
 * from the store for display.
 */
#include "wimax/ZVCertificateSelectionWindowController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "foundation/ModalSession.h"
#include "wimax/WiMAX_Profile_Flags.h"
#include "wimax/ZVCertificateStore.h"
#include "wimax/ZVCertificateView.h"

namespace wimax {

// A null `store` selects the shared certificate store.
ZVCertificateSelectionWindowController::ZVCertificateSelectionWindowController(ZVCertificateStore* store)
    : WiMAXDialogWindowController(nibName()), mStore(store ? *store : ZVCertificateStore::sharedCertificateStore()) {}

// Builds the widgets without parents; adding them to the layouts puts them under the dialog, which
// then owns them.
QWidget* ZVCertificateSelectionWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Certificate");
  auto* outer = new QVBoxLayout(dialog);
  mLoadDeviceCertFirst = new QCheckBox("Try the device certificate first");
  mLoadDeviceCertFirst->setObjectName("mLoadDeviceCertFirst");
  outer->addWidget(mLoadDeviceCertFirst);
  mSelectBackupCert = new QCheckBox("Use this certificate from my certificates:");
  mSelectBackupCert->setObjectName("mSelectBackupCert");
  outer->addWidget(mSelectBackupCert);
  mBox = new QGroupBox();
  mBox->setObjectName("mBox");
  auto* box = new QVBoxLayout(mBox);
  mCertMenu = new QComboBox();
  mCertMenu->setObjectName("mCertMenu");
  mCertMenu->setMinimumWidth(320);
  box->addWidget(mCertMenu);
  mCertView = new ZVCertificateView();
  box->addWidget(mCertView);
  outer->addWidget(mBox);
  // `activated` fires only when the user picks an entry. Selecting one from code, as loadSettings
  // does, therefore does not tick the backup box through menuChanged.
  QObject::connect(mCertMenu, &QComboBox::activated, [this](int) { menuChanged(); });

  addCancelAndOKButtons(outer, mCancelButton, mOKButton, [this] { clickCancel(); }, [this] { clickOK(); });
  dialog->resize(560, 300);
  return dialog;
}

// The controller lives just for this call and edits `profile` in place when OK is clicked.
int ZVCertificateSelectionWindowController::doModalWithProfile(fnd::Value& profile) {
  ZVCertificateSelectionWindowController dialog;
  if (!dialog.window()) return fnd::kModalResponseAbort;
  dialog.loadSettings(&profile);
  return dialog.runModal();
}

// Shows a placeholder that cannot be picked. clickOK compares against the same text so that it is
// never saved as a certificate title.
void ZVCertificateSelectionWindowController::offerNoCertificates() {
  mCertMenu->clear();
  mCertMenu->addItem(kNoCertificatesAvailable);
  if (auto* model = qobject_cast<QStandardItemModel*>(mCertMenu->model()))
    if (QStandardItem* item = model->item(0)) item->setEnabled(false);
  mCertMenu->setEnabled(false);
}

void ZVCertificateSelectionWindowController::loadSettings(fnd::Value* profile) {
  if (!window()) return;
  // Set before the buttons, since setButtonState_forKey reads the flags from it. The pointer is
  // kept for clickOK, so the profile must outlive the dialog's use.
  mProfileDictionary = profile;
  setButtonState_forKey(mLoadDeviceCertFirst, kAttemptDeviceCertFirstKey);
  setButtonState_forKey(mSelectBackupCert, kUseKeychainCertKey);
  if (mStore.addCertficatesFromDefaultKeychain() != 0) {
    offerNoCertificates();
    // The box can no longer be changed but keeps its tick from the profile, so OK writes the same
    // choice back.
    mSelectBackupCert->setEnabled(false);
    return;
  }
  mCertMenu->clear();
  // One item per title, as a pop-up menu keeps them.
  for (const std::string& label : mStore.listCertificatesByLabel()) {
    const QString title = QString::fromStdString(label);
    if (mCertMenu->findText(title, Qt::MatchExactly) < 0) mCertMenu->addItem(title);
  }
  if (mCertMenu->count() == 0) {
    offerNoCertificates();
    return;
  }
  // A saved title that is no longer listed gives index -1: nothing is selected, no certificate is
  // shown, and OK leaves the saved title alone unless the user picks another. Without a saved
  // title the first entry stays selected.
  if (profile)
    if (const fnd::Value* path = profile->find(kKeychainCertPathKey))
      mCertMenu->setCurrentIndex(mCertMenu->findText(QString::fromStdString(path->toString()), Qt::MatchExactly));
  showCertificateInfo();
}

// Picking a certificate implies wanting to use it, so the backup box is ticked as well.
void ZVCertificateSelectionWindowController::menuChanged() {
  showCertificateInfo();
  if (mSelectBackupCert) mSelectBackupCert->setChecked(true);
}

// Does nothing without a selection; when the store cannot load the title, the view keeps what it
// showed before.
void ZVCertificateSelectionWindowController::showCertificateInfo() {
  if (!mCertMenu || !mCertView || mCertMenu->currentIndex() < 0) return;
  fnd::Bytes der;
  if (mStore.loadCertificateWithLabel(mCertMenu->currentText().toStdString(), der) == 0) mCertView->setCertificate(der);
}

void ZVCertificateSelectionWindowController::clickOK() {
  if (mProfileDictionary && window()) {
    setKeyState_forButton(kAttemptDeviceCertFirstKey, mLoadDeviceCertFirst);
    setKeyState_forButton(kUseKeychainCertKey, mSelectBackupCert);
    // Without a real selection the title already in the profile stays as it is.
    if (mCertMenu->count() > 0 && mCertMenu->currentIndex() >= 0 && mCertMenu->currentText() != kNoCertificatesAvailable)
      mProfileDictionary->set(kKeychainCertPathKey, mCertMenu->currentText().toStdString());
  }
  close();
}

// Closes without touching the profile, so edits in the widgets are dropped.
void ZVCertificateSelectionWindowController::clickCancel() { close(); }

// A key missing from the profile leaves the button in its present state.
void ZVCertificateSelectionWindowController::setButtonState_forKey(QAbstractButton* button, const std::string& key) {
  if (!button || !mProfileDictionary) return;
  if (const fnd::Value* v = mProfileDictionary->find(key)) button->setChecked(profileFlagIsTrue(*v));
}

// Writes texts that profileFlagIsTrue reads back: "Yes" is true, and "No" has no leading digits,
// so it counts as 0 and is false.
void ZVCertificateSelectionWindowController::setKeyState_forButton(const std::string& key, QAbstractButton* button) {
  if (!button || !mProfileDictionary) return;
  mProfileDictionary->set(key, button->isChecked() ? "Yes" : "No");
}

}  // namespace wimax
