/*
 * Edits a device's Mobile IP profile as a dictionary held twice: the original and a modified copy.
 * Prepare loads both, fills the widgets and connects them; each edit writes into the modified
 * copy, and checkUI compares the two to enable the buttons. Apply passes the modified copy to the
 * data window and makes it the new original. The ways out through doExit clear both copies, close
 * the window, end the modal run and release the shared instance, in that order. Each editable
 * field carries its dictionary key and data type, so one routine serves them all.
 */
#include "profiles_and_gps/device_windows/NQLDataEngineeringWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app_services/NQLTextField.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/device_windows/NQLDataWindowController.h"
#include "profiles_and_gps/device_windows/Shared_Dialog.h"

namespace pgs {

namespace {

// Each pair holds a widget's object name and its profile key. The key is also the visible label,
// so rewording a label here would break the lookup of its value.
const char* const k_Display_Keys[][2] = {
    {"mServiceConnectionType", "Service Connection Type"},
    {"mMobileIPBehavior", "Mobile IP Behavior"},
    {"mInitialRegistrationRetryInterval", "Initial Registration Retry Interval"},
    {"mRFC2002bis", "RFC2002bis"},
    {"mQCoptimized", "QC Optimized"},
    {"mReRegisterSinceLastPRQ", "ReRegister Since Last PRQ"},
    {"mRegistrationRetries", "Registration Retries"},
    {"mPreLifetimeExpiryReRegistration", "Pre Lifetime Expiry ReRegistration"},
    {"mSlotCycleIndex", "Slot Cycle Index"},
    {"mNam", "Nam Name"},
    {"mAccessOverloadClass", "Access Overload Class"},
    {"mStationClassMark", "Station Class Mark"},
    {"mLockCode", "Lock Code"},
    {"mRegHomeSID", "Home SID"},
    {"mRegForeignSID", "Foreign SID"},
    {"mRegForeignNID", "Foreign NID"},
    {"mMobileCountryCode", "Mobile Country Code"},
    {"mIMSI_11_12", "IMSI 1112"},
    {"mIMSI_S", "MSID"},
    {"mHardwareID", "Hardware Version"},
    {"mFirmwareVersion", "Firmware Version"},
    {"mESN", "ESN"},
    {"mPRLVersion", "PRL Version"},
    {"mMobileID", "MDN"},
};

// Laid out like the table above, but these values are shown as check boxes, ticked only for the
// value 1.
const char* const k_EVDO_Keys[][2] = {
    {"mEVDORevAEnabled", "EVDO Rev A Enabled"},
    {"mCustomConfigIsActive", "Custom Config Is Active"},
    {"mSubtype2PhysicalLayer", "Subtype 2 Physical Layer"},
    {"mEnhancedCCMAC", "Enhanced CCMAC"},
    {"mEnhancedACMAC", "Enhanced ACMAC"},
    {"mEnhancedFTCMAC", "Enhanced FTCMAC"},
    {"mSubtype3RTCMAC", "Subtype 3 RTCMAC"},
    {"mSubtype1RTCMAC", "Subtype 1 RTCMAC"},
    {"mEnhancedIdle", "Enhanced Idle"},
    {"mGenericMultimodeCapableDiskPort", "Generic Multimode Capable Disk Port"},
    {"mGenericBroadcastIsEnabled", "Generic Broadcast Is Enabled"},
    {"mSNMultiflowPacketApplication", "SN Multiflow Packet Application"},
};

// Turns a profile value into field text. The address case is tested before the others because an
// address is stored as a plain integer: 167772161 (0x0A000001) is meant to show as 10.0.0.1. Null
// gives an empty field, even for an address.
std::string Shown(const fnd::Value& v, bool address) {
  if (v.isNull()) return {};
  if (address) return devices::DeviceController::makeDottedQuad(std::uint32_t(v.toInteger()));
  if (const std::string* s = v.string()) return *s;
  if (v.isBool()) return v.toInteger() ? "1" : "0";
  return v.description();
}

}  // namespace

NQLDataEngineeringWindowController* NQLDataEngineeringWindowController::existing() {
  return Shared_Dialog<NQLDataEngineeringWindowController>::existing();
}

NQLDataEngineeringWindowController* NQLDataEngineeringWindowController::Prepare(devices::DeviceController* device,
                                                                                 const fnd::Value& profile,
                                                                                 NQLDataWindowController* dataWindow,
                                                                                 bool optionKeyHeld) {
  NQLDataEngineeringWindowController* controller = Shared_Dialog<NQLDataEngineeringWindowController>::get();
  // Builds the widgets before anything below fills or connects them; tagFields also runs in there,
  // and updateStaticValues needs its titles.
  controller->window();
  // Both flags belong to one run. A leftover mExiting would make doExit return at once, and a
  // leftover mChangesApplied would enable OK before any edit.
  controller->mExiting = false;
  controller->mChangesApplied = false;
  controller->setCurrentDeviceController(device);
  controller->mDataWindow = dataWindow;
  controller->setProfileDictionary(profile);
  controller->checkForProfileZeroEdit(optionKeyHeld);
  controller->updateStaticValues();
  controller->setupNotifications();
  // Comes after the profile and the Option-key state are set, since the button states depend on
  // both.
  controller->checkUI();
  controller->showWindow();
  return controller;
}

int NQLDataEngineeringWindowController::sharedWindowController(devices::DeviceController* device,
                                                                const fnd::Value& profile,
                                                                NQLDataWindowController* dataWindow) {
  // Asks for the keys held at this moment rather than those of the last handled event. Qt's
  // AltModifier is the Option key on macOS.
  const bool option = QApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
  NQLDataEngineeringWindowController* controller = Prepare(device, profile, dataWindow, option);
  controller->runModal();
  return 0;
}

void NQLDataEngineeringWindowController::setProfileDictionary(const fnd::Value& profile) {
  // Both start out equal, so the dialog opens with nothing to apply.
  mOriginalProfile = profile;
  mModifiedProfile = profile;
}

void NQLDataEngineeringWindowController::checkForProfileZeroEdit(bool optionKeyHeld) {
  // The key state is taken once at opening; pressing Option later does not unlock profile 0.
  mAllowProfileZeroEdit = optionKeyHeld;
}

std::optional<std::uint32_t> NQLDataEngineeringWindowController::Address_From_Text(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    // The last part has no dot after it, so it is added before the loop ends; empty text therefore
    // gives one empty part, not none.
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  // The mask keeps a part within its own eight bits, so it cannot spill into its neighbours: 300
  // counts as 44.
  for (const std::string& part : parts) value = (value << 8) + (std::uint32_t(fnd::intValue(part)) & 0xFF);
  return value;
}

void NQLDataEngineeringWindowController::tagFields() {
  struct Tag {
    app::NQLTextField* field;
    const char* key;
    int type;
  };
  // The title is the exact profile key, not the label on screen: mAAASPI shows "AAA SPI:" but
  // stores under "AAA Security Parameter Index". The type decides how changeField parses the text
  // and whether updateStaticValues formats it as an address.
  for (const Tag& t : {Tag{mUserNAI, "User NAI", kText}, Tag{mAAASharedSecret, "AAA Shared Secret", kText},
                       Tag{mAAASPI, "AAA Security Parameter Index", kInteger},
                       Tag{mHASPI, "HA Security Parameter Index", kInteger}, Tag{mHomeAddress, "Home IP Address", kAddress},
                       Tag{mPrimaryAddress, "Primary IP Address", kAddress},
                       Tag{mSecondaryAddress, "Secondary IP Address", kAddress},
                       Tag{mHASecret, "HA Shared Secret", kText}}) {
    t.field->setTitle(std::string(t.key));
    t.field->setDataType(t.type);
  }
}

void NQLDataEngineeringWindowController::setupNotifications() {
  // The flag keeps repeated calls from connecting a field twice, which would handle each keystroke
  // twice.
  if (mNotificationsSetup) return;
  mNotificationsSetup = true;
  for (app::NQLTextField* f : {mUserNAI, mAAASharedSecret, mAAASPI, mHASPI, mHomeAddress, mPrimaryAddress,
                               mSecondaryAddress, mHASecret}) {
    // textEdited reports only the user's typing, not setText, so filling the fields from the
    // profile does not count as an edit.
    QObject::connect(f, &QLineEdit::textEdited, f, [this, f] {
      mFieldBeingEdited = f;
      changeField(f);
    });
  }
}

void NQLDataEngineeringWindowController::removeNotifications() {
  // Clearing the flag together with the connections lets setupNotifications connect the same
  // fields again later.
  if (!mNotificationsSetup) return;
  mNotificationsSetup = false;
  for (app::NQLTextField* f : {mUserNAI, mAAASharedSecret, mAAASPI, mHASPI, mHomeAddress, mPrimaryAddress,
                               mSecondaryAddress, mHASecret})
    QObject::disconnect(f, &QLineEdit::textEdited, f, nullptr);
}

void NQLDataEngineeringWindowController::updateStaticValues() {
  if (!window()) return;
  const fnd::Value& p = mModifiedProfile;
  mProfileTabView->setTabText(0, QString::fromStdString("Profile (" + Shown(p["Profile Number"], false) + ")"));
  for (app::NQLTextField* f : {mUserNAI, mAAASharedSecret, mAAASPI, mHASPI, mHomeAddress, mPrimaryAddress,
                               mSecondaryAddress, mHASecret}) {
    // Keeps the field's other signals quiet as well while its text is replaced.
    const QSignalBlocker quiet(f);
    // The title is read without a check, so each field in this list must have been tagged by
    // tagFields.
    f->setText(QString::fromStdString(Shown(p[*f->getTitle()], f->dataType() == kAddress)));
  }
  {
    // setChecked would otherwise fire toggled, whose handlers write into the profile being read
    // here: a profile without "Enabled" would gain a 0 and look edited.
    const QSignalBlocker a(mReverseTunnelingCheckBox), b(mHAEnabledCheckBox);
    mReverseTunnelingCheckBox->setChecked(p["Reverse Tunneling"].toInteger() == 1);
    mHAEnabledCheckBox->setChecked(p["Enabled"].toInteger() == 1);
  }
  // These widgets take no user input and have no handlers connected here, so they need no signal
  // blocker.
  for (auto& [key, field] : mDisplayFields) field->setText(QString::fromStdString(Shown(p[key], false)));
  for (auto& [key, box] : mDisplayChecks) box->setChecked(p[key].toInteger() == 1);
}

void NQLDataEngineeringWindowController::changeField(app::NQLTextField* field) {
  // The title names the dictionary entry to write; without one there is nowhere to store the text.
  if (!field || !field->getTitle()) return;
  const std::string key = *field->getTitle();
  const std::string text = field->text().toStdString();
  switch (field->dataType()) {
    case kInteger:
      // Numbers are stored as 64-bit integers, not as text, so the type in the dictionary does not
      // depend on how the user typed them.
      mModifiedProfile.set(key, fnd::Value(std::int64_t(fnd::intValue(text))));
      break;
    case kAddress:
      // Text that does not split into four parts leaves the entry alone, so while "10.0.0" is
      // being typed the last address that parsed stays in the profile.
      if (auto address = Address_From_Text(text)) mModifiedProfile.set(key, fnd::Value(std::int64_t(*address)));
      break;
    default:
      mModifiedProfile.set(key, fnd::Value(text));
      break;
  }
  // The text is now in the dictionary, so doApply has no pending field to store again.
  mFieldBeingEdited = nullptr;
  checkUI();
}

void NQLDataEngineeringWindowController::doEnableClick() {
  // Stores an integer 1 or 0, the form updateStaticValues compares with when it ticks the box.
  mModifiedProfile.set("Enabled", fnd::Value(std::int64_t(mHAEnabledCheckBox->isChecked() ? 1 : 0)));
  checkUI();
}

void NQLDataEngineeringWindowController::doReverseTunnelClick() {
  mModifiedProfile.set("Reverse Tunneling", fnd::Value(std::int64_t(mReverseTunnelingCheckBox->isChecked() ? 1 : 0)));
  checkUI();
}

// Compares whole dictionaries instead of keeping an edit flag, so doApply makes the dialog clean
// simply by copying the modified profile over the original.
bool NQLDataEngineeringWindowController::checkDirty() const { return !(mModifiedProfile == mOriginalProfile); }

void NQLDataEngineeringWindowController::checkUI() {
  if (!window()) return;
  // doExit empties both copies, so a late signal during closing changes no buttons.
  if (mModifiedProfile.isNull() || mOriginalProfile.isNull()) return;
  const bool dirty = checkDirty();
  // The -1 default keeps a profile without a number from being taken for profile 0.
  const bool zero = mOriginalProfile["Profile Number"].toInteger(-1) == 0;
  // Profile 0 can be applied only when the dialog was opened with Option held; its fields still
  // accept typing.
  if (!zero || mAllowProfileZeroEdit) {
    mApplyButton->setEnabled(dirty);
    // After Apply nothing is dirty, so Apply turns off, but OK stays on because changes were
    // applied in this run.
    mOKButton->setEnabled(dirty || mChangesApplied);
  } else {
    mApplyButton->setEnabled(false);
    mOKButton->setEnabled(mChangesApplied);
  }
}

void NQLDataEngineeringWindowController::doApply() {
  if (mFieldBeingEdited) changeField(mFieldBeingEdited);
  // Removed before both the save and the copy below, so neither the data window nor the new
  // original receives this key.
  mModifiedProfile.erase("Only Update Enable");
  // The number comes from the original, which no edit touches, so the save goes to the profile
  // that was opened.
  const int number = int(mOriginalProfile["Profile Number"].toInteger());
  if (mDataWindow) mDataWindow->saveModifiedDictionary(mModifiedProfile, number);
  // From here on edits are measured against the applied state, and checkUI below finds the dialog
  // clean.
  mOriginalProfile = mModifiedProfile;
  mChangesApplied = true;
  checkUI();
}

void NQLDataEngineeringWindowController::doApplyAndExit() {
  // Applying must come first, because doExit empties both profile copies.
  doApply();
  doExit();
}

void NQLDataEngineeringWindowController::doCancel() { doExit(); }

void NQLDataEngineeringWindowController::resetFactoryButtonClick() {
  // Copied to a local because doExit ends by giving up this object; no member is read after it.
  NQLDataWindowController* dataWindow = mDataWindow;
  // `doResetToFactorySettings:`: the device manager's reset, which asks for the master lock itself.
  if (devices::NQLDeviceManager::sharedExists()) devices::NQLDeviceManager::sharedDeviceManager().resetToFactorySettings();
  doExit();
  // Told only after this dialog has closed and ended its modal run.
  if (dataWindow) dataWindow->setForceExit();
}

void NQLDataEngineeringWindowController::doExit() {
  // Closing the window can set off further close handling, and this lets only the first pass
  // through do the work.
  if (mExiting) return;
  mExiting = true;
  // Null copies make checkUI return early if a signal still arrives while the window goes down.
  mOriginalProfile = fnd::Value();
  mModifiedProfile = fnd::Value();
  removeNotifications();
  close();
  endModal(1);
  // Must stay the last step: the shared holder gives up this object here, so nothing after it may
  // touch a member.
  Shared_Dialog<NQLDataEngineeringWindowController>::forget(this);
}

QWidget* NQLDataEngineeringWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Mobile IP Profile");
  auto* layout = new QVBoxLayout(dialog);
  mProfileTabView = new QTabWidget();
  mProfileTabView->setObjectName("mProfileTabView");
  auto* page = new QWidget();
  auto* columns = new QHBoxLayout(page);

