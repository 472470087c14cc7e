/*
 * Builds, fills and stores the settings dialog of a CDMA device. Loading finds the device, copies
 * its state and the stored defaults into the controls, then narrows in numbered steps what can be
 * used; later steps override earlier ones, so their order matters. OK writes the defaults first
 * and then, for a current device, the values kept on the device itself. The update buttons share
 * one check that either lets the update start or offers to queue it and disconnect. Button ids and
 * popup positions double as the device's own numbers for roaming and mode.
 */
#include "settings_and_logs/NQLDeviceSettingsCDMA.h"

#include <QApplication>
#include <QGridLayout>
#include <QPalette>
#include <QVBoxLayout>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Settings_Window_Services.h"
#include "devices/DeviceController.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace sal {

namespace {

// The localised text of `key` with the vendor name put in; nullopt without a text.
std::optional<std::string> vendorText(const std::string& key) {
  std::string t;
  if (auto* c = app::Controller_Role<app::Controller_Device_Services>()) t = c->Get_Multilanguage_String_Insert_Vender_Name(key);
  else t = app::Controller_Text(key);
  // An empty text and "#####" both count as missing, which lets callers keep their built-in
  // wording.
  if (t.empty() || t == "#####") return std::nullopt;
  return t;
}

// Same rule for a missing text as vendorText, but without the vendor name.
std::optional<std::string> localised(const std::string& key) {
  std::string t = app::Controller_Text(key);
  if (t.empty() || t == "#####") return std::nullopt;
  return t;
}

// Accepts the value in whatever type the defaults hold it: the string "1", true, the integer 1 and
// the real 1.9 (cut to 1) all count as set, while 2, a missing key or another type does not.
// saveSettings writes integers.
bool storedIsOne(const char* key) {
  fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey(key);
  if (v.isNull()) return false;
  if (const std::string* s = v.string()) return fnd::intValue(*s) == 1;
  if (v.isBool()) return *v.getBool();
  if (v.isInteger()) return *v.getInteger() == 1;
  if (v.isReal()) return static_cast<long long>(*v.getReal()) == 1;
  return false;
}

}  // namespace

int NQLDeviceSettingsCDMA::doModalWithDeviceName(const std::string& name, const std::string& interfaceKey) {
  // The dialog lives only for this call, so whatever should outlast it must be stored by
  // saveSettings during the run.
  NQLDeviceSettingsCDMA dialog;
  return dialog.runModalWithDeviceName(name, interfaceKey);
}

int NQLDeviceSettingsCDMA::doModalWithDevice(const std::shared_ptr<devices::DeviceController>& device) {
  NQLDeviceSettingsCDMA dialog;
  return dialog.runModalWithDevice(device);
}

