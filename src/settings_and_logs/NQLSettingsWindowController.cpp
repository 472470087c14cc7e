// The update client's headers come before any Qt header: Qt defines "slots" as a keyword.
#include "update_client/Update_Manager.h"

#include "settings_and_logs/NQLSettingsWindowController.h"

#include <fmt/format.h>

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QVBoxLayout>

#include "app_services/NQLAlert.h"
#include "app_services/Not_Available.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Settings_Window_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "devices/DeviceController.h"
#include "devices/GPSManagerServices.h"
#include "devices/NQLHardwareDataSource.h"
#include "devices/NQLHardwareNode.h"
#include "foundation/Bundle.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/adapters/DeviceController_GPS_Device.h"
#include "profiles_and_gps/windows/NQLGPSAppsWindowController.h"
#include "settings_and_logs/NQLDeviceSettingsCDMA.h"
#include "settings_and_logs/NQLSettings.h"
#include "wimax/NQLDeviceSettingsWiMAX.h"

namespace sal {

namespace {

// Points at the dialog that sharedWindowController_withAppDelegate keeps on its stack, and so owns
// nothing. It is cleared on window close, in the destructor and after the modal run, so it does
// not outlive the dialog.
NQLSettingsWindowController* gOpenDialog = nullptr;

// Stored key names: the spelling "Funcionality" has to stay, or answers already given are lost.
// The "Agreed To" keys are read with a default of not agreed.
constexpr const char* kFunctionalityAgreed = "GPS Funcionality Agreed To";
constexpr const char* kApplicationsAgreed = "GPS Applications Agreed To";
constexpr const char* kNMEAAgreed = "NMEA Agreement Agreed To";
// These three hold the reverse of what their names say: 1 means the agreement is shown, and a
// missing key also means shown. Load and save both invert the check box, so change them only
// together.
constexpr const char* kDoNotShowFunctionality = "Do Not Show GPS Funcionality Agreement";
constexpr const char* kDoNotShowApplications = "Do Not Show GPS Applications Agreement";
constexpr const char* kDoNotShowNMEA = "Do Not Show NMEA Agreement";

std::string solidTitle() {
  std::string t = app::Controller_Text("kSolid");
  // "#####" or an empty text falls back to "Solid". The popup is filled, selected and read back
  // through this one function, so the titles match in whatever language is in use.
  return t == "#####" || t.empty() ? "Solid" : t;
}

// The integer value of a stored object (0 for none and for text that is no number).
long long integerOf(const fnd::Value& v) {
  if (const std::string* s = v.string()) return fnd::longLongValue(*s);
  // A boolean has a branch of its own and yields 1 or 0.
  if (v.isBool()) return *v.getBool() ? 1 : 0;
  if (v.isInteger()) return *v.getInteger();
  // The fraction is cut off, not rounded: 1.9 counts as 1 and 0.9 as 0.
  if (v.isReal()) return static_cast<long long>(*v.getReal());
  return 0;
}

bool kestrelEdition() {
  // Without a controller in that role the answer is false, so the roaming restriction in
  // setUpdateNowButton does not apply.
  auto* c = app::Controller_Role<app::Controller_Main_Window_Services>();
  return c && c->Is_Skin_Choice_Kestrel_Canada();
}

// A feature's value: nullopt when absent, else whether it is true.
std::optional<bool> featureFlag(const std::string& path) {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  // No controller is reported like an absent feature, which lets callers keep their own default
  // instead of treating it as an explicit false.
  if (!c) return std::nullopt;
  std::optional<std::string> value = c->Get_Feature(path);
  if (!value) return std::nullopt;
  return app::isTrue(fnd::Value(*value));
}

// The field is read-only because checkDynamicUI alone fills it. It has no parent at first; the
// form takes it over and the dialog's widget tree then owns it.
QLineEdit* fixField(QFormLayout* form, const char* label, const char* name) {
  auto* field = new QLineEdit();
  field->setObjectName(name);
  field->setReadOnly(true);
  form->addRow(QString::fromUtf8(label), field);
  return field;
}

QCheckBox* checkBox(QVBoxLayout* layout, const char* title, const char* name) {
  auto* box = new QCheckBox(QString::fromUtf8(title));
  box->setObjectName(name);
  layout->addWidget(box);
  return box;
}

QPushButton* pushButton(const char* title, const char* name) {
  // Created without a parent, so the caller must add it to a layout of the dialog, which then
  // takes ownership.
  auto* b = new QPushButton(QString::fromUtf8(title));
  b->setObjectName(name);
  return b;
}

}  // namespace

// A null loop selects the main one. The loop runs the refresh timer and is handed on to the WiMAX
// device dialog.
NQLSettingsWindowController::NQLSettingsWindowController(fnd::RunLoop* loop)
    : app::NQLWindowController(nibName()), mLoop(loop ? loop : &fnd::RunLoop::main()) {}

NQLSettingsWindowController::~NQLSettingsWindowController() {
  // The timer's callback captures this object, so it must not fire after destruction.
  if (mSettingsWindowTimer) mSettingsWindowTimer->invalidate();
  // The data source is shared and outlives the dialog; left attached, it would keep a view pointer
  // to a destroyed object.
  if (mHardwareDataSource) mHardwareDataSource->setOutlineView(nullptr);
  if (gOpenDialog == this) gOpenDialog = nullptr;
}

NQLSettingsWindowController* NQLSettingsWindowController::openDialog() { return gOpenDialog; }

void NQLSettingsWindowController::sharedWindowController_withAppDelegate(
    const std::shared_ptr<devices::DeviceController>& device, fnd::RunLoop* loop) {
  // One dialog at a time: a second request returns without doing anything, and does not bring the
  // open one to the front.
  if (gOpenDialog) return;
  NQLSettingsWindowController dialog(loop);
  if (!dialog.window()) return;
  // Published before loading and the modal run, so closeWindow can find the dialog while runModal
  // blocks here. The dialog lives on this stack frame and is gone when the function returns.
  gOpenDialog = &dialog;
  dialog.loadSettings(device);
  dialog.runModal();
  // The pointer may already be null, because windowWillClose clears it too.
  if (gOpenDialog == &dialog) gOpenDialog = nullptr;
}

void NQLSettingsWindowController::closeWindow() {
  // The pointer is copied first because cancelling closes the window, which can clear gOpenDialog
  // before abortModal is reached.
  if (NQLSettingsWindowController* open = gOpenDialog) {
    open->doCancel();
    open->abortModal();
  }
}

// ---- the window ----------------------------------------------------------------------------------

QWidget* NQLSettingsWindowController::loadWindow() {
  // Builds the widget tree by hand, tab by tab, then connects the signals and calls awakeFromNib
  // last, since that step already fills the outline and may delete the Premium button. Child
  // widgets belong to the dialog through their layouts; the members are plain pointers into that
  // tree.
  auto* dialog = new QDialog();
  dialog->setObjectName(QString::fromStdString(nibName()));
  dialog->setWindowTitle("Settings");
  auto* outer = new QVBoxLayout(dialog);
  mTabView = new QTabWidget();
  mTabView->setObjectName("mTabView");
  outer->addWidget(mTabView);

  // Application
  mApplicationTab = new QWidget();
  mApplicationTab->setObjectName("mApplicationTab");
  auto* application = new QVBoxLayout(mApplicationTab);
  mAlwaysOnTop = checkBox(application, "Keep window on top of other windows", "mAlwaysOnTop");
  mEnableSplash = checkBox(application, "Show splash screen at start", "mEnableSplash");
  mRunOnLogin = checkBox(application, "Start at login", "mRunOnLogin");
  mDisplayConnectionTimer = checkBox(application, "Display connection timer", "mDisplayConnectionTimer");
  mShowStatusInMenubar = checkBox(application, "Show status in menu bar", "mShowStatusInMenubar");
  // Never loaded, always saved: it starts on, as the status item is shown unless switched off.
  mShowStatusInMenubar->setChecked(true);
  auto* appearance = new QFormLayout();
  mTransparencyPopup = new QComboBox();
  mTransparencyPopup->setObjectName("mTransparencyPopup");
  // These titles must agree with the percentages that loadSettings formats and with the strings
  // that saveSettings compares. A new step has to be added in both places.
  mTransparencyPopup->addItems({QString::fromStdString(solidTitle()), "20%", "40%", "60%", "80%"});
  appearance->addRow("Window transparency:", mTransparencyPopup);
  mZoomPopup = new QComboBox();
  mZoomPopup->setObjectName("mZoomPopup");
  mZoomPopup->addItems({"100%", "125%", "150%", "175%", "200%"});
  mZoomLabel = new QLabel("Window size:");
  mZoomLabel->setObjectName("mZoomLabel");
  appearance->addRow(mZoomLabel, mZoomPopup);
  application->addLayout(appearance);
  mAppLauncherBox = new QGroupBox("Application Launcher");
  mAppLauncherBox->setObjectName("mAppLauncherBox");
  auto* launcher = new QHBoxLayout(mAppLauncherBox);
  mConfigureApplicationsButton = pushButton("Configure Applications...", "mConfigureApplicationsButton");
  launcher->addWidget(mConfigureApplicationsButton);
  launcher->addStretch(1);
  application->addWidget(mAppLauncherBox);
  auto* appButtons = new QGridLayout();
  mEditProfilesButton = pushButton("Edit Profiles...", "mEditProfilesButton");
  mResetWarningsButton = pushButton("Reset All Warnings", "mResetWarningsButton");
  mUpdateNowButton = pushButton("Check for Updates Now", "mUpdateNowButton");
  mFirmwareUpdateButton2 = pushButton("Update Firmware...", "mFirmwareUpdateButton2");
  mFirmwareAvailableLabel = new QLabel("Firmware updates are available.");
  mFirmwareAvailableLabel->setObjectName("mFirmwareAvailableLabel");
  appButtons->addWidget(mEditProfilesButton, 0, 0);
  appButtons->addWidget(mResetWarningsButton, 0, 1);
  appButtons->addWidget(mUpdateNowButton, 1, 0);
  appButtons->addWidget(mFirmwareUpdateButton2, 1, 1);
  appButtons->addWidget(mFirmwareAvailableLabel, 2, 0, 1, 2);
  application->addLayout(appButtons);
  application->addStretch(1);
  mTabView->addTab(mApplicationTab, "Application");

  // GPS
  mGPSTab = new QWidget();
  mGPSTab->setObjectName("mGPSTab");
  auto* gps = new QHBoxLayout(mGPSTab);
  auto* gpsLeft = new QVBoxLayout();
  mDisableGPS = checkBox(gpsLeft, "Disable GPS", "mDisableGPS");
  // Builds one agreement row and hands the new widgets back through the reference parameters. Both
  // status labels are created, and loadAgreements hides the one that does not apply.
  auto agreement = [&](const char* title, const char* name, QCheckBox*& box, QLabel*& accepted, QLabel*& notAccepted,
                       const char* acceptedName, const char* notAcceptedName) {
    auto* row = new QHBoxLayout();
    box = new QCheckBox(QString::fromUtf8(title));
    box->setObjectName(name);
    row->addWidget(box, 1);
    accepted = new QLabel("Accepted");
    accepted->setObjectName(acceptedName);
    notAccepted = new QLabel("Not accepted");
    notAccepted->setObjectName(notAcceptedName);
    row->addWidget(accepted);
    row->addWidget(notAccepted);
    gpsLeft->addLayout(row);
  };
  agreement("Do not show the GPS functionality agreement", "mDoNotShowFunctionality", mDoNotShowFunctionality,
            mFunctionalityAccepted, mFunctionalityNotAccepted, "mFunctionalityAccepted", "mFunctionalityNotAccepted");
  agreement("Do not show the GPS applications agreement", "mDoNotShowApplications", mDoNotShowApplications,
            mApplicationsAccepted, mApplicationsNotAccepted, "mApplicationsAccepted", "mApplicationsNotAccepted");
  agreement("Do not show the NMEA agreement", "mDoNotShowNMEA", mDoNotShowNMEA, mNMEAAccepted, mNMEANotAccepted,
            "mNMEAAccepted", "mNMEANotAccepted");
  mAutoStartGPS = checkBox(gpsLeft, "Start GPS automatically", "mAutoStartGPS");
  auto* gpsForm = new QFormLayout();
  mMapServicePopup = new QComboBox();
  mMapServicePopup->setObjectName("mMapServicePopup");
  // The visible text is also the stored value: saveSettings writes it as it stands and
  // loadSettings finds the entry by it. Translating or rewording an entry would break that match.
  mMapServicePopup->addItems({"Google Internet Maps", "MapQuest Internet Maps", "Yahoo! local Internet Maps"});
  gpsForm->addRow("Mapping service:", mMapServicePopup);
  gpsLeft->addLayout(gpsForm);
  auto* modeBox = new QGroupBox("GPS Mode");
  auto* modeLayout = new QVBoxLayout(modeBox);
  mGPSModeMatrix = new QButtonGroup(dialog);
  int row = 0;
  // The titles are stored as the GPS operating mode and compared as text on load, while the button
  // ids 0, 1 and 2 follow the order here. Reordering the list breaks the id chosen in
  // loadSettings.
  for (const char* title : {"Basic", "Autonomous/Standalone", "Premium"}) {
    auto* cell = new QRadioButton(QString::fromUtf8(title));
    cell->setObjectName(QString("mGPSMode%1").arg(row));
    mGPSModeMatrix->addButton(cell, row++);
    modeLayout->addWidget(cell);
    // Remembered separately because awakeFromNib may remove this button and checkUI keeps it
    // disabled.
    if (std::string(title) == "Premium") mPremiumCell = cell;
  }
  gpsLeft->addWidget(modeBox);
  auto* gpsButtons = new QGridLayout();
  mConfigureGPSApplicationsButton = pushButton("Configure GPS Applications...", "mConfigureGPSApplicationsButton");
  mGPSTestButton = pushButton("Test GPS", "mGPSTestButton");
  mClearAssistanceButton = pushButton("Clear Assistance Data", "mClearAssistanceButton");
  mStartNMEAButton = pushButton("Start NMEA Stream", "mStartNMEAButton");
  gpsButtons->addWidget(mConfigureGPSApplicationsButton, 0, 0);
  gpsButtons->addWidget(mGPSTestButton, 0, 1);
  gpsButtons->addWidget(mClearAssistanceButton, 1, 0);
  gpsButtons->addWidget(mStartNMEAButton, 1, 1);
  gpsLeft->addLayout(gpsButtons);
  gpsLeft->addStretch(1);
  gps->addLayout(gpsLeft, 3);
  auto* fixBox = new QGroupBox("Current Fix");
  auto* fix = new QFormLayout(fixBox);
  mSatellites = fixField(fix, "Satellites:", "mSatellites");
  mHEPE = fixField(fix, "HEPE:", "mHEPE");
  mLatitude = fixField(fix, "Latitude:", "mLatitude");
  mLongitude = fixField(fix, "Longitude:", "mLongitude");
  mElevation = fixField(fix, "Elevation:", "mElevation");
  mSpeed = fixField(fix, "Speed:", "mSpeed");
  mHeading = fixField(fix, "Heading:", "mHeading");
  mNMEAPort = fixField(fix, "NMEA Port:", "mNMEAPort");
  gps->addWidget(fixBox, 2);
  mTabView->addTab(mGPSTab, "GPS");

  // Hardware
  mHardwareTab = new QWidget();
  mHardwareTab->setObjectName("mHardwareTab");
  auto* hardware = new QVBoxLayout(mHardwareTab);
  mOutlineView = new QTreeWidget();
  mOutlineView->setObjectName("mOutlineView");
  mOutlineView->setColumnCount(3);
  mOutlineView->setHeaderLabels({"Interface", "In Use", "Enabled"});
  mOutlineView->header()->setStretchLastSection(false);
  mOutlineView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  hardware->addWidget(mOutlineView, 1);
  auto* hardwareRow = new QHBoxLayout();
  hardwareRow->addStretch(1);
  mEditDeviceButton = pushButton("Edit Device Settings...", "mEditDeviceButton");
  hardwareRow->addWidget(mEditDeviceButton);
  hardware->addLayout(hardwareRow);
  mAllowSimultaneous = checkBox(hardware, "Allow simultaneous connections", "mAllowSimultaneous");
  mPromptBeforeSwitching = checkBox(hardware, "Prompt before switching connections", "mPromptBeforeSwitching");
  mTabView->addTab(mHardwareTab, "Hardware");

  // Update
  mUpdateTab = new QWidget();
  mUpdateTab->setObjectName("mUpdateTab");
  auto* update = new QVBoxLayout(mUpdateTab);
  mUpdateModeMatrix = new QButtonGroup(dialog);
  row = 0;
  // The ids 0, 1 and 2 are the values that NQLSettings::updateMode returns for Auto, Prompt and
  // Manual, so the order of the titles must match that numbering.
  for (const char* title : {"Update automatically", "Ask before updating", "Update manually"}) {
    auto* cell = new QRadioButton(QString::fromUtf8(title));
    cell->setObjectName(QString("mUpdateMode%1").arg(row));
    mUpdateModeMatrix->addButton(cell, row++);
    update->addWidget(cell);
  }
  auto* period = new QFormLayout();
  mUpdatePeriodField = new QLineEdit();
  mUpdatePeriodField->setObjectName("mUpdatePeriodField");
  period->addRow("Check every (days):", mUpdatePeriodField);
  update->addLayout(period);
  update->addStretch(1);
  mTabView->addTab(mUpdateTab, "Update");

  // Buttons
  auto* buttons = new QHBoxLayout();
  auto* help = pushButton("?", "mHelpButton");
  buttons->addWidget(help);
  buttons->addStretch(1);
  mApplyButton = pushButton("Apply", "mApplyButton");
  mCancelButton = pushButton("Cancel", "mCancelButton");
  mOKButton = pushButton("OK", "mOKButton");
  mOKButton->setDefault(true);
  buttons->addWidget(mApplyButton);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mOKButton);
  outer->addLayout(buttons);