  auto* edit = new QFormLayout();
  // Creates one editable row and stores the widget in the member passed by reference; the label is
  // only for display, as tagFields sets the key.
  auto textField = [&](app::NQLTextField*& f, const char* name, const char* label, bool secret) {
    f = new app::NQLTextField();
    f->setObjectName(name);
    // PasswordEchoOnEdit shows the characters while the user types and masks them otherwise, so a
    // long secret can be checked during entry.
    if (secret) f->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    f->setMinimumWidth(220);
    edit->addRow(label, f);
  };
  textField(mUserNAI, "mUserNAI", "User NAI:", false);
  textField(mAAASharedSecret, "mAAASharedSecret", "AAA Shared Secret:", true);
  textField(mAAASPI, "mAAASPI", "AAA SPI:", false);
  textField(mHASecret, "mHASecret", "HA Shared Secret:", true);
  textField(mHASPI, "mHASPI", "HA SPI:", false);
  textField(mHomeAddress, "mHomeAddress", "Home Address:", false);
  textField(mPrimaryAddress, "mPrimaryAddress", "Primary HA Address:", false);
  textField(mSecondaryAddress, "mSecondaryAddress", "Secondary HA Address:", false);
  mReverseTunnelingCheckBox = new QCheckBox("Reverse Tunneling");
  mReverseTunnelingCheckBox->setObjectName("mReverseTunnelingCheckBox");
  QObject::connect(mReverseTunnelingCheckBox, &QCheckBox::toggled, mReverseTunnelingCheckBox,
                   [this] { doReverseTunnelClick(); });
  mHAEnabledCheckBox = new QCheckBox("Profile Enabled");
  mHAEnabledCheckBox->setObjectName("mHAEnabledCheckBox");
  QObject::connect(mHAEnabledCheckBox, &QCheckBox::toggled, mHAEnabledCheckBox, [this] { doEnableClick(); });
  edit->addRow("", mReverseTunnelingCheckBox);
  edit->addRow("", mHAEnabledCheckBox);
  columns->addLayout(edit);