QWidget* NQLDeviceSettingsCDMA::loadWindow() {
  QDialog* dialog = makeDialog("CDMA");
  auto* outer = new QVBoxLayout(dialog);

  mRoamingBox = new QGroupBox("Roaming Selection");
  mRoamingBox->setObjectName("mRoamingBox");
  auto* roaming = new QGridLayout(mRoamingBox);
  mRoamingChoiceLabel = new QLabel("Roaming:");
  mRoamingChoiceLabel->setObjectName("mRoamingChoiceLabel");
  roaming->addWidget(mRoamingChoiceLabel, 0, 0);
  mRoamingMatrix = new QButtonGroup(dialog);
  mAutoCell = new QRadioButton("Automatic");
  mAutoCell->setObjectName("mAutoCell");
  mCarrierCell = new QRadioButton("Home Only");
  mCarrierCell->setObjectName("mCarrierCell");
  // The ids are the roaming preference numbers: loading looks a button up by getRoamPref and
  // saving hands the checked id to setRoamPref. Renumbering them would change what the device is
  // told.
  mRoamingMatrix->addButton(mAutoCell, 0);
  mRoamingMatrix->addButton(mCarrierCell, 1);
  mAutoCell->setChecked(true);
  roaming->addWidget(mAutoCell, 0, 1);
  roaming->addWidget(mCarrierCell, 0, 2);
  mRoamingPopup2 = new QComboBox();
  mRoamingPopup2->setObjectName("mRoamingPopup2");
  mRoamingPopup2->addItems({"Automatic", "Home Only"});
  roaming->addWidget(mRoamingPopup2, 1, 1, 1, 2);
  mAllowInternational = new QCheckBox("Allow International Roaming");
  mAllowInternational->setObjectName("mAllowInternational");
  roaming->addWidget(mAllowInternational, 2, 1, 1, 2);
  roaming->addWidget(new QLabel("Roam Guard:"), 3, 0);
  mRoamGuardPopup = new QComboBox();
  mRoamGuardPopup->setObjectName("mRoamGuardPopup");
  // These titles are data as well as labels: the selected one is stored on OK, and
  // doRoamGuardChange compares against "Always Ask".
  mRoamGuardPopup->addItems({"Always Ask", "Never Ask"});
  roaming->addWidget(mRoamGuardPopup, 3, 1, 1, 2);
  outer->addWidget(mRoamingBox);

  mModeBox = new QGroupBox("Mode");
  mModeBox->setObjectName("mModeBox");
  auto* mode = new QVBoxLayout(mModeBox);
  mModePopup = new QComboBox();
  mModePopup->setObjectName("mModePopup");
  // The position is the mode number passed to setConnectionMode, so "EVDO Only" must stay at 2 and
  // new entries cannot be inserted in between.
  mModePopup->addItems({"Automatic", "1xRTT Only", "EVDO Only"});
  mode->addWidget(mModePopup);
  outer->addWidget(mModeBox);

  mConfigurationBox = new QGroupBox("Device Configuration");
  mConfigurationBox->setObjectName("mConfigurationBox");
  auto* configuration = new QGridLayout(mConfigurationBox);
  mDisableServiceUpdates = new QCheckBox("Disable Service Updates");
  mDisableServiceUpdates->setObjectName("mDisableServiceUpdates");
  configuration->addWidget(mDisableServiceUpdates, 0, 0, 1, 2);
  auto button = [&](const char* title, const char* name, int row, int column) {
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    configuration->addWidget(b, row, column);
    return b;
  };
  mActivateButton = button("Activate Device", "mActivateButton", 1, 0);
  mUpdateProfileButton = button("Update Profile", "mUpdateProfileButton", 1, 1);
  mUpdatePRLButton = button("Update PRL", "mUpdatePRLButton", 2, 0);
  mUpdateFirmwareButton = button("Update Firmware", "mUpdateFirmwareButton", 2, 1);
  outer->addWidget(mConfigurationBox);

  mOptionsBox = new QGroupBox("Device Options");
  mOptionsBox->setObjectName("mOptionsBox");
  auto* options = new QVBoxLayout(mOptionsBox);
  mDisableLED = new QCheckBox("Disable Device LED");
  mDisableLED->setObjectName("mDisableLED");
  options->addWidget(mDisableLED);
  outer->addWidget(mOptionsBox);

  addCancelAndOKButtons(outer);

  // These signals come from user actions and not from setChecked or setCurrentIndex, so loading
  // the controls raises none of the explanatory alerts.
  QObject::connect(mRoamingMatrix, &QButtonGroup::idClicked, [this](int) { doRoamModeChange(true); });
  QObject::connect(mAllowInternational, &QCheckBox::clicked, [this] { doAllowInternationalClick(); });
  QObject::connect(mRoamGuardPopup, &QComboBox::activated, [this] { doRoamGuardChange(); });
  QObject::connect(mDisableServiceUpdates, &QCheckBox::clicked, [this] { doDisableServiceUpdates(); });
  QObject::connect(mActivateButton, &QPushButton::clicked, [this] { doActivateDeviceClick(); });
  QObject::connect(mUpdateProfileButton, &QPushButton::clicked, [this] { doUpdateProfileClick(); });
  QObject::connect(mUpdatePRLButton, &QPushButton::clicked, [this] { doUpdatePRLClick(); });
  QObject::connect(mUpdateFirmwareButton, &QPushButton::clicked, [this] { doUpdateFirmwareClick(); });
  return dialog;
}

