/*
 * Drives the GPS window from device state, stored settings and the GPS manager. Opening it builds
 * the widgets, binds the device, fills the fields once from settings and device, then starts a
 * one-second timer that refreshes the fix, the session text and the button captions. Button clicks
 * go through checks on connection mode and, for starting GPS, a privacy question before they reach
 * the manager or device. Closing stops the timer, saves the operating mode and interval, and gives
 * up the shared instance, which is deleted later from the dialog loop. Map lookups are static and
 * need no window.
 */
#include "profiles_and_gps/device_windows/NQLGPSWindowController.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <fmt/format.h>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "devices/DeviceController.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "profiles_and_gps/device_windows/Dialog_Alerts.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"
#include "profiles_and_gps/device_windows/NQLPrivacyWindowController.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

namespace {

// Kept past the end of the program: a window must not be destroyed after the application object.
std::unique_ptr<NQLGPSWindowController>& Shared() {
  static auto* shared = new std::unique_ptr<NQLGPSWindowController>();
  return *shared;
}

// These strings serve both as radio button captions and as the operating mode values kept in the
// settings, so changing a caption also changes what is stored and compared. Any stored value other
// than k_Autonomous selects the assisted row.
constexpr const char* k_Autonomous = "Autonomous/Standalone";
constexpr const char* k_Assisted = "Basic";

struct Map_Service {
  const char* host;  // built-in host, replaced by the setting
  const char* pathAndQuery;
};
// Entries are in the same order as kMappingServices, because one index picks both the displayed
// name and the template. The upper-case words are the placeholders Map_Lookup_URL fills in.
constexpr Map_Service k_Map_Services[3] = {
    {"maps.google.com", "/maps?f=l&hl=en&&q=SEARCHFOR&near=LATITUDE+LONGITUDE&ie=UTF8"},
    {"www.mapquest.com",
     "/maps/map.adp?searchtype=address&formtype=latlong&latlongtype=decimal&latitude=LATITUDE&longitude=LONGITUDE&"
     "cat=SEARCHFOR"},
    {"maps.yahoo.com", "/#mvt=m&lat=LATITUDE&lon=LONGITUDE&mag=4&trf=0&tt=SEARCHFOR"},
};

// Reads the setting on each call, so a changed host applies to the next lookup. With an array
// holding a single host, index 0 uses it and index 1 falls back to the MapQuest entry. The index
// must already be 0 to 2, as the built-in table is read without a check.
std::string Map_Host(int index) {
  fnd::Value hosts = fnd::UserDefaults::standardUserDefaults().objectForKey(NQLGPSWindowController::kMapHostsKey);
  if (const fnd::Value::Array* array = hosts.array(); array && index < int(array->size())) {
    if (const std::string* host = (*array)[size_t(index)].string(); host && !host->empty()) return *host;
  }
  return k_Map_Services[index].host;
}

// Strings pass through unchanged and null becomes empty text; other kinds use their description.
std::string Text_Of(const fnd::Value& v) {
  if (const std::string* s = v.string()) return *s;
  if (v.isNull()) return {};
  return v.description();
}

// Accepts a number stored either as text or as a numeric value, so the caller can format both the
// same way.
double Number_Of(const fnd::Value& v) {
  if (const std::string* s = v.string()) return fnd::doubleValue(*s);
  return v.toReal();
}

// The search resumes behind the inserted text, so a replacement that contains the searched word is
// not expanded again and the loop ends. The searched text must not be empty; the callers pass
// fixed, non-empty words.
void Replace_All(std::string& text, const std::string& what, const std::string& by) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
}

// Runs while a member function of the old window is still on the stack, so deletion is put off to
// a later turn of the loop. Releasing the pointer first leaves Shared() empty at once, and an
// opening before the deletion creates a fresh controller. The mode set lets the deletion also run
// during a modal dialog.
void Forget_Shared() {
  if (!Shared()) return;
  auto* old = Shared().release();
  Dialog_Loop().performAfterDelay(0.0, [old] { delete old; }, fnd::ModeSet::DefaultAndModal());
}

