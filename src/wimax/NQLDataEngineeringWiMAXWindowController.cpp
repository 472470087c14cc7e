/*
 * Shows a WiMAX identity and the fields of a device certificate in a modal window kept as one
 * shared instance. sharedWindowController creates or reuses that instance, hands it the device,
 * identity and certificate, fills the fields through updateStaticValues and then blocks in
 * runModal. The buttons end in doExit, which runs while the modal run is still on the stack; it
 * therefore parks the instance in a released list instead of deleting it. purgeReleasedInstances
 * deletes the parked instances after the run has returned.
 */
#include "wimax/NQLDataEngineeringWiMAXWindowController.h"

#include <fmt/format.h>

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

#include "controller_api/Controller_Services.h"
#include "foundation/DateFormat.h"
#include "foundation/ModalSession.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Credential_Sources.h"

namespace wimax {

namespace {

// Owned through this raw pointer until doExit moves the instance to the released list; the
// destructor clears it if the instance is deleted while still shared.
NQLDataEngineeringWiMAXWindowController* g_shared = nullptr;
// Instances released by doExit, freed once their modal run has unwound.
std::vector<NQLDataEngineeringWiMAXWindowController*>& released() {
  // Allocated once and never freed, so the list stays usable during static destruction at program
  // exit.
  static auto* list = new std::vector<NQLDataEngineeringWiMAXWindowController*>();
  return *list;
}

NQLDataEngineeringWiMAXWindowController::Device_Certificate_Reader& reader() {
  static auto* r = new NQLDataEngineeringWiMAXWindowController::Device_Certificate_Reader();
  return *r;
}

QLineEdit* field(QFormLayout* form, const char* label, const char* name, bool readOnly = true) {
  auto* f = new QLineEdit();
  f->setObjectName(name);
  f->setReadOnly(readOnly);
  f->setMinimumWidth(360);
  form->addRow(QString::fromUtf8(label), f);
  return f;
}

QPushButton* button(const char* title, const char* name) {
  auto* b = new QPushButton(title);
  b->setObjectName(name);
  return b;
}

}  // namespace

NQLDataEngineeringWiMAXWindowController::NQLDataEngineeringWiMAXWindowController() : WiMAXDialogWindowController(nibName()) {}

NQLDataEngineeringWiMAXWindowController::~NQLDataEngineeringWiMAXWindowController() {
  removeNotifications();
  // Keeps sharedInstance() from answering a dangling pointer; deleting an instance that is not the
  // shared one leaves the pointer alone.
  if (g_shared == this) g_shared = nullptr;
}

QWidget* NQLDataEngineeringWiMAXWindowController::loadWindow() {
  QDialog* dialog = makeDialog("WiMAX Data");
  auto* outer = new QVBoxLayout(dialog);
  mProfileTabView = new QTabWidget();
  mProfileTabView->setObjectName("mProfileTabView");
  auto* page = new QWidget();
  auto* form = new QFormLayout(page);
  // The false makes this field editable; the other fields take the read-only default of the
  // helper.
  mUserNAI = field(form, "NAI:", "mUserNAI", false);
  mUserName = field(form, "User Name:", "mUserName");
  mPassword = field(form, "Password:", "mPassword");
  mPassword->setEchoMode(QLineEdit::Password);
  mSubjectName = field(form, "Subject:", "mSubjectName");
  mFriendlySubjectName = field(form, "Friendly Name:", "mFriendlySubjectName");
  mIssuerName = field(form, "Issuer:", "mIssuerName");
  mExpirationDate = field(form, "Expires:", "mExpirationDate");
  mThumbprint = field(form, "Thumbprint:", "mThumbprint");
  mThumbprint->setMinimumWidth(480);
  mProfileTabView->addTab(page, "WiMAX Profile");
  outer->addWidget(mProfileTabView);

  auto* row = new QHBoxLayout();
  mHelp = button("Help", "mHelp");
  mCancelButton = button("Cancel", "mCancelButton");
  mApplyButton = button("Apply", "mApplyButton");
  mOKButton = button("OK", "mOKButton");
  mOKButton->setDefault(true);
  row->addWidget(mHelp);
  row->addStretch(1);
  row->addWidget(mCancelButton);
  row->addWidget(mApplyButton);
  row->addWidget(mOKButton);
  outer->addLayout(row);
  QObject::connect(mHelp, &QPushButton::clicked, [this] { performHelp(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, [this] { doCancel(); });
  QObject::connect(mApplyButton, &QPushButton::clicked, [this] { doApplyAndExit(); });
  QObject::connect(mOKButton, &QPushButton::clicked, [this] { doApplyAndExit(); });
  return dialog;
}

// --- the shared instance ---------------------------------------------------------------------------

NQLDataEngineeringWiMAXWindowController* NQLDataEngineeringWiMAXWindowController::sharedInstance() { return g_shared; }

void NQLDataEngineeringWiMAXWindowController::purgeReleasedInstances() {
  std::vector<NQLDataEngineeringWiMAXWindowController*> list;
  // The list is emptied before the deletions, so a destructor that reached the released list again
  // would not disturb this loop or see an instance twice.
  list.swap(released());
  for (auto* instance : list) delete instance;
}

int NQLDataEngineeringWiMAXWindowController::sharedWindowController(
    const std::shared_ptr<WiMAXDeviceController>& device, const std::string& nai,
    const std::shared_ptr<ZVCertificate>& certificate, app::NQLWindowController* parentWindow) {
  purgeReleasedInstances();
  if (!g_shared) {
    g_shared = new NQLDataEngineeringWiMAXWindowController();
    // The window comes first because awakeFromNib observes mUserNAI, which exists only after
    // loadWindow; without it setupNoficiations returns with nothing connected.
    if (g_shared->window()) g_shared->awakeFromNib();
  }
  NQLDataEngineeringWiMAXWindowController* instance = g_shared;
  if (!instance->window()) return fnd::kModalResponseAbort;
  // These are set on each opening, since a reused instance still carries the values of the
  // previous one. They must precede updateStaticValues, which reads the identity, certificate and
  // device.
  instance->setCurrentDevice(device);
  instance->setParentWindow(parentWindow);
  instance->setNAI(nai);
  instance->setCertificate(certificate);
  instance->updateStaticValues();
  instance->checkUI();
  const int result = instance->runModal();
  // runModal has returned, so no handler of a released instance is left on the stack from this
  // run. The result was copied beforehand because the instance may be gone after this line.
  purgeReleasedInstances();
  return result;
}

// --- the device certificate ------------------------------------------------------------------------

void NQLDataEngineeringWiMAXWindowController::setDeviceCertificateReader(Device_Certificate_Reader r) {
  reader() = std::move(r);
}

fnd::Bytes NQLDataEngineeringWiMAXWindowController::readDeviceCertificate(WiMAXDeviceController& device) {
  // An installed reader replaces the whole lookup, including the check that the SDK is started.
  if (reader()) return reader()(device);
  if (!device.isSDKStarted()) return {};
  WiMAX_Credential_Sources& sources = device.credentialSources();
  uint32_t length = sources.certificateLength(1);
  if (length == 0) return {};
  fnd::Bytes der(length, 0);
  // size goes in as the buffer's capacity and is read back as the length delivered. If 1200 bytes
  // were announced and 1187 arrive, the buffer shrinks to 1187, so no zero padding follows the DER
  // data.
  uint32_t size = length;
  if (!sources.certificate(1, der.data(), size)) return {};
  if (size < der.size()) der.resize(size);
  return der;
}

// --- the window ------------------------------------------------------------------------------------

void NQLDataEngineeringWiMAXWindowController::awakeFromNib() {
  mFieldBeingEdited = nullptr;
  tagFields();
}

void NQLDataEngineeringWiMAXWindowController::tagFields() { setupNoficiations(); }

void NQLDataEngineeringWiMAXWindowController::setupNoficiations() {
  // Does nothing before the field exists or while it is already observed, so repeated calls leave
  // a single connection.
  if (!mUserNAI || mNAIObservation) return;
  // textEdited fires for typing but not for setText, so filling the field in updateStaticValues
  // does not mark the window dirty.
  mNAIObservation = QObject::connect(mUserNAI, &QLineEdit::textEdited, [this](const QString&) {
    mFieldBeingEdited = mUserNAI;
    mDataEngineeringDirty = true;
  });
}

void NQLDataEngineeringWiMAXWindowController::removeNotifications() {
  if (mNAIObservation) QObject::disconnect(mNAIObservation);
  // Reset to an empty connection so that setupNoficiations can connect again and a second removal
  // does nothing.
  mNAIObservation = {};
}

void NQLDataEngineeringWiMAXWindowController::updateStaticValues() {
  if (!window()) return;
  mUserNAI->setText(QString::fromStdString(mNAI));
  // A certificate read from the modem stays in this local and is not stored in mCertificate, so
  // each fill without a caller's certificate reads the modem again.
  std::shared_ptr<ZVCertificate> certificate = mCertificate;
  if (!certificate) {
    certificate = std::make_shared<ZVCertificate>();
    int result = certificate->certificateRefFromDevice([this]() -> fnd::Bytes {
      // Without a device the reader answers empty bytes, and the certificate object decides what
      // result code that gives.
      return mDevice ? readDeviceCertificate(*mDevice) : fnd::Bytes();
    });
    app::Controller_Log(fmt::format("cert result: {}", result));
    if (result != 0) return;
  }
  // A certificate field that cannot be obtained blanks its text box, which matters when the window
  // is reused.
  auto show = [](QLineEdit* f, const std::optional<std::string>& text) {
    f->setText(QString::fromStdString(text.value_or("")));
  };
  const std::optional<std::string> subject = certificate->subjectFromCertRef();
  show(mSubjectName, subject);
  show(mFriendlySubjectName, subject);
  show(mIssuerName, certificate->issuerFromCertRef());
  const std::optional<fnd::Date> expiry = certificate->expirationFromCertRef();
  show(mExpirationDate, expiry ? std::optional<std::string>(fnd::dateDescription(*expiry)) : std::nullopt);
  show(mThumbprint, certificate->thumbprintFromCertRef());
}

void NQLDataEngineeringWiMAXWindowController::checkUI() {
  if (!window()) return;
  mApplyButton->setEnabled(false);
  mOKButton->setEnabled(true);
}

void NQLDataEngineeringWiMAXWindowController::doCancel() { doExit(); }
void NQLDataEngineeringWiMAXWindowController::doApplyAndExit() { doExit(); }

void NQLDataEngineeringWiMAXWindowController::doExit() {
  removeNotifications();
  close();
  stopModal();
  // Only the shared instance is parked for deletion. A second call finds g_shared no longer equal
  // to this and does not queue the same pointer again, which would delete it twice. Clearing
  // g_shared makes the next opening build a new window.
  if (g_shared == this) {
    g_shared = nullptr;
    released().push_back(this);
  }
}

}  // namespace wimax
