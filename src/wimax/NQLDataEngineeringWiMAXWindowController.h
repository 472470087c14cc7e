#pragma once
// NQLDataEngineeringWiMAXWindowController: the WiMAX engineering window of the 3G data window's
// WiMAX button. It shows the WiMAX identity (NAI) and the device certificate (subject, issuer,
// expiry, SHA-1 thumbprint). The NAI field can be typed in, but nothing is ever applied: OK, Apply
// and Cancel all just close the window.
//
// One shared instance exists at a time: made on first use, reused while it exists, released by
// doExit (the buttons). Closing the window by its title bar only ends the modal run, so the next
// opening reuses the same window.
//
// Without a certificate from the caller, the window reads certificate 1 of the modem through the
// device's credential source; a device whose SDK has stopped gives no certificate.
//
// Main thread only.

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wimax/WiMAXDialogWindowController.h"
#include "foundation/Bytes.h"
#include "wimax/ZVCertificate.h"

namespace wimax {

class WiMAXDeviceController;

class NQLDataEngineeringWiMAXWindowController : public WiMAXDialogWindowController {
 public:
  NQLDataEngineeringWiMAXWindowController();
  ~NQLDataEngineeringWiMAXWindowController() override;

  static std::string nibName() { return "NQLDataEngineeringWiMAX"; }
  std::string Class_Name() const override { return "NQLDataEngineeringWiMAXWindowController"; }

  // `sharedWindowController:withNAI:andCert:parentWindow:`: makes the shared instance on first use,
  // sets device, parent, NAI and certificate, fills the window, shows it and runs it modally.
  // Answers the run's code.
  static int sharedWindowController(const std::shared_ptr<WiMAXDeviceController>& device, const std::string& nai,
                                    const std::shared_ptr<ZVCertificate>& certificate,
                                    app::NQLWindowController* parentWindow);
  // The shared instance, or nullptr.
  static NQLDataEngineeringWiMAXWindowController* sharedInstance();
  // Frees instances released by doExit once nothing of theirs runs any more (the opening operation
  // does this when its modal run ends).
  static void purgeReleasedInstances();

  // Reads the modem's certificate 1 (DER; empty when there is none). Replaceable for other hosts.
  using Device_Certificate_Reader = std::function<fnd::Bytes(WiMAXDeviceController&)>;
  static void setDeviceCertificateReader(Device_Certificate_Reader reader);
  static fnd::Bytes readDeviceCertificate(WiMAXDeviceController& device);

  void awakeFromNib();
  void tagFields();
  void setupNoficiations();
  void updateStaticValues();
  void checkUI();
  void doCancel();
  void doApplyAndExit();
  void doExit();

  void setCurrentDevice(std::shared_ptr<WiMAXDeviceController> device) { mDevice = std::move(device); }
  using app::NQLWindowController::setCurrentDevice;
  void setProfileDictionary(const fnd::Value& profile) { mOriginalProfile = profile; }
  void setNAI(const std::string& nai) { mNAI = nai; }
  void setCertificate(std::shared_ptr<ZVCertificate> certificate) { mCertificate = std::move(certificate); }
  void setParentWindow(app::NQLWindowController* parent) { mDataWindow = parent; }
  const std::shared_ptr<ZVCertificate>& certificate() const { return mCertificate; }
  bool isDirty() const { return mDataEngineeringDirty; }

  // --- outlets
  QTabWidget* mProfileTabView = nullptr;
  QPushButton* mCancelButton = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mApplyButton = nullptr;
  QPushButton* mHelp = nullptr;
  QLineEdit* mUserNAI = nullptr;
  QLineEdit* mUserName = nullptr;
  QLineEdit* mPassword = nullptr;
  QLineEdit* mSubjectName = nullptr;
  QLineEdit* mFriendlySubjectName = nullptr;
  QLineEdit* mIssuerName = nullptr;
  QLineEdit* mExpirationDate = nullptr;
  QLineEdit* mThumbprint = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void removeNotifications();

  std::shared_ptr<WiMAXDeviceController> mDevice;
  app::NQLWindowController* mDataWindow = nullptr;
  bool mDataEngineeringDirty = false;
  QLineEdit* mFieldBeingEdited = nullptr;
  fnd::Value mOriginalProfile;
  std::string mNAI;
  std::shared_ptr<ZVCertificate> mCertificate;
  QMetaObject::Connection mNAIObservation;
};

}  // namespace wimax