QLabel* Value_Label(const char* name) {
  auto* label = new QLabel();
  label->setObjectName(name);
  label->setMinimumWidth(140);
  return label;
}

}  // namespace

// The search box is filled from this array, so a position in the box is also the index of the
// template in k_Map_Services. The default service is stored by name, and Mapping_Service_Index
// turns it back into a position.
const char* const NQLGPSWindowController::kMappingServices[3] = {"Google Internet Maps", "MapQuest Internet Maps",
                                                                 "Yahoo! local Internet Maps"};

NQLGPSWindowController::~NQLGPSWindowController() { stopTimer(); }

NQLGPSWindowController* NQLGPSWindowController::existing() { return Shared().get(); }

NQLGPSWindowController* NQLGPSWindowController::sharedWindowController(devices::DeviceController* device) {
  if (!Shared()) Shared() = std::make_unique<NQLGPSWindowController>();
  NQLGPSWindowController* controller = Shared().get();
  // Creates the widgets first, since the filling below writes through their pointers. The device
  // must be set before updateStaticValues and startTimer, which both read mDevice.
  controller->window();
  // A reused controller may still carry the flag from an earlier close; left set, it would make
  // the next windowWillClose return without saving.
  controller->mClosing = false;
  controller->setCurrentDeviceController(device);
  controller->updateStaticValues();
  controller->startTimer();
  controller->showWindow();
  return controller;
}

// --- map lookup

int NQLGPSWindowController::Mapping_Service_Index(const std::string& name) {
  for (int i = 0; i < 3; ++i)
    if (name == kMappingServices[i]) return i;
  return 0;
}

std::optional<std::string> NQLGPSWindowController::Map_Lookup_URL(int index, const std::optional<std::string>& searchTerm,
                                                                  const fnd::Value& fix) {
  // An index outside the table, such as 7 or -1, becomes 0 before it reaches Map_Host and the
  // template array.
  if (index < 0 || index > 2) index = 0;
  if (!searchTerm || fix.isNull()) return std::nullopt;
  std::string text = std::string("http://") + Map_Host(index) + k_Map_Services[index].pathAndQuery;
  Replace_All(text, "SEARCHFOR", *searchTerm);
  Replace_All(text, "LATITUDE", Text_Of(fix["Latitude"]));
  Replace_All(text, "LONGITUDE", Text_Of(fix["Longitude"]));
  // Done last so that blanks brought in by the search term are covered too. For service 0, the
  // term "gas station" at latitude 40.5 and longitude -74.25 ends up as
  // q=gas%20station&near=40.5+-74.25.
  Replace_All(text, " ", "%20");
  return text;
}

// Returns silently when there is no term, no fix or no valid address, so a click may open nothing.
// The QUrl only checks the text; the string itself is what gets logged and opened.
void NQLGPSWindowController::doMapClickWithIndex(int index, const std::optional<std::string>& searchTerm,
                                                 devices::DeviceController*) {
  if (!searchTerm) return;
  GPSManager& manager = GPSManager::sharedGPSManager();
  manager.setFixNeeded();
  const fnd::Value fix = manager.getCurrentFixGPS();
  auto text = Map_Lookup_URL(index, searchTerm, fix);
  if (!text) return;
  const QUrl url(QString::fromStdString(*text), QUrl::TolerantMode);
  if (!url.isValid()) return;
  Log_Line("Launching URL with browser : " + *text);
  Profiles_And_Gps_UI::shared().Open_URL(*text);
}

// --- filling