  QObject::connect(help, &QPushButton::clicked, [this] { performHelp(); });
  QObject::connect(mOKButton, &QPushButton::clicked, [this] { doOK(); });
  QObject::connect(mApplyButton, &QPushButton::clicked, [this] { doApplySettings(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, [this] { doCancel(); });
  QObject::connect(mResetWarningsButton, &QPushButton::clicked, [this] { resetAllWarnings(); });
  QObject::connect(mEditProfilesButton, &QPushButton::clicked, [this] { doEditProfiles(); });
  QObject::connect(mConfigureApplicationsButton, &QPushButton::clicked, [this] { doConfigureApplications(); });
  QObject::connect(mConfigureGPSApplicationsButton, &QPushButton::clicked, [this] { doConfigureGPSApplications(); });
  QObject::connect(mUpdateNowButton, &QPushButton::clicked, [this] { doCheckForUpdatesClick(); });
  QObject::connect(mFirmwareUpdateButton2, &QPushButton::clicked, [] {
    if (auto* controller = app::Controller_Role<app::Controller_Settings_Window_Services>())
      controller->Start_Firmware_Update_Check();
  });
  QObject::connect(mEditDeviceButton, &QPushButton::clicked, [this] { doEditDeviceSettings(); });
  QObject::connect(mGPSTestButton, &QPushButton::clicked, [this] { doGPSTest(); });
  QObject::connect(mClearAssistanceButton, &QPushButton::clicked, [this] { doClearAssistance(); });
  QObject::connect(mStartNMEAButton, &QPushButton::clicked, [this] { doStartNMEAStream(); });
  // The clicked signal comes from the user only, not from setChecked. That lets loadSettings and
  // disableGPSClick set the box without bringing up the agreement again.
  QObject::connect(mDisableGPS, &QCheckBox::clicked, [this] { disableGPSClick(); });
  // textChanged also fires when code sets the text. fieldHasBeenChanged may therefore trigger
  // itself once, after which the number is in range and it stops.
  QObject::connect(mUpdatePeriodField, &QLineEdit::textChanged, [this] { fieldHasBeenChanged(); });
  QObject::connect(mOutlineView, &QTreeWidget::itemSelectionChanged, [this] { selectionChanged(); });
  QObject::connect(mOutlineView, &QTreeWidget::itemDoubleClicked, [this] { doEditDeviceSettings(); });
  QObject::connect(mOutlineView, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int column) {
    // Building the tree changes items as well, and mReloading keeps those changes from being taken
    // for user edits. Column 1 is the "In Use" check box, the only column the user can alter.
    if (mReloading || column != 1 || !mHardwareDataSource) return;
    auto* node = static_cast<devices::NQLHardwareNode*>(item->data(0, Qt::UserRole).value<void*>());
    // Hands the new state to the data source as an edit. It is applied by saveSettings or dropped
    // by doCancel.
    mHardwareDataSource->setObjectValue(fnd::Value(static_cast<std::int64_t>(item->checkState(1) == Qt::Checked)),
                                        devices::NQLHardwareDataSource::Column::InUse, node);
  });
  dialog->resize(640, 520);
  // Has to follow the creation of every widget, as it uses the outline view and the GPS mode
  // group.
  awakeFromNib();
  return dialog;
}

void NQLSettingsWindowController::awakeFromNib() {
  // Until this is set, setUpdateNowButton keeps the update button disabled.
  mAwoken = true;
  mHardwareDataSource = &devices::NQLHardwareDataSource::sharedHardwareDataSource();
  // From here on the shared data source knows this dialog as its view, until doCancel or the
  // destructor passes null.
  mHardwareDataSource->setOutlineView(this);
  mHardwareDataSource->reload();
  reloadData();
  mHasPremiumMode = true;
  if (featureFlag("fm ::group ::feature :>id :=GPS ::setting :>id :=HideGpsPremiumMode").value_or(false)) {
    // The button leaves the group before it is deleted, and the pointer is nulled so that checkUI
    // skips it. With mHasPremiumMode false, a stored "Premium" selects Basic on load instead of a
    // button that is gone.
    mGPSModeMatrix->removeButton(mPremiumCell);
    delete mPremiumCell;
    mPremiumCell = nullptr;
    mHasPremiumMode = false;
  }
}

void NQLSettingsWindowController::reloadData() {
  if (!mOutlineView || !mHardwareDataSource) return;
  // Held true for the whole rebuild so that the itemChanged handler ignores the check states set
  // below.
  mReloading = true;
  mOutlineView->clear();
  // Adds the children of a node and calls itself for expandable ones. A null parent stands for the
  // top level, where items are attached to the tree widget itself.
  std::function<void(devices::NQLHardwareNode*, QTreeWidgetItem*)> add = [&](devices::NQLHardwareNode* parent,
                                                                            QTreeWidgetItem* parentItem) {
    const size_t count = mHardwareDataSource->numberOfChildrenOfItem(parent);
    for (size_t i = 0; i < count; ++i) {
      devices::NQLHardwareNode* node = mHardwareDataSource->child(i, parent);
      if (!node) continue;
      auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(mOutlineView);
      // The item carries the node as a raw pointer. selectedNode and the itemChanged handler cast
      // it back, so it must be stored as void* under the same role.
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node)));
      fnd::Value name = mHardwareDataSource->objectValue(devices::NQLHardwareDataSource::Column::Name, node);
      item->setText(0, QString::fromStdString(name.string() ? *name.string() : std::string()));
      bool editable = false;
      fnd::Value inUse = mHardwareDataSource->objectValue(devices::NQLHardwareDataSource::Column::InUse, node, &editable);
      // A node whose "in use" value is not a number gets no check box at all.
      if (inUse.isNumber()) {
        item->setCheckState(1, integerOf(inUse) != 0 ? Qt::Checked : Qt::Unchecked);
        // Without this flag the box is still drawn with its state, but the user cannot click it.
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      }
      fnd::Value enabled = mHardwareDataSource->objectValue(devices::NQLHardwareDataSource::Column::Enabled, node);
      if (const std::string* text = enabled.string()) item->setText(2, QString::fromStdString(*text));
      if (mHardwareDataSource->isItemExpandable(node)) add(node, item);
    }
  };
  add(nullptr, nullptr);
  // selectionChanged counts items in tree order and treats the count as a visible row, which holds
  // only while everything is expanded.
  mOutlineView->expandAll();
  mReloading = false;
}

