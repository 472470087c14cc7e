/*
 * Runs a modal dialog that edits the user name and realm of an EAP identity directly in a profile
 * dictionary owned by the caller. doModalWithProfile builds the window, and loadSettings keeps the
 * profile pointer, fills the fields and connects them to fieldHasBeenChanged, which rebuilds the
 * joined identity. clickOK writes back through the kept pointer, so loadSettings has to come
 * first; without a dictionary it just closes the window.
 */
#include "wimax/NQLAuthIdentityWindowController.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/ModalSession.h"

namespace wimax {

namespace {

constexpr const char* kUsername = "identity.username";
constexpr const char* kRealm = "identity.realm";
constexpr const char* kUsernameOrig = "identity.username.orig";
constexpr const char* kRealmOrig = "identity.realm.orig";
constexpr const char* kUsernameAlt = "identity.username.alt";
constexpr const char* kRealmAlt = "identity.realm.alt";

QLineEdit* field(QFormLayout* form, const char* label, const char* name) {
  auto* f = new QLineEdit();
  f->setObjectName(name);
  f->setMinimumWidth(260);
  form->addRow(QString::fromUtf8(label), f);
  return f;
}

// A missing profile or key gives an empty string, so the field is cleared rather than keeping an
// earlier text.
QString text(const fnd::Value* profile, const char* key) {
  if (!profile) return {};
  const fnd::Value* v = profile->find(key);
  return v ? QString::fromStdString(v->toString()) : QString();
}

}  // namespace

NQLAuthIdentityWindowController::NQLAuthIdentityWindowController() : WiMAXDialogWindowController(nibName()) {}

NQLAuthIdentityWindowController::~NQLAuthIdentityWindowController() {
  // The handlers capture this and have no context object, so Qt would not drop them with the
  // controller. A text change during later teardown would otherwise call into a destroyed object.
  QObject::disconnect(mUsernameObservation);
  QObject::disconnect(mRealmObservation);
}

QWidget* NQLAuthIdentityWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Identity");
  auto* outer = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mUsername = field(form, "User Name:", "mUsername");
  mRealm = field(form, "Realm:", "mRealm");
  mFullIdentity = field(form, "Identity:", "mFullIdentity");
  mFullIdentity->setReadOnly(true);
  outer->addLayout(form);
  // Laid out in the original layout but not used by the dialog: kept, hidden.
  for (auto [f, name] : {std::pair{&mPreRealm, "mPreRealm"}, std::pair{&mHomePrefix, "mHomePrefix"},
                         std::pair{&mPostSuffix, "mPostSuffix"}}) {
    *f = new QLineEdit(dialog);
    (*f)->setObjectName(name);
    (*f)->hide();
  }
  addCancelAndOKButtons(outer, mCancelButton, mOKButton, [this] { clickCancel(); }, [this] { clickOK(); });
  return dialog;
}

int NQLAuthIdentityWindowController::doModalWithProfile(fnd::Value& profile) {
  NQLAuthIdentityWindowController dialog;
  if (!dialog.window()) return fnd::kModalResponseAbort;
  dialog.loadSettings(&profile);
  return dialog.runModal();
}

void NQLAuthIdentityWindowController::loadSettings(fnd::Value* profile) {
  if (!window()) return;
  mModifiedProfileDictionary = profile;
  // Name and realm fall back separately, and presence is what counts: an alternate that exists but
  // is empty still wins over the plain key.
  const bool hasAltName = profile && profile->find(kUsernameAlt);
  const bool hasAltRealm = profile && profile->find(kRealmAlt);
  mUsername->setText(text(profile, hasAltName ? kUsernameAlt : kUsername));
  mRealm->setText(text(profile, hasAltRealm ? kRealmAlt : kRealm));
  // Called by hand because on the first load the fields are not yet observed. The guards below
  // keep a repeated load from connecting the same handler twice.
  fieldHasBeenChanged();
  if (!mUsernameObservation)
    mUsernameObservation = QObject::connect(mUsername, &QLineEdit::textChanged, [this] { fieldHasBeenChanged(); });
  if (!mRealmObservation)
    mRealmObservation = QObject::connect(mRealm, &QLineEdit::textChanged, [this] { fieldHasBeenChanged(); });
}

void NQLAuthIdentityWindowController::fieldHasBeenChanged() {
  if (mFullIdentity) mFullIdentity->setText(mUsername->text() + mRealm->text());
}

void NQLAuthIdentityWindowController::clickOK() {
  if (fnd::Value* profile = mModifiedProfileDictionary; profile && profile->isDictionary()) {
    // The originals are saved before the plain keys are overwritten, and only while absent. With
    // user name "a", an OK with "b" stores "a" as original; a later OK with "c" leaves that "a"
    // alone.
    if (!profile->find(kUsernameOrig))
      if (const fnd::Value* current = profile->find(kUsername)) profile->set(kUsernameOrig, *current);
    if (!profile->find(kRealmOrig))
      if (const fnd::Value* current = profile->find(kRealm)) profile->set(kRealmOrig, *current);
    const std::string name = mUsername->text().toStdString();
    const std::string realm = mRealm->text().toStdString();
    profile->set(kUsername, name);
    profile->set(kUsernameAlt, name);
    profile->set(kRealm, realm);
    profile->set(kRealmAlt, realm);
  }
  close();
}

void NQLAuthIdentityWindowController::clickCancel() { close(); }

void NQLAuthIdentityWindowController::copyValuesFrom_To(const fnd::Value& source, fnd::Value& destination) {
  // Keys the source lacks are skipped, so the destination keeps its own values for them.
  for (const char* key : {kUsernameOrig, kRealmOrig, kUsername, kRealm, kUsernameAlt, kRealmAlt})
    if (const fnd::Value* v = source.find(key)) destination.set(key, *v);
}

}  // namespace wimax