void NQLGPSWindowController::updateStaticValues() {
  // Fills the controls from settings and device and overwrites what they held, so unsaved input is
  // lost on each call. Without a device the port and address fields are emptied and the card reads
  // "No Card".
  if (!window()) return;
  (sal::NQLSettings::gpsOperatingMode() == k_Autonomous ? mAutonomousRow : mAssistedRow)->setChecked(true);

  mGPSApplications->clear();
  for (const fnd::Value& entry : sal::NQLSettings::getDictionaryArrayForKey(std::string("GPS Applications"))) {
    // `addApplicationNameToMenu:`: entries without a GPS name add nothing.
    if (const std::string* name = entry["GPS Localized Profile Name"].string())
      mGPSApplications->addItem(QString::fromStdString(*name));
  }

  mNMEAPort->setText(mDevice ? QString::fromStdString(mDevice->sharedNMEAPort()) : QString());
  // The setting is in seconds and the field in minutes: 90 seconds is shown as 1.5.
  // intervalHasChanged converts back.
  mFixInterval->setText(QString::number(sal::NQLSettings::getTimeIntervalBetweenFixes() / 60.0));
  mPDEIP->setText(mDevice ? QString::fromStdString(mDevice->getPDE_IPAddress()) : QString());
  mPDEPort->setText(mDevice ? QString::fromStdString(mDevice->getPDE_Port()) : QString());
  mSearchLocations->setCurrentIndex(Mapping_Service_Index(sal::NQLSettings::getDefaultMappingService()));
  mCardStatus->setText(mDevice && mDevice->isSDKStarted() ? "Ready" : "No Card");

  // The order matters: mDevice is tested before it is dereferenced. One failed condition, such as
  // roaming, disables the whole set of GPS controls.
  const bool usable = sal::NQLSettings::isGPSEnabledOnDevice() && mDevice && mDevice->isGPSSupported() &&
                      !mDevice->isRoaming();
  setControlsEnabled(usable);
  updateGPSButtons();
}

void NQLGPSWindowController::setControlsEnabled(bool enabled) {
  // The Connect button is left out because updateGPSButtons enables it by connection state, so it
  // can still be used when GPS is not usable.
  for (QWidget* w : std::initializer_list<QWidget*>{mAutonomousRow, mAssistedRow, mFixControlGPS, mGPSApplications,
                                                    mLaunchButton, mNMEAPort, mPDEIP, mPDEPort, mFixInterval,
                                                    mSetPDPIP, mNMEAControlGPS, mSearchFor, mSearchLocations, mSearchGo})
    w->setEnabled(enabled);
}

void NQLGPSWindowController::updateGPSButtons() {
  if (!window()) return;
  // The two flags record what each caption promises, and the click handlers in loadWindow follow
  // them. A click therefore does what the button says, even if the state changed since the last
  // refresh.
  mNMEAButtonStarts = !(mDevice && mDevice->isNMEAStreamingOn());
  mNMEAControlGPS->setText(mNMEAButtonStarts ? "Start GPS" : "Stop GPS");
  mFixButtonActivates = GPSManager::sharedGPSManager().getGPS_Mode() == 0;
  mFixControlGPS->setText(mFixButtonActivates ? "Activate GPS" : "Deactivate GPS");
  mConnectButton->setEnabled(!(mDevice && mDevice->isConnected()));
}

// --- actions

int NQLGPSWindowController::connectionMode() { return mDevice ? mDevice->getConnectionMode() : 0; }

// Shows the alert itself, so callers just stop on true. Without a device the mode counts as 0 and
// nothing is refused.
bool NQLGPSWindowController::refuseInEVDOOnlyMode() {
  if (connectionMode() != 2) return false;
  Show_Dialog_Alert({"GPS Disabled", "GPS Will not work in EVDO Only mode", true, false});
  return true;
}

void NQLGPSWindowController::activateGPS() {
  // Short-circuiting keeps the privacy question from appearing after a refusal. GPS is started
  // only if the answer is yes and lockGPS(false) then returns 0; the buttons are refreshed on
  // every outcome.
  if (!refuseInEVDOOnlyMode() && NQLPrivacyWindowController::runModal_GPS_FUNC_PCA()) {
    if (mDevice && mDevice->lockGPS(false) == 0) {
      GPSManager& manager = GPSManager::sharedGPSManager();
      if (mAutonomousRow->isChecked()) manager.startAutonomousGPS();
      else manager.startAssistedGPS();
    }
  }
  updateGPSButtons();
}

void NQLGPSWindowController::deactivateGPS() {
  GPSManager::sharedGPSManager().stopGPS();
  updateGPSButtons();
}