// True also means that mDevice is not null; loading and saving rely on this before they use the
// pointer.
bool NQLDeviceSettingsCDMA::isCurrent() const { return mDevice && mDevice->isCurrentDevice(); }

int NQLDeviceSettingsCDMA::selectedRoamingColumn() const {
  // The group reports -1 when no button is checked, which is read as column 0, automatic.
  return mRoamingMatrix && mRoamingMatrix->checkedId() >= 0 ? mRoamingMatrix->checkedId() : 0;
}

void NQLDeviceSettingsCDMA::loadSettingsWithDeviceName_withInterfaceKey(const std::string& name,
                                                                       const std::string& interfaceKey) {
  // The control pointers are null until loadWindow has run, so nothing below may be reached
  // without a window.
  if (!window()) return;
  // 1.
  setDeviceName_withInterfaceKey(name, interfaceKey);
  setTitle(fnd::substitute("CDMA: %@", name));
  // 2.
  if (int i = mRoamGuardPopup->findText(QString::fromStdString(NQLSettings::roamGuardSetting())); i >= 0)
    mRoamGuardPopup->setCurrentIndex(i);
  // 3.
  if (std::optional<std::string> t = localised("kAutoRoam")) mAutoCell->setText(QString::fromStdString(*t));
  if (std::optional<std::string> t = vendorText("Roaming_Carrier_Name_String"))
    mCarrierCell->setText(QString::fromStdString(*t));
  devices::DeviceController* device = mDevice.get();
  const bool current = isCurrent();
  // 4.
  if (current) {
    const int mode = device->getConnectionMode();
    // A mode outside the popup's three entries, such as 3 or -1, leaves the selection as it was.
    if (mode >= 0 && mode < mModePopup->count()) mModePopup->setCurrentIndex(mode);
    const int preference = device->getRoamPref();
    // A preference without a button of that id gives null, and the button already checked stays
    // checked.
    if (QAbstractButton* cell = mRoamingMatrix->button(preference)) cell->setChecked(true);
    if (!device->supportsSetConnectionMode()) mModePopup->setEnabled(false);
    if (!device->supportsSetRoamPref())
      for (QAbstractButton* cell : mRoamingMatrix->buttons()) cell->setEnabled(false);
  }
  // 5.
  mDisableServiceUpdates->setChecked(storedIsOne("Disable Service Updates"));
  mAllowInternational->setChecked(storedIsOne("Roaming Allow International"));
  // Runs after the radio button and the check box are loaded, because home-only roaming clears the
  // international box again. Passing false keeps the alert away.
  doRoamModeChange(false);
  // 6.
  mActivateButton->setEnabled(current && !device->isActivated());
  mUpdateProfileButton->setEnabled(current && device->isActivated());
  // 7.
  mUpdatePRLButton->setEnabled(current && mUpdateViaOMA);
  mUpdateFirmwareButton->setEnabled(current && mUpdateViaOMA);
  mDisableServiceUpdates->setEnabled(current);
  // 8.
  if (storedIsOne("Disable Service Updates")) {
    mDisableServiceUpdates->setChecked(true);
    // Overrides what steps 6 and 7 enabled, since the stored choice blocks all four updates.
    for (QPushButton* b : {mUpdatePRLButton, mUpdateProfileButton, mActivateButton, mUpdateFirmwareButton})
      b->setEnabled(false);
  } else {
    mDisableServiceUpdates->setChecked(false);
    // Turns the PRL button back on whatever step 7 decided, because without mUpdateViaOMA a click
    // opens the PRL window instead. Step 10 can still disable it.
    mUpdatePRLButton->setEnabled(true);
  }
  // 9.
  if (current && device->hasLED()) {
    mDisableLED->setEnabled(true);
    // The box says "disable", so the device's state is inverted here and inverted back in
    // saveSettings: a lit LED shows as unchecked.
    mDisableLED->setChecked(!device->isLED_Enabled());
  } else if (current) {
    mDisableLED->setEnabled(false);
    mDisableLED->setChecked(false);
  } else {
    mDisableLED->setEnabled(false);
  }
  // 10. (without a device nothing is supported)
  if (!device || !device->supportsInternationalRoaming()) mAllowInternational->setEnabled(false);
  // The checks of this step can only disable, so a button turned off earlier stays off even when
  // the device supports the update.
  if (!device || !device->supportsUpdateProfile()) mUpdateProfileButton->setEnabled(false);
  if (!device || !device->supportsUpdatePRL()) mUpdatePRLButton->setEnabled(false);
  // 11.
  if (!(current && !device->isConnected())) {
    // Reached without a current device or while it is connected; roaming and mode are therefore
    // not editable during a connection.
    for (QAbstractButton* cell : mRoamingMatrix->buttons()) cell->setEnabled(false);
    mAllowInternational->setEnabled(false);
    mModePopup->setEnabled(false);
  }
  // 12.
  if (mModeBox->isHidden()) {
    // Closes the gap of a hidden mode box: what lies below moves up by 64 and the window shrinks
    // by 64, or by 118 when the options box is hidden too. A height of 400 becomes 336 or 282, and
    // a result below zero is held at 0.
    QWidget* w = window();
    if (!mConfigurationBox->isHidden()) mConfigurationBox->move(mConfigurationBox->x(), mConfigurationBox->y() - 64);
    const int shrink = !mOptionsBox->isHidden() ? 64 : 118;
    if (!mOptionsBox->isHidden()) mOptionsBox->move(mOptionsBox->x(), mOptionsBox->y() - 64);
    w->resize(w->width(), std::max(0, w->height() - shrink));
    w->update();
  }
  // 13.
  mRoamingPopup2->setEnabled(false);
  mAllowInternational->setEnabled(false);
  for (QAbstractButton* cell : mRoamingMatrix->buttons()) cell->setEnabled(false);
  mRoamGuardPopup->setEnabled(false);
  QPalette palette = mRoamingChoiceLabel->palette();
  // The label itself stays enabled, so it borrows the application's disabled text colour to match
  // the greyed controls.
  palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
  mRoamingChoiceLabel->setPalette(palette);
}