void NQLSettingsWindowController::expandAll() {
  if (mOutlineView) mOutlineView->expandAll();
}

devices::NQLHardwareNode* NQLSettingsWindowController::selectedNode() const {
  if (!mOutlineView) return nullptr;
  const QList<QTreeWidgetItem*> selected = mOutlineView->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return static_cast<devices::NQLHardwareNode*>(selected.first()->data(0, Qt::UserRole).value<void*>());
}

void NQLSettingsWindowController::removeTab(QWidget* tab) {
  if (!tab || !mTabView) return;
  // removeTab takes the page out of the tab bar without deleting it. Its widgets live on, which is
  // why saveSettings can still read the update and GPS controls after their tabs are removed. A
  // page already removed has index -1 and is skipped.
  if (int i = mTabView->indexOf(tab); i >= 0) mTabView->removeTab(i);
}

bool NQLSettingsWindowController::gpsSupported() const { return mDevice && mDevice->isGPSSupported(); }

// ---- load and save -------------------------------------------------------------------------------

void NQLSettingsWindowController::loadSettings(const std::shared_ptr<devices::DeviceController>& device) {
  if (!window()) return;
  // 1.
  if (std::optional<bool> shown = featureFlag("fm ::group ::feature :>id :=AppLauncher ::setting :>id :=FeatureSupported"))
    mAppLauncherBox->setVisible(*shown);
  // Evaluated second, so when both features are present this one decides. If neither is, the box
  // keeps its visibility.
  if (std::optional<bool> shown =
          featureFlag("fm ::group ::feature :>id :=AppManager ::setting :>id :=DefaultProfileSetting"))
    mAppLauncherBox->setVisible(*shown);
  // 2.
  mFirmwareUpdateButton2->setHidden(true);
  mFirmwareAvailableLabel->setHidden(true);
  // 3.
  removeTab(mUpdateTab);
  mUseMobileTab = false;
  // Stays off until selectionChanged finds an editable device selected.
  mEditDeviceButton->setEnabled(false);
  // 4.
  mDevice = device;
  // Depends on mDevice, set just above; with no device, GPS counts as unsupported and the tab
  // goes.
  if (!gpsSupported()) removeTab(mGPSTab);
  // 5. (the dialog keeps its device itself)
  // 6.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  // Only the value 1 ticks this box, the same test that checkWindowFloatSetting uses, so box and
  // window agree.
  mAlwaysOnTop->setChecked(integerOf(defaults.objectForKey("Always On Top")) == 1);
  {
    fnd::Value splash = defaults.objectForKey("Enable Splash");
    // A missing splash setting leaves the box unticked, whereas a missing connection timer setting
    // below ticks its box.
    mEnableSplash->setChecked(!splash.isNull() && integerOf(splash) != 0);
  }
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  // Taken from the actual autostart entries and not from the stored "Run On Login" value.
  mRunOnLogin->setChecked(bundle && IsLoginItem(bundle->bundlePath()));
  {
    fnd::Value timer = defaults.objectForKey("Display Connection Timer");
    mDisplayConnectionTimer->setChecked(timer.isNull() || integerOf(timer) != 0);
  }
  // Apart from the zoom popup, the hidden boxes still take part in saving, so the states loaded
  // above are written back by saveSettings.
  for (QWidget* hidden : std::initializer_list<QWidget*>{mShowStatusInMenubar, mEnableSplash, mRunOnLogin, mZoomPopup, mZoomLabel})
    hidden->setHidden(true);
  // Detached: never saved.
  mZoomPopup = nullptr;
  // 7.
  const int p = 10 * static_cast<int>((NQLSettings::windowTranslucency() + 0.01f) * 10.0f);
  const std::string title = p == 0 ? solidTitle() : fmt::format("{}%", p);
  if (int i = mTransparencyPopup->findText(QString::fromStdString(title)); i >= 0) mTransparencyPopup->setCurrentIndex(i);
  // 8.
  if (QAbstractButton* cell = mUpdateModeMatrix->button(NQLSettings::updateMode())) cell->setChecked(true);
  // Setting the text fires fieldHasBeenChanged, so a period outside 1 to 999 is clamped as it is
  // shown.
  mUpdatePeriodField->setText(QString::number(NQLSettings::updateDays()));
  // 9.
  mDisableGPS->setChecked(!NQLSettings::isGPSEnabledOnDevice());
  loadAgreements();
  mAutoStartGPS->setChecked(NQLSettings::isAgreed("Auto Start GPS"));
  if (int i = mMapServicePopup->findText(QString::fromStdString(NQLSettings::getDefaultMappingService())); i >= 0)
    mMapServicePopup->setCurrentIndex(i);
  {
    const std::string mode = NQLSettings::gpsOperatingMode();
    // Unknown text and an unavailable Premium both fall back to id 0, Basic.
    int selected = mode == "Autonomous/Standalone" ? 1 : (mode == "Premium" && mHasPremiumMode ? 2 : 0);
    if (QAbstractButton* cell = mGPSModeMatrix->button(selected)) cell->setChecked(true);
  }
  mAllowSimultaneous->setChecked(NQLSettings::isPreferenceSet("Allow Simultaneous Connections", true));
  mPromptBeforeSwitching->setChecked(NQLSettings::isPreferenceSet("Prompt Before Switching Connections"));
  // 10.
  setUpdateNowButton();
  // 12.
  checkUI();
  // doCancel switches the button off, so each load has to switch it on again.
  mOKButton->setEnabled(true);
}

