/*
 * Asks for a consent in a modal window and keeps the answer as two preferences per agreement. The
 * entry points differ in text, title and keys and meet in runModalAgreement; the one for
 * applications first needs GPS running. That common step decides whether to ask at all, runModal
 * builds the window on the stack, and the buttons end the modal run with a bit-coded result that
 * is split back into the two preferences.
 */
#include "profiles_and_gps/device_windows/NQLPrivacyWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/GPS_Device.h"
#include "profiles_and_gps/device_windows/Rtf_Text.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

namespace {
constexpr const char* kFunctionalityText = "tarvelgpsfuncpca.rtf";
constexpr const char* kApplicationsText = "tarvelgpsapppca.rtf";
}  // namespace

bool NQLPrivacyWindowController::runModal_GPS_FUNC_PCA() {
  return runModalAgreement(kFunctionalityText, "Privacy Consent Agreement for GPS functionality",
                           "GPS Funcionality Agreed To", "Do Not Show GPS Funcionality Agreement");
}

bool NQLPrivacyWindowController::runModal_GPS_APPS_PCA() {
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.enableAndStartGPS(nullptr, true);
  GPS_Device* device = manager.currentGPSDevice();
  if (!device || !device->isGPSEnabled()) return false;
  return runModalAgreement(kApplicationsText, "Privacy Consent Agreement for GPS applications",
                           "GPS Applications Agreed To", "Do Not Show GPS Applications Agreement");
}

bool NQLPrivacyWindowController::runModal_NMEA_PCA() {
  // The text file is the one used for GPS applications, but the keys are separate, so neither
  // answer counts for the other.
  return runModalAgreement(kApplicationsText, "Privacy Consent Agreement for NMEA", "NMEA Agreement Agreed To",
                           "Do Not Show NMEA Agreement");
}

bool NQLPrivacyWindowController::runModalAgreement(const std::string& fileName, const std::string& title,
                                                   const std::string& agreementKey, const std::string& noShowKey) {
  // A denial with the box ticked stores 0 under both keys, so later calls answer false without a
  // window. A denial without the tick is asked again next time.
  if (sal::NQLSettings::isPreferenceSet(noShowKey, true) && !sal::NQLSettings::isAgreed(agreementKey)) {
    const int result = runModal(fileName, title);
    // Accept with the box ticked gives 3, which stores show 0 and agreed 1; Deny without it gives
    // 0, which stores show 1 and agreed 0.
    sal::NQLSettings::setPreference(noShowKey, (result & 2) == 0);
    sal::NQLSettings::setPreference(agreementKey, (result & 1) != 0);
  }
  sal::NQLSettings::checkSettings();
  // The answer is read from the settings, not from the result, so it also holds when no window was
  // shown.
  return sal::NQLSettings::isAgreed(agreementKey);
}

int NQLPrivacyWindowController::runModal(const std::string& fileName, const std::string& title) {
  NQLPrivacyWindowController controller;
  QWidget* window = controller.window();
  // The 0 is handled by the caller like a plain Deny: not agreed, ask again.
  if (!window) return 0;
  controller.setAgreementText(fileName);
  window->setWindowTitle(QString::fromStdString(title));
  // The base class has to be named, because the static runModal with two parameters hides its
  // runModal.
  const int result = controller.Device_Window::runModal();
  window->hide();
  // A window closed without an answer is a refusal without the never-again choice.
  return result < 0 || result > 3 ? 0 : result;
}

void NQLPrivacyWindowController::setAgreementText(const std::string& fileName) {
  if (!mAgreementText) return;
  mAgreementText->setAcceptRichText(true);
  const std::string path = app::NS_Bundle_Approve::mainBundle()->resourcePath() + "/" + fileName;
  fnd::Bytes bytes;
  if (!fnd::files::readFile(path, bytes)) {
    mAgreementText->clear();
    return;
  }
  // QTextEdit understands HTML but not RTF, so the file is reduced to its text first.
  const std::string raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  mAgreementText->setPlainText(QString::fromStdString(Rtf_To_Plain_Text(raw)));
}

int NQLPrivacyWindowController::resultCode(bool accepted) const {
  return (accepted ? 1 : 0) | (mDoNotShowChoice && mDoNotShowChoice->isChecked() ? 2 : 0);
}

void NQLPrivacyWindowController::doAccept() {
  // The result is handed over before the window closes, since closing without an answer counts as
  // a refusal.
  endModal(resultCode(true));
  close();
  sal::NQLSettings::checkWindowFloatSetting();
}

void NQLPrivacyWindowController::doDeny() {
  endModal(resultCode(false));
  close();
  sal::NQLSettings::checkWindowFloatSetting();
}

QWidget* NQLPrivacyWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Privacy Consent Agreement");
  auto* layout = new QVBoxLayout(dialog);
  mLogoBanner = new QLabel();
  mLogoBanner->setObjectName("mLogoBanner");
  // The banner is optional: if it is not found or does not load, the label stays empty.
  if (auto banner = app::Controller_Resource_Path("", "HorizontalBanner.png")) {
    QPixmap image;
    if (image.load(QString::fromStdString(*banner))) mLogoBanner->setPixmap(image);
  }
  layout->addWidget(mLogoBanner);
  mAgreementText = new QTextEdit();
  mAgreementText->setObjectName("mAgreementText");
  mAgreementText->setReadOnly(true);
  mAgreementText->setMinimumSize(460, 260);
  layout->addWidget(mAgreementText);
  mDoNotShowChoice = new QCheckBox("Do not show this agreement again");
  mDoNotShowChoice->setObjectName("mDoNotShowChoice");
  layout->addWidget(mDoNotShowChoice);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Deny", "mDenyButton", [this] { doDeny(); }));
  QPushButton* accept = makeButton("Accept", "mAcceptButton", [this] { doAccept(); });
  accept->setDefault(true);
  row->addWidget(accept);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