void NQLDeviceSettingsCDMA::saveSettings() {
  if (!window()) return;
  // 1. Written without synchronizing: the user defaults write them later on their own.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setObject("Roam Guard Prompt Choice", fnd::Value(mRoamGuardPopup->currentText().toStdString()));
  // Stored as the integer 0 or 1, which storedIsOne reads back on the next load.
  defaults.setObject("Disable Service Updates", fnd::Value(static_cast<std::int64_t>(mDisableServiceUpdates->isChecked())));
  defaults.setObject("Roaming Allow International", fnd::Value(static_cast<std::int64_t>(mAllowInternational->isChecked())));
  // 2.
  if (!isCurrent()) return;
  devices::DeviceController* device = mDevice.get();
  if (!mModeBox->isHidden() && device->supportsSetConnectionMode()) device->setConnectionMode(mModePopup->currentIndex());
  // The preference is sent only when it differs from the device's, whereas the mode above is sent
  // on each OK if the device supports it.
  if (!mRoamingBox->isHidden() && selectedRoamingColumn() != device->getRoamPref()) device->setRoamPref(selectedRoamingColumn());
  if (device->hasLED()) device->setLED_Enabled(!mDisableLED->isChecked());
}

void NQLDeviceSettingsCDMA::doRoamModeChange(bool fromMatrix) {
  // International roaming makes sense only with automatic selection, so choosing home networks
  // also clears the box instead of just greying it.
  const bool automatic = selectedRoamingColumn() == 0;
  if (automatic) {
    mAllowInternational->setEnabled(true);
  } else {
    mAllowInternational->setChecked(false);
    mAllowInternational->setEnabled(false);
  }
  if (!fromMatrix) return;
  std::string info;
  if (automatic) {
    info = "When enabling Auto, your device will acquire both home and domestic roaming networks.";
  } else {
    info = fnd::substitute(
        "When enabling %@, your device will only search for home networks and no roaming networks will be acquired.",
        vendorText("Roaming_Carrier_Name_String").value_or("#####"));
  }
  app::NQLAlert::displayAlert_withInfo("Roaming Selection", info, true, false);
}