void NQLSettingsWindowController::loadAgreements() {
  // Ties each check box to its two keys and two labels so that the three agreements go through one
  // loop.
  struct Agreement {
    QCheckBox* box;
    const char* doNotShowKey;
    const char* agreedKey;
    QLabel* accepted;
    QLabel* notAccepted;
  };
  for (const Agreement& a : {Agreement{mDoNotShowFunctionality, kDoNotShowFunctionality, kFunctionalityAgreed,
                                       mFunctionalityAccepted, mFunctionalityNotAccepted},
                             Agreement{mDoNotShowApplications, kDoNotShowApplications, kApplicationsAgreed,
                                       mApplicationsAccepted, mApplicationsNotAccepted},
                             Agreement{mDoNotShowNMEA, kDoNotShowNMEA, kNMEAAgreed, mNMEAAccepted, mNMEANotAccepted}}) {
    // Re-reads the stored choice, so ticks that have not been applied are replaced by what is in
    // the defaults.
    a.box->setChecked(!NQLSettings::shouldShow(a.doNotShowKey));
    const bool agreed = NQLSettings::isAgreed(a.agreedKey);
    a.accepted->setHidden(!agreed);
    a.notAccepted->setHidden(agreed);
  }
}

void NQLSettingsWindowController::saveSettings() {
  if (!window()) return;
  // This first group is written straight to the defaults and synchronized once; the settings after
  // it go through NQLSettings, which synchronizes on each call. The update version stored as 1
  // makes updateMode prefer the saved method over the feature. With no update button checked,
  // checkedId is -1 and is raised to 0.
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  auto state = [](QCheckBox* box) { return fnd::Value(static_cast<std::int64_t>(box->isChecked() ? 1 : 0)); };
  (void)defaults.setObject("Always On Top", state(mAlwaysOnTop));
  (void)defaults.setObject("Enable Splash", state(mEnableSplash));
  (void)defaults.setObject("Run On Login", state(mRunOnLogin));
  (void)defaults.setObject("Display Connection Timer", state(mDisplayConnectionTimer));
  (void)defaults.setObject("Show Status In Menubar", state(mShowStatusInMenubar));
  (void)defaults.setObject("Update Method", fnd::Value(static_cast<std::int64_t>(std::max(0, mUpdateModeMatrix->checkedId()))));
  (void)defaults.setObject("Update Method Version", fnd::Value(static_cast<std::int64_t>(1)));
  // Clamps the period once more before it is stored. It is saved as the field's text, not as a
  // number.
  fieldHasBeenChanged();
  (void)defaults.setObject("Update Period", fnd::Value(mUpdatePeriodField->text().toStdString()));
  (void)defaults.synchronize();
  // The chosen title is turned back into a fraction, so "40%" is stored as 0.4. The solid entry is
  // compared through solidTitle because its text depends on the language.
  const std::string title = mTransparencyPopup->currentText().toStdString();
  float translucency = 100.0f;
  if (title == solidTitle()) translucency = 0.0f;
  else if (title == "20%") translucency = 0.2f;
  else if (title == "40%") translucency = 0.4f;
  else if (title == "60%") translucency = 0.6f;
  else if (title == "80%") translucency = 0.8f;
  NQLSettings::changeWindowTranslucency(translucency);
  NQLSettings::setPreference("GPS Enabled", !mDisableGPS->isChecked());
  // The box means "do not show" while the stored 1 means "show", so the state is inverted,
  // matching loadAgreements.
  NQLSettings::setPreference(kDoNotShowFunctionality, !mDoNotShowFunctionality->isChecked());
  NQLSettings::setPreference(kDoNotShowApplications, !mDoNotShowApplications->isChecked());
  NQLSettings::setPreference(kDoNotShowNMEA, !mDoNotShowNMEA->isChecked());
  NQLSettings::setPreference("Auto Start GPS", mAutoStartGPS->isChecked());
  NQLSettings::setDefaultMappingService(fnd::Value(mMapServicePopup->currentText().toStdString()));
  // Stores the button's title itself. Nothing is written when no button is checked, and the
  // earlier mode stays.
  if (QAbstractButton* cell = mGPSModeMatrix->checkedButton())
    NQLSettings::changeOperatingMode(fnd::Value(cell->text().toStdString()));
  NQLSettings::setPreference("Allow Simultaneous Connections", mAllowSimultaneous->isChecked());
  NQLSettings::setPreference("Prompt Before Switching Connections", mPromptBeforeSwitching->isChecked());
  if (mHardwareDataSource) {
    // Pending edits have to be applied before the in-use settings are saved, or the save would go
    // ahead without them.
    mHardwareDataSource->applyEdits();
    mHardwareDataSource->saveInUseSettings(true);
  }
  // The update manager keeps its own timer limit, so it is told to cache it again once the new
  // update settings are in the defaults.
  Recache_CCS_Update_Timer_Elements();
  // Reads everything back from the defaults and applies it to the main window, so it has to come
  // after the writes above. This includes moving the window to its stored offset.
  NQLSettings::checkSettings();
  if (mDevice) mDevice->clearSavedMSL();
}