void NQLGPSWindowController::startGPS() {
  if (mDevice && !refuseInEVDOOnlyMode()) {
    GPSManager& manager = GPSManager::sharedGPSManager();
    // With a GPS mode already set the privacy question is skipped; it is asked only when starting
    // from mode 0.
    if (manager.getGPS_Mode() != 0 || NQLPrivacyWindowController::runModal_GPS_FUNC_PCA()) {
      // The mode is 2 for autonomous and 1 for assisted, and is set before streaming starts.
      manager.setGPS_Mode(mAutonomousRow->isChecked() ? 2 : 1);
      manager.startNMEA(nullptr);
    }
  }
  updateGPSButtons();
}

void NQLGPSWindowController::stopGPS() {
  GPSManager::sharedGPSManager().stopGPS();
  updateGPSButtons();
}

void NQLGPSWindowController::establishDataConnection() {
  devices::NQLDeviceManager::sharedDeviceManager().connectWithProfile(fnd::Value(), true, "CDMA Devices");
  updateGPSButtons();
}

void NQLGPSWindowController::setPDPIP() {
  // Both fields must be filled before the user is even asked. Only answer 1 writes to the device;
  // any other answer leaves it unchanged.
  if (!mDevice || mPDEIP->text().isEmpty() || mPDEPort->text().isEmpty()) return;
  const int answer = Show_Dialog_Alert({"Warning!",
                                        "Changing these values cannot be undone and will break GPS functionality if "
                                        "the values are wrong. Are you sure you want to set the values?",
                                        false, true, "Cancel", "Set Values"});
  if (answer == 1) mDevice->setPDE_IP(mPDEIP->text().toStdString(), fnd::intValue(mPDEPort->text().toStdString()));
}

void NQLGPSWindowController::goLocation() {
  if (refuseInEVDOOnlyMode()) return;
  // An empty search field still yields a present, empty term, so the lookup is not stopped by the
  // missing-term check.
  doMapClickWithIndex(mSearchLocations->currentIndex(), mSearchFor->text().toStdString(), mDevice);
}

void NQLGPSWindowController::launchApplication() {
  if (refuseInEVDOOnlyMode()) return;
  auto* role = app::Controller_Profiles_And_Gps();
  Drawer_Manager_Services* drawer = role ? role->Get_Dropdown_Drawer_Manager() : nullptr;
  const int index = mGPSApplications->currentIndex();
  // An empty list gives index -1, which must not reach the unsigned conversion.
  if (drawer && index >= 0) drawer->Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t(index));
}

void NQLGPSWindowController::checkDynamicUI() {
  if (!window()) return;
  if (!mDevice || !mDevice->isSDKStarted()) {
    // Deferred because this runs inside the timer's callback, while the alert blocks and closing
    // tears that timer down. The shared pointer is read again when the call runs, since the window
    // may have gone by then.
    Dialog_Loop().performAfterDelay(0.0, [] {
      if (Shared()) Shared()->alertUserAndCloseWindow();
    });
  }
  GPSManager& manager = GPSManager::sharedGPSManager();
  if (manager.getGPS_Mode() != 0) {
    const fnd::Value fix = manager.getCurrentFixGPS();
    // Each value is written only if the fix contains it, so a partial fix keeps the earlier text
    // of the others. When the mode returns to 0 the last position also stays, and only the session
    // text changes to "None".
    if (fix.contains("Latitude")) mLatitude->setText(QString::fromStdString(Text_Of(fix["Latitude"])));
    if (fix.contains("Longitude")) mLongitude->setText(QString::fromStdString(Text_Of(fix["Longitude"])));
    if (fix.contains("Elevation Feet"))
      mAltitude->setText(QString::fromStdString(Text_Of(fix["Elevation Feet"]) + " ft"));
    if (fix.contains("Speed MPH"))
      mSpeed->setText(QString::fromStdString(fmt::format("{:.1f} mph", Number_Of(fix["Speed MPH"]))));
    if (fix.contains("Heading"))
      mDirection->setText(QString::fromStdString(fmt::format("{:.3f}", Number_Of(fix["Heading"]))));
    if (fix.contains("NMEA Port")) mGPSPort->setText(QString::fromStdString(Text_Of(fix["NMEA Port"])));
    mGPSSession->setText("Active");
  } else {
    mGPSSession->setText("None");
  }
  updateGPSButtons();
}