  auto* shown = new QFormLayout();
  // One table row makes the label, the widget and the key under which updateStaticValues later
  // finds the value, so a new read-only value needs only a new table entry.
  for (const auto& entry : k_Display_Keys) {
    auto* field = new QLineEdit();
    field->setObjectName(entry[0]);
    field->setReadOnly(true);
    field->setMinimumWidth(160);
    shown->addRow(QString::fromUtf8(entry[1]) + ":", field);
    mDisplayFields.emplace_back(entry[1], field);
  }
  columns->addLayout(shown);

  auto* evdo = new QGroupBox("EV-DO");
  auto* evdoLayout = new QVBoxLayout(evdo);
  for (const auto& entry : k_EVDO_Keys) {
    auto* box = new QCheckBox(QString::fromUtf8(entry[1]));
    box->setObjectName(entry[0]);
    // Disabled because these values are for display only; there is no handler that would write a
    // change back.
    box->setEnabled(false);
    evdoLayout->addWidget(box);
    mDisplayChecks.emplace_back(entry[1], box);
  }
  evdoLayout->addStretch(1);
  columns->addWidget(evdo);
  mProfileTabView->addTab(page, "Profile");
  layout->addWidget(mProfileTabView);

  auto* buttons = new QHBoxLayout();
  mResetFactoryButton = makeButton("Reset to Factory…", "mResetFactoryButton", [this] { resetFactoryButtonClick(); });
  buttons->addWidget(mResetFactoryButton);
  buttons->addStretch(1);
  mCancelButton = makeButton("Cancel", "mCancelButton", [this] { doCancel(); });
  mApplyButton = makeButton("Apply", "mApplyButton", [this] { doApply(); });
  mOKButton = makeButton("OK", "mOKButton", [this] { doApplyAndExit(); });
  // Return triggers OK, but only while checkUI has it enabled.
  mOKButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mApplyButton);
  buttons->addWidget(mOKButton);
  layout->addLayout(buttons);
  // Runs once all eight fields exist, since it calls each through its member pointer.
  tagFields();
  return dialog;
}

}  // namespace pgs