void NQLSettingsWindowController::fieldHasBeenChanged() {
  if (!mUpdatePeriodField) return;
  // Empty text counts as 0 and becomes "1" at once, even while the user is typing; 1000 becomes
  // "999". Text is rewritten only when out of range, which ends the repeat call through
  // textChanged.
  const int v = fnd::intValue(mUpdatePeriodField->text().toStdString());
  if (v < 1) mUpdatePeriodField->setText("1");
  else if (v > 999) mUpdatePeriodField->setText("999");
}

void NQLSettingsWindowController::Recache_CCS_Update_Timer_Elements() {
  auto* c = app::Controller_Role<app::Controller_Update_Services>();
  update_client::Update_Manager* manager = c ? c->Get_Update_Manager() : nullptr;
  // With no controller or no update manager there is no cache to refresh.
  if (!manager) return;
  manager->Cache_CCS_Update_Timer_Limit();
}

// ---- rules ---------------------------------------------------------------------------------------

void NQLSettingsWindowController::checkUI() {
  if (gpsSupported()) {
    // Follows the box on screen, not the stored setting, so the controls react before Apply is
    // pressed.
    const bool on = !mDisableGPS->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{mDoNotShowFunctionality, mDoNotShowApplications, mDoNotShowNMEA,
                                                      mAutoStartGPS, mMapServicePopup, mConfigureGPSApplicationsButton,
                                                      mGPSTestButton})
      w->setEnabled(on);
    for (QAbstractButton* cell : mGPSModeMatrix->buttons()) cell->setEnabled(on);
  }
  // Has to stay after the loop above, which may just have enabled this button. Premium can be
  // shown as selected but cannot be picked here.
  if (mPremiumCell) mPremiumCell->setEnabled(false);
}