void NQLGPSWindowController::intervalHasChanged() {
  if (!window()) return;
  const double minutes = fnd::doubleValue(mFixInterval->text().toStdString());
  // Values below one minute are not stored: 0.5 is ignored, while 2 is saved as 120 seconds. The
  // refill afterwards shows the value as stored.
  if (minutes < 1.0) return;
  sal::NQLSettings::setTimeIntervalBetweenFixes(minutes * 60.0);
  updateStaticValues();
}

void NQLGPSWindowController::startTimer() {
  if (!sal::NQLSettings::isGPSEnabledOnDevice() || (mDevice && mDevice->isRoaming())) return;
  // Clears the previous timer and signal connection first; otherwise reopening the window would
  // refresh twice a second and save each edit twice.
  stopTimer();
  GPSManager::sharedGPSManager().setFixNeeded();
  mGPSWindowTimer = Dialog_Loop().scheduleTimer(1.0, true, [this](fnd::Timer&) { checkDynamicUI(); });
  // The field is its own context object, which lets stopTimer remove this connection by naming it
  // as receiver.
  QObject::connect(mFixInterval, &QLineEdit::editingFinished, mFixInterval, [this] { intervalHasChanged(); });
}

// May be called before the widgets exist, or repeatedly, as the destructor does after a normal
// close; both pointers are tested first.
void NQLGPSWindowController::stopTimer() {
  if (mFixInterval) QObject::disconnect(mFixInterval, &QLineEdit::editingFinished, mFixInterval, nullptr);
  if (mGPSWindowTimer) mGPSWindowTimer->invalidate();
  mGPSWindowTimer.reset();
}

void NQLGPSWindowController::alertUserAndCloseWindow() {
  Show_Dialog_Alert({"Device Removed", "The ##GPS window will close because the device has been removed.", true, false});
  close();
}

void NQLGPSWindowController::windowWillClose() {
  // Guards against a second close notification, which would save again and could release the
  // controller twice.
  if (mClosing) return;
  mClosing = true;
  stopTimer();
  if (window()) {
    // The mode has to be saved before intervalHasChanged, whose refill sets the radio buttons from
    // the stored setting and would discard the user's choice.
    sal::NQLSettings::changeOperatingMode(fnd::Value(mAutonomousRow->isChecked() ? k_Autonomous : k_Assisted));
    intervalHasChanged();
  }
  if (Shared().get() == this) Forget_Shared();
}