void NQLDeviceSettingsCDMA::doAllowInternationalClick() {
  // The warning about charges belongs to switching the option on; switching it off is silent.
  if (!mAllowInternational->isChecked()) return;
  app::NQLAlert::displayAlert_withInfo(
      mAllowInternational->text().toStdString(),
      "When enabling this setting, your device will acquire international roaming systems where available. "
      "International roaming charges will apply if you do not have an international plan.",
      false, false);
}

void NQLDeviceSettingsCDMA::doRoamGuardChange() {
  const std::string title = mRoamGuardPopup->currentText().toStdString();
  const char* info =
      title == "Always Ask"
          ? "When enabling this setting a Roam Guard will be presented every time you are connecting to a domestic or "
            "international roaming network and charges will apply per your service plan."
          : "When enabling this setting a Roam Guard will not be presented anytime you are connecting to a domestic or "
            "international roaming network and normal charges may apply per your service plan.  Please confirm you "
            "have the proper roaming plan before enabling this setting.";
  app::NQLAlert::displayAlert_withInfo(title, info, true, false);
}

// Changes the buttons at once, but the choice itself is stored by saveSettings, so Cancel leaves
// the stored value alone.
void NQLDeviceSettingsCDMA::doDisableServiceUpdates() {
  if (mDisableServiceUpdates->isChecked()) {
    for (QPushButton* b : {mUpdatePRLButton, mUpdateProfileButton, mActivateButton, mUpdateFirmwareButton})
      b->setEnabled(false);
    return;
  }
  mUpdatePRLButton->setEnabled(true);
  mUpdateProfileButton->setEnabled(mDevice && mDevice->supportsUpdateProfile());
  mUpdateFirmwareButton->setEnabled(mUpdateViaOMA);
}

// Gate for the updates: true requires a device that is not connected, so a caller may use mDevice
// without its own null check. A connected device gives false even if the user agrees, because the
// update is then queued and must not be started by the caller as well.
bool NQLDeviceSettingsCDMA::isDisconnectedAndSafeForOMA(int type) {
  if (!mDevice) return false;
  if (!mDevice->isConnected()) return true;
  std::string info = vendorText("CONNECTED_SERVICE_UPDATE")
                         .value_or("The device is connected. Disconnect now and run the update once the connection is down?");
  // An answer of 0 is taken as consent; any other leaves the connection and the queue untouched.
  if (app::NQLAlert::displayAlert_withInfo("Service Update", info, false, true) == 0) {
    // The type is queued before disconnecting so that it is already in place when the connection
    // goes down.
    mDevice->setQueuedOMA(type);
    mDevice->disconnect();
  }
  return false;
}

void NQLDeviceSettingsCDMA::doActivateDeviceClick() {
  // Activation and profile update share type 1 and the same controller call.
  if (!isDisconnectedAndSafeForOMA(1)) return;
  if (auto* c = app::Controller_Role<app::Controller_Settings_Window_Services>()) c->doActivateDevice(mDevice.get());
}

void NQLDeviceSettingsCDMA::doUpdateProfileClick() {
  if (!isDisconnectedAndSafeForOMA(1)) return;
  if (auto* c = app::Controller_Role<app::Controller_Settings_Window_Services>()) c->doActivateDevice(mDevice.get());
}

void NQLDeviceSettingsCDMA::doUpdatePRLClick() {
  auto* c = app::Controller_Role<app::Controller_Settings_Window_Services>();
  // The over-the-air path needs a disconnected device; opening the PRL window does not ask for
  // that.
  if (mUpdateViaOMA) {
    if (isDisconnectedAndSafeForOMA(2) && c) c->doOMAType(2);
  } else if (c) {
    c->openUpdatePRLWindow();
  }
}

void NQLDeviceSettingsCDMA::doUpdateFirmwareClick() {
  // Firmware has no second path, so without over-the-air updates a click does nothing.
  if (!mUpdateViaOMA) return;
  if (isDisconnectedAndSafeForOMA(3))
    if (auto* c = app::Controller_Role<app::Controller_Settings_Window_Services>()) c->doOMAType(3);
}

}  // namespace sal