void NQLSettingsWindowController::setUpdateNowButton() {
  if (!mUpdateNowButton) return;
  if (!mHardwareDataSource || !mOutlineView || !mAwoken) {
    mUpdateNowButton->setEnabled(false);
    return;
  }
  // A connected device decides alone: the button is on unless this is the Kestrel edition and the
  // device is roaming. Only without such a connection is the hardware list asked for another
  // usable one.
  if (mDevice && mDevice->isConnected()) {
    mUpdateNowButton->setEnabled(!(kestrelEdition() && mDevice->isRoaming()));
    return;
  }
  mUpdateNowButton->setEnabled(mHardwareDataSource->anyValidConnectionCheckingCurrentTechnology(true, true));
}

void NQLSettingsWindowController::checkDynamicUI() {
  // Runs on each timer tick and on whichever tab is showing, so the button follows the connection.
  // The rest is for the GPS tab only, and goes by the stored GPS setting rather than by an
  // unapplied tick.
  setUpdateNowButton();
  if (mTabView->currentWidget() != mGPSTab || !gpsSupported() || !NQLSettings::isGPSEnabledOnDevice()) return;
  pgs::GPSManager& manager = pgs::GPSManager::sharedGPSManager();
  fnd::Value fix = manager.getCurrentFixGPS();
  // Without a fix the fields keep their last contents instead of being cleared.
  if (!fix.isDictionary()) return;
  // Accepts numbers and text that holds a number; a missing entry gives nullopt, and the caller
  // then leaves its field alone.
  auto number = [&](const char* key) -> std::optional<double> {
    const fnd::Value& v = fix[key];
    if (v.isNumber()) return v.getReal();
    if (const std::string* s = v.string()) return fnd::doubleValue(*s);
    return std::nullopt;
  };
  auto textOf = [&](const char* key) -> std::optional<std::string> {
    const fnd::Value& v = fix[key];
    if (const std::string* s = v.string()) return *s;
    if (v.isInteger()) return fmt::format("{}", *v.getInteger());
    if (v.isNumber()) return fmt::format("{}", *v.getReal());
    return std::nullopt;
  };
  auto put = [](QLineEdit* field, const std::optional<std::string>& text) {
    if (text) field->setText(QString::fromStdString(*text));
  };
  // Satellites and HEPE lose their fraction: 7.9 is shown as 7. Further down, a speed of 12.34 is
  // shown as "12.3 mph" and a heading of 90 as "90.000".
  if (auto v = number("Satellites")) put(mSatellites, fmt::format("{}", static_cast<long long>(*v)));
  if (auto v = number("HEPE")) put(mHEPE, fmt::format("{}", static_cast<long long>(*v)));
  put(mLatitude, textOf("Latitude"));
  put(mLongitude, textOf("Longitude"));
  if (auto v = textOf("Elevation Feet")) put(mElevation, fnd::substitute("%@ ft", *v));
  if (auto v = number("Speed MPH")) put(mSpeed, fmt::format("{:.1f} mph", *v));
  if (auto v = number("Heading")) put(mHeading, fmt::format("{:.3f}", *v));
  put(mNMEAPort, textOf("NMEA Port"));
  // A test started by doGPSTest ends with the first fix seen here. The flag is cleared before GPS
  // is stopped, so the stop happens once per test. As the code above returns early on other tabs,
  // the test goes on until the GPS tab is showing or the dialog is cancelled.
  if (mSingleFixOnly) {
    mSingleFixOnly = false;
    manager.stopGPS();
  }
}