QWidget* NQLGPSWindowController::loadWindow() {
  QWidget* dialog = makeDialog("GPS");
  auto* layout = new QVBoxLayout(dialog);

  // Widgets are created without a parent; adding them to layouts that end up in the dialog hands
  // them to Qt's parent ownership, so the member pointers do not own them. The labels stay empty
  // until the first fill or refresh.
  auto* status = new QGroupBox("Status");
  auto* statusForm = new QFormLayout(status);
  statusForm->addRow("Card Status:", mCardStatus = Value_Label("mCardStatus"));
  statusForm->addRow("GPS Session:", mGPSSession = Value_Label("mGPSSession"));
  statusForm->addRow("GPS Port:", mGPSPort = Value_Label("mGPSPort"));
  mConnectButton = makeButton("Connect", "mConnectButton", [this] { establishDataConnection(); });
  statusForm->addRow("", mConnectButton);

  auto* fix = new QGroupBox("Position");
  auto* fixForm = new QFormLayout(fix);
  fixForm->addRow("Latitude:", mLatitude = Value_Label("mLatitude"));
  fixForm->addRow("Longitude:", mLongitude = Value_Label("mLongitude"));
  fixForm->addRow("Altitude:", mAltitude = Value_Label("mAltitude"));
  fixForm->addRow("Speed:", mSpeed = Value_Label("mSpeed"));
  fixForm->addRow("Direction:", mDirection = Value_Label("mDirection"));

  auto* top = new QHBoxLayout();
  top->addWidget(status);
  top->addWidget(fix);
  layout->addLayout(top);

  auto* control = new QGroupBox("GPS Control");
  auto* controlGrid = new QGridLayout(control);
  mAutonomousRow = new QRadioButton(k_Autonomous);
  mAutonomousRow->setObjectName("mGPSOperatingMode_0");
  mAssistedRow = new QRadioButton(k_Assisted);
  mAssistedRow->setObjectName("mGPSOperatingMode_1");
  // Ties the two radio buttons together so that exactly one stays chosen; the group belongs to the
  // control box.
  auto* matrix = new QButtonGroup(control);
  matrix->addButton(mAutonomousRow, 0);
  matrix->addButton(mAssistedRow, 1);
  controlGrid->addWidget(new QLabel("Operating Mode:"), 0, 0);
  controlGrid->addWidget(mAutonomousRow, 0, 1);
  controlGrid->addWidget(mAssistedRow, 1, 1);
  // The flag is read at click time, so one button serves both actions without being reconnected.
  mFixControlGPS = makeButton("Activate GPS", "mFixControlGPS", [this] {
    if (mFixButtonActivates) activateGPS();
    else deactivateGPS();
  });
  controlGrid->addWidget(mFixControlGPS, 0, 2);
  controlGrid->addWidget(new QLabel("Fix Interval (minutes):"), 2, 0);
  // Its editing signal is not connected here but in startTimer, so edits are saved at once only
  // while the refresh timer is set up.
  mFixInterval = new QLineEdit();
  mFixInterval->setObjectName("mFixInterval");
  controlGrid->addWidget(mFixInterval, 2, 1);
  controlGrid->addWidget(new QLabel("NMEA Port:"), 3, 0);
  mNMEAPort = new QLineEdit();
  mNMEAPort->setObjectName("mNMEAPort");
  mNMEAPort->setReadOnly(true);
  controlGrid->addWidget(mNMEAPort, 3, 1);
  mNMEAControlGPS = makeButton("Start GPS", "mNMEAControlGPS", [this] {
    if (mNMEAButtonStarts) startGPS();
    else stopGPS();
  });
  controlGrid->addWidget(mNMEAControlGPS, 3, 2);
  controlGrid->addWidget(new QLabel("PDE Address / Port:"), 4, 0);
  auto* pde = new QHBoxLayout();
  mPDEIP = new QLineEdit();
  mPDEIP->setObjectName("mPDEIP");
  mPDEPort = new QLineEdit();
  mPDEPort->setObjectName("mPDEPort");
  mPDEPort->setMaximumWidth(70);
  pde->addWidget(mPDEIP);
  pde->addWidget(mPDEPort);
  controlGrid->addLayout(pde, 4, 1);
  mSetPDPIP = makeButton("Set", "mSetPDPIP", [this] { setPDPIP(); });
  controlGrid->addWidget(mSetPDPIP, 4, 2);
  layout->addWidget(control);

  auto* search = new QGroupBox("Search Nearby");
  auto* searchRow = new QHBoxLayout(search);
  mSearchFor = new QLineEdit();
  mSearchFor->setObjectName("mSearchFor");
  mSearchFor->setPlaceholderText("Search for");
  mSearchLocations = new QComboBox();
  mSearchLocations->setObjectName("mSearchLocations");
  // Items are added in table order because goLocation passes the current position straight on as
  // the service index.
  for (const char* name : kMappingServices) mSearchLocations->addItem(name);
  mSearchGo = makeButton("Go", "mSearchGo", [this] { goLocation(); });
  searchRow->addWidget(mSearchFor, 1);
  searchRow->addWidget(mSearchLocations);
  searchRow->addWidget(mSearchGo);
  layout->addWidget(search);

  auto* apps = new QGroupBox("GPS Applications");
  auto* appsRow = new QHBoxLayout(apps);
  mGPSApplications = new QComboBox();
  mGPSApplications->setObjectName("mGPSApplications");
  mLaunchButton = makeButton("Launch", "mLaunchButton", [this] { launchApplication(); });
  appsRow->addWidget(mGPSApplications, 1);
  appsRow->addWidget(mLaunchButton);
  layout->addWidget(apps);
  return dialog;
}

}  // namespace pgs