std::optional<std::string> NQLSettingsWindowController::getHelpAnchor() const {
  if (!mTabView) return std::nullopt;
  QWidget* tab = mTabView->currentWidget();
  // The returned names are help anchors and have to match those in the help pages. An unrecognised
  // page gives nullopt.
  if (tab == mApplicationTab) return "Application_Tab";
  if (tab == mGPSTab) return "GPS_Settings";
  if (tab == mHardwareTab) return "Settings_Hardware";
  if (tab == mUpdateTab) return "Update_Settings";
  return std::nullopt;
}

// ---- modal run -----------------------------------------------------------------------------------

int NQLSettingsWindowController::runModal() {
  mModalStopped = false;
  // Ticks every quarter of a second. The timer is registered for the modal mode as well, otherwise
  // it would stand still while the dialog runs, and it must be scheduled before the base call,
  // which blocks.
  mSettingsWindowTimer = mLoop->scheduleTimer(
      0.25, true, [this](fnd::Timer&) { checkDynamicUI(); }, fnd::ModeSet::DefaultAndModal());
  // Paired with disableDiagnostics in doCancel.
  if (mDevice) mDevice->enableDiagnostics();
  return app::NQLWindowController::runModal();
}

void NQLSettingsWindowController::stopModal() {
  // Lets the session be stopped once only; later calls, and calls outside a modal run, do nothing.
  // runModal rearms it.
  if (mModalStopped || !isModal()) return;
  mModalStopped = true;
  app::NQLWindowController::stopModal();
}

void NQLSettingsWindowController::windowWillClose() {
  app::NQLWindowController::windowWillClose();
  // Repeats part of doCancel so that the timer also ends when the window closes by another route.
  // After doCancel the pointer is already empty and this is skipped.
  if (mSettingsWindowTimer) mSettingsWindowTimer->invalidate();
  mSettingsWindowTimer.reset();
  if (gOpenDialog == this) gOpenDialog = nullptr;
}

// ---- actions -------------------------------------------------------------------------------------

void NQLSettingsWindowController::doApplySettings() {
  // Saving comes first, so that the GPS and reset steps below act on the new settings.
  saveSettings();
  if (mDisableGPS->isChecked()) {
    pgs::GPSManager& manager = pgs::GPSManager::sharedGPSManager();
    // GPS is stopped at once when the box is ticked, since storing the setting does not end a
    // running session.
    manager.doGPS_Off();
    manager.setFixNeeded();
  }
  if (devices::GPSManagerServices* gps = devices::GPSManagerServices::shared()) gps->updateUI();
  // Asked only after saving, which may have applied edits through the data source.
  if (mDevice && mDevice->needsReset()) mDevice->resetDevice();
}

void NQLSettingsWindowController::doOK() {
  doApplySettings();
  // Closes by way of doCancel. The hardware edits have been applied by then, so its call to drop
  // unapplied ones costs nothing that was just saved.
  doCancel();
}

void NQLSettingsWindowController::doCancel() {
  // Ends the session and undoes what the dialog started: the single-fix test, the diagnostics, the
  // timer and the attachment to the data source. Settings already stored with Apply are not rolled
  // back. The members are tested because the window may not have been fully built.
  stopModal();
  if (mSingleFixOnly) {
    mSingleFixOnly = false;
    pgs::GPSManager::sharedGPSManager().stopGPS();
  }
  if (mDevice) mDevice->disableDiagnostics();
  if (mSettingsWindowTimer) mSettingsWindowTimer->invalidate();
  mSettingsWindowTimer.reset();
  if (mOKButton) mOKButton->setEnabled(false);
  if (mHardwareDataSource) {
    // Detached before the edits are dropped, so the data source no longer has this closing dialog
    // as its view while it discards them.
    mHardwareDataSource->setOutlineView(nullptr);
    mHardwareDataSource->cancelUnappliedEdits();
  }
  close();
}

void NQLSettingsWindowController::resetAllWarnings() { app::NQLAlert::resetIgnore(); }

void NQLSettingsWindowController::doEditProfiles() {
  if (auto* c = app::Controller_Role<app::Controller_Main_Window_Services>()) c->doShowProfiles();
}

void NQLSettingsWindowController::doConfigureApplications() {
  // The key selects which list of applications the shared editor works on; the GPS button opens
  // the same window with its own key.
  pgs::NQLGPSAppsWindowController::doModalForKey("Regular Applications");
}

void NQLSettingsWindowController::doConfigureGPSApplications() {
  pgs::NQLGPSAppsWindowController::doModalForKey("GPS Applications");
}

void NQLSettingsWindowController::doEditDeviceSettings() {
  devices::NQLHardwareNode* node = selectedNode();
  if (!node) return;
  // The three strings are copied out before a modal dialog opens, so they do not depend on the
  // node while the user is in it.
  const std::string catagory = node->itemCatagory();
  const std::string name = node->itemName();
  const std::string key = node->itemInterfaceKey();
  // Only these two categories have a settings dialog; for others the request is logged and nothing
  // opens.
  if (catagory == "CDMA Devices") NQLDeviceSettingsCDMA::doModalWithDeviceName(name, key);
  else if (catagory == "WiMAX") wimax::NQLDeviceSettingsWiMAX::doModalWithDeviceName(name, key, mLoop);
  else app::Controller_Log(fnd::substitute("No Device Settings For Catagory: %@", catagory));
}

void NQLSettingsWindowController::doGPSTest() {
  if (!mDevice) return;
  // In connection mode 2 the user gets an alert and GPS is not started.
  if (mDevice->getConnectionMode() == 2) {
    app::NQLAlert::displayAlert_withInfo("GPS Disabled", "GPS Will not work in EVDO Only mode", true, false);
  } else {
    pgs::GPSManager& manager = pgs::GPSManager::sharedGPSManager();
    // A session that is already running is left alone. Marking it as a single-fix test would make
    // checkDynamicUI stop GPS for whoever started it.
    if (manager.isGPSEnabled()) {
      app::Controller_Log("GPS Already enabled");
    } else {
      // Set before starting, so that whichever comes first, a fix or a cancel, finds the flag and
      // stops GPS.
      mSingleFixOnly = true;
      manager.enableAndStartGPS(pgs::DeviceController_GPS_Device::For(mDevice.get()));
    }
  }
  // Brings the boxes and labels back in line with the stored agreements, which may have changed
  // during the test.
  loadAgreements();
}

void NQLSettingsWindowController::disableGPSClick() {
  // The box has already changed when this runs, so an unticked box means the user is turning GPS
  // on. That needs the agreement; if it is declined or no view can show it, the tick is put back.
  // Nothing is stored until the settings are applied.
  if (!mDisableGPS->isChecked()) {
    auto* view = app::Controller_Role<app::Controller_Main_Window_View_Services>();
    if (!view || !view->runModal_GPS_FUNC_PCA()) mDisableGPS->setChecked(true);
  }
  // Only the functionality row is refreshed, as that is the agreement just asked for; the other
  // two keep any unsaved ticks.
  mDoNotShowFunctionality->setChecked(!NQLSettings::shouldShow(kDoNotShowFunctionality));
  const bool agreed = NQLSettings::isAgreed(kFunctionalityAgreed);
  mFunctionalityAccepted->setHidden(!agreed);
  mFunctionalityNotAccepted->setHidden(agreed);
  checkUI();
}

void NQLSettingsWindowController::doCheckForUpdatesClick() {
  // Checks for a connection again at the click, since it may have gone since the button was last
  // updated.
  if (!mHardwareDataSource || !mHardwareDataSource->anyValidConnectionCheckingCurrentTechnology(true, true)) {
    std::string t = app::Controller_Text("CCS_No_Reachable_External_Internet_Device_Missing_2");
    // "#####" in place of a translation is replaced by an English sentence, so the user does not
    // see the marker.
    app::NQLAlert::displayAlert_withInfo(t == "#####" ? "No internet connection is available to check for updates." : t,
                                         "", false, false);
    return;
  }
  std::string t = app::Controller_Text("CCS_Modal_Prompt_Reminder");
  app::NQLAlert::displayAlert_withInfo(t == "#####" ? "The update check runs in the background." : t, "", false, false);
  // The notice is shown first and the check is started after it.
  if (auto* c = app::Controller_Role<app::Controller_Settings_Window_Services>()) c->doCheckForUpdates();
}

void NQLSettingsWindowController::doClearAssistance() {
  // A true result from lockGPS bars the action, and the click then has no effect. The NMEA stream
  // start follows the same rule.
  if (mDevice && !mDevice->lockGPS(false)) mDevice->clearAssistanceDataGPS();
}

void NQLSettingsWindowController::doStartNMEAStream() {
  if (mDevice && !mDevice->lockGPS(false)) mDevice->startNMEAStreamGPS(fnd::Value(true));
}

void NQLSettingsWindowController::selectionChanged() {
  if (!mEditDeviceButton || !mHardwareDataSource || !mOutlineView) return;
  // The row of the selection among the visible rows (every row is expanded).
  QTreeWidgetItem* selected = mOutlineView->selectedItems().isEmpty() ? nullptr : mOutlineView->selectedItems().first();
  // The iterator visits parents before their children, which equals the order of visible rows.
  // With one parent and two children, selecting the second child gives row 2.
  int row = -1, index = 0;
  for (QTreeWidgetItemIterator it(mOutlineView); *it; ++it, ++index)
    if (*it == selected) row = index;
  // With nothing selected the row stays -1 and the button goes off without the data source being
  // asked.
  mEditDeviceButton->setEnabled(row >= 0 && mHardwareDataSource->isSelectedDeviceEditable(row));
}

}  // namespace sal
