/*
 * Shows a modem's identity and its connection values in two tabs, and turns them into text for the
 * clipboard. sharedWindowController keeps one window per hardware category in a map; a new one is
 * recorded, built, filled through setCurrentDeviceController and then refreshed by a repeating
 * timer. The timer callback holds a bare pointer to the window, so the timer has to stop before
 * the window is deleted. Closing takes the window out of the map at once but deletes it on a later
 * run loop turn.
 */
#include "profiles_and_gps/device_windows/NQLMobileInfoWindowController.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "devices/DeviceController.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

namespace pgs {

namespace {

// Owns the open windows, keyed by hardware category. sharedWindowController adds an entry and
// windowWillClose takes it out, so a found entry means the window has not been closed yet.
std::map<std::string, std::unique_ptr<NQLMobileInfoWindowController>>& Windows() {
  // Kept past the end of the program: a window must not be destroyed after the application object.
  static auto* windows = new std::map<std::string, std::unique_ptr<NQLMobileInfoWindowController>>();
  return *windows;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
// A value the device does not have becomes empty text.
QString Q(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or("")); }

// field is a reference to the caller's pointer, so the call itself sets the member, such as mESN.
// Read-only fields still let the user select and copy their text. The returned caption is kept by
// callers that change it or read it later.
QLabel* Row(QFormLayout* form, const char* label, const char* labelName, QLineEdit*& field, const char* name) {
  auto* title = new QLabel(QString::fromUtf8(label));
  title->setObjectName(labelName);
  field = new QLineEdit();
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setMinimumWidth(260);
  form->addRow(title, field);
  return title;
}

std::string Text(const QLineEdit* field) { return field ? field->text().toStdString() : std::string(); }
std::string Text(const QLabel* label) { return label ? label->text().toStdString() : std::string(); }

}  // namespace

// A timer left running would call updateDynamicValues on a destroyed object.
NQLMobileInfoWindowController::~NQLMobileInfoWindowController() { stopTimer(); }

NQLMobileInfoWindowController* NQLMobileInfoWindowController::existing(const std::string& category) {
  auto it = Windows().find(category);
  return it == Windows().end() ? nullptr : it->second.get();
}

// Without a device the category is "Unknown". An open window of the same category is only shown
// again: it keeps the device it was opened with, even if another one is passed in.
NQLMobileInfoWindowController* NQLMobileInfoWindowController::sharedWindowController(devices::DeviceController* device) {
  const std::string category = device ? device->getHardwareCatagory() : std::string("Unknown");
  if (NQLMobileInfoWindowController* open = existing(category)) {
    open->showWindow();
    return open;
  }
  auto made = std::make_unique<NQLMobileInfoWindowController>();
  NQLMobileInfoWindowController* controller = made.get();
  controller->mCategory = category;
  // Ownership moves to the map here, so the plain pointer is used from now on. The entry must
  // exist before the window can close, because windowWillClose finds it by mCategory.
  Windows()[category] = std::move(made);
  controller->window();
  controller->setCurrentDeviceController(device);
  controller->startTimer();
  controller->showWindow();
  return controller;
}

void NQLMobileInfoWindowController::setCurrentDeviceController(devices::DeviceController* device) {
  Device_Window::setCurrentDeviceController(device);
  // The fields and tabs below are created by loadWindow, so nothing is filled without a window.
  if (!window()) return;
  mTabView->setCurrentIndex(0);
  updateStaticValues();
  updateDynamicValues();
}

void NQLMobileInfoWindowController::updateStaticValues() {
  devices::DeviceController* d = mDevice;
  if (!d || !window()) return;
  d->refreshDeviceInformation();
  mDeviceName->setText(Q(d->productNameForDisplay()));
  mDeviceDescription->setText(Q(d->productName()));
  mManufacturer->setText(Q(d->manufacturer()));
  mModemModel->setText(Q(d->deviceModel()));
  // Revision and Firmware Version show the same device value.
  mRevision->setText(Q(d->firmwareVersion()));
  mFirmwareVersion->setText(Q(d->firmwareVersion()));
  const std::string meid = d->MEID();
  // One row serves both identifiers: the MEID is preferred, and the ESN takes its place when the
  // MEID reads "Unknown". The caption changes along with the value, and copyData_CDMA reads it
  // back so that the copied line carries the right name.
  if (meid != "Unknown") {
    mESNLabel->setText(Q(Localized("kMEIDTitle", "MEID")));
    mESN->setText(Q(meid));
  } else {
    mESNLabel->setText(Q(Localized("kESNTitle", "ESN")));
    mESN->setText(Q(d->ESN()));
  }
  mTechnology->setText(Q(d->serviceType()));
  mHardwareVersion->setText(Q(d->hardwareVersion()));
  mModemPort->setText(Q(d->modemPort()));
  mUserName->setText(Q(d->getNai()));
  mPhoneNumber->setText(Q(stripDigitsFrom(d->MDN())));
  mHomeCarrierName->setText(Q(d->homeCarrier()));
  mHomeCarrierID->setText(QString::number(d->homeSystemID()));
  mPRLVersion->setText(Q(d->PRLVersion()));
  mIMSI->setText(Q(stripDigitsFrom(d->MSID())));
  // These four rows get no value here, so they are hidden. setRowVisible hides the caption
  // together with the field.
  for (QLineEdit* hidden : {mOSValue, mDriverValue, mSerialNumberValue, mIMEIValue}) mDeviceForm->setRowVisible(hidden, false);
}

// Runs once when the device is set and then on each timer tick, so it must cope with a missing
// device or window.
void NQLMobileInfoWindowController::updateDynamicValues() {
  devices::DeviceController* d = mDevice;
  if (!d || !window()) return;
  d->refreshDeviceInformation();
  mNetworkName->setText(Q(d->networkName()));
  // No system reads as all ones: -1, or 65535 from a card that answers in 16 bits.
  const int system = d->systemID();
  mSystemID->setText(system == -1 || system == 0xFFFF ? QString() : QString::number(system));
  const std::string connected = d->isConnectedAsString();
  // The state text is both the lookup key and the fallback.
  mIsConnected->setText(Q(Localized(connected, connected)));
  mIsRoaming->setText(Q(d->isRoamingAsString()));
  mMIPError->setText(QString::number(d->lastMIPError()));
  mSignalStrength->setText(Q(d->signalStrengthAsString()));
  mDataSent->setText(Q(d->getBytesSentAsString()));
  mDataReceived->setText(Q(d->getBytesReceivedAsString()));
  // The addresses are read before the two getters are asked. An empty answer leaves the field as
  // it is, so the last known address stays on display.
  d->readNetworkAddresses();
  if (std::string ip = d->getIPAddress(); !ip.empty()) mIPAddress->setText(Q(ip));
  if (std::string gateway = d->getGatewayAddress(); !gateway.empty()) mGatewayAddress->setText(Q(gateway));
  // The row is shown or hidden on each pass, following what the device reports. The mode is asked
  // for only when dual mode is supported.
  const bool dual = d->supportsDualMode();
  if (dual) mNetworkWorkmode->setText(QString::number(d->deviceTrueWorkMode()));
  mNetworkForm->setRowVisible(mNetworkWorkmode, dual);
}

// Stops the old timer first, so a second call never leaves two timers refreshing the same window.
// The new one repeats every second.
void NQLMobileInfoWindowController::startTimer() {
  stopTimer();
  mDisplayDynamicDataTimer = Dialog_Loop().scheduleTimer(1.0, true, [this](fnd::Timer&) { updateDynamicValues(); });
}

// Does nothing without a timer, so the OK button, windowWillClose and the destructor can each call
// it, in turn, for the same window.
void NQLMobileInfoWindowController::stopTimer() {
  if (mDisplayDynamicDataTimer) mDisplayDynamicDataTimer->invalidate();
  mDisplayDynamicDataTimer.reset();
}

void NQLMobileInfoWindowController::okButtonClick() {
  stopTimer();
  close();
}

// Only the device tab has a help page of its own; on the network tab, or before the tabs exist, no
// anchor is given.
std::optional<std::string> NQLMobileInfoWindowController::getHelpAnchor() const {
  if (mTabView && mTabView->currentWidget() == mDeviceTab) return std::string("Device_Properties_3G");
  return std::nullopt;
}

void NQLMobileInfoWindowController::windowWillClose() {
  stopTimer();
  auto it = Windows().find(mCategory);
  // A window no longer in the map, or replaced there by a newer one of the same category, must not
  // be released. This also keeps a second close notice from scheduling a second delete.
  if (it == Windows().end() || it->second.get() != this) return;
  // release() comes before erase(), otherwise erasing the entry would delete this object while its
  // own method is still running. With the entry gone, opening the same category again builds a
  // fresh window even if the old one still awaits deletion.
  auto* self = it->second.release();
  Windows().erase(it);
  // The delete waits until the closing code has returned. The mode set covers modal loops too, so
  // it is not held up while a modal dialog is open.
  Dialog_Loop().performAfterDelay(0.0, [self] { delete self; }, fnd::ModeSet::DefaultAndModal());
}

void NQLMobileInfoWindowController::copyButtonClick() {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(copyText()));
}

std::string NQLMobileInfoWindowController::copyText() const {
  std::string text = "Copy results:->\n\n";
  copyData_CDMA(text);
  return text;
}

// Writes one line per value, caption and value separated by a tab: "Roaming" with "No" becomes
// Roaming, tab, No. Most values are taken from the fields, so the text matches what the window
// shows; an empty line separates the device values from the network values.
void NQLMobileInfoWindowController::copyData_CDMA(std::string& text) const {
  auto line = [&text](const std::string& label, const std::string& value) { text += label + "\t" + value + "\n"; };
  // isHidden tells whether the widget itself was hidden, not whether it can be seen now. isVisible
  // would be false for fields on the tab that is not in front, and their lines would be lost.
  auto shown = [](const QWidget* w) { return w && !w->isHidden(); };
  line("Device name", Text(mDeviceName));
  line("Device Description", Text(mDeviceDescription));
  line("Manufacturer", Text(mManufacturer));
  line("Modem Model", Text(mModemModel));
  line("Revision", Text(mRevision));
  if (shown(mESN)) line(Text(mESNLabel), Text(mESN));
  if (shown(mTechnology)) line("Technology", Text(mTechnology));
  line("Firmware Version", Text(mFirmwareVersion));
  line("Hardware Version", Text(mHardwareVersion));
  line("Modem Port", Text(mModemPort));
  line("User Name", Text(mUserName));
  line("Phone Number", Text(mPhoneNumber));
  if (shown(mHomeCarrierName)) line("Home Carrier Name", Text(mHomeCarrierName));
  if (shown(mHomeCarrierID)) line("Home Carrier ID", Text(mHomeCarrierID));
  if (shown(mPRLVersion)) line("Prl version ID", Text(mPRLVersion));
  line("Imsi", Text(mIMSI));
  text += "\n";
  line("Network Name", Text(mNetworkName));
  line(Text(mSystemIDLabel), Text(mSystemID));
  line(Text(mIsConnectedLabel), Text(mIsConnected));
  line("Roaming", Text(mIsRoaming));
  if (shown(mMIPError)) line("MIP error", Text(mMIPError));
  // These three values come from the device at the moment of copying, so they can be newer than
  // the fields, which are up to a tick old. They are left out when there is no device.
  if (mDevice) {
    text += "Signal strength (dBm)\t" + std::to_string(mDevice->signalStrength()) + " dBm\n";
    text += "Data sent\t" + mDevice->getBytesSentAsString() + "\n";
    text += "Data received\t" + mDevice->getBytesReceivedAsString() + "\n";
  }
  line("IP Address", Text(mIPAddress));
  line("Gateway address", Text(mGatewayAddress));
  if (mDevice && mDevice->supportsDualMode()) line("Workmode", Text(mNetworkWorkmode));
}

// Creates the widgets that the update and copy methods use. Parents own them through the Qt
// layouts and tabs, so the members are plain pointers that must not be deleted here.
QWidget* NQLMobileInfoWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Modem Information");
  auto* layout = new QVBoxLayout(dialog);
  mTabView = new QTabWidget();
  mTabView->setObjectName("mTabView");
  mDeviceTab = new QWidget();
  mDeviceTab->setObjectName("mDeviceTab");
  // The form layout is kept as a member because rows are hidden through it, not through the
  // fields.
  mDeviceForm = new QFormLayout(mDeviceTab);
  QFormLayout* f = mDeviceForm;
  Row(f, "Device Name:", "mDeviceNameLabel", mDeviceName, "mDeviceName");
  Row(f, "Description:", "mDeviceDescriptionLabel", mDeviceDescription, "mDeviceDescription");
  Row(f, "Manufacturer:", "mManufacturerLabel", mManufacturer, "mManufacturer");
  Row(f, "Modem Model:", "mModemModelLabel", mModemModel, "mModemModel");
  Row(f, "Revision:", "mRevisionLabel", mRevision, "mRevision");
  // The caption is only a start value; updateStaticValues sets it to the MEID or ESN title.
  mESNLabel = Row(f, "ESN", "mESNLabel", mESN, "mESN");
  Row(f, "Technology:", "mTechnologyLabel", mTechnology, "mTechnology");
  Row(f, "Firmware Version:", "mFirmwareVersionLabel", mFirmwareVersion, "mFirmwareVersion");
  Row(f, "Hardware Version:", "mHardwareVersionLabel", mHardwareVersion, "mHardwareVersion");
  Row(f, "Modem Port:", "mModemPortLabel", mModemPort, "mModemPort");
  Row(f, "User Name:", "mUserNameLabel", mUserName, "mUserName");
  Row(f, "Phone Number:", "mPhoneNumberLabel", mPhoneNumber, "mPhoneNumber");
  Row(f, "Home Carrier Name:", "mHomeCarrierNameLabel", mHomeCarrierName, "mHomeCarrierName");
  Row(f, "Home Carrier ID:", "mHomeCarrierIDLabel", mHomeCarrierID, "mHomeCarrierID");
  Row(f, "PRL Version:", "mPRLVersionLabel", mPRLVersion, "mPRLVersion");
  Row(f, "IMSI:", "mIMSILabel", mIMSI, "mIMSI");
  // The rows from here to IMEI are created although updateStaticValues hides them, since that call
  // needs their fields to exist.
  mOSLabel = Row(f, "OS:", "mOSLabel", mOSValue, "mOSValue");
  mDriverLabel = Row(f, "Driver:", "mDriverLabel", mDriverValue, "mDriverValue");
  mSerialNumberLabel = Row(f, "Serial Number:", "mSerialNumberLabel", mSerialNumberValue, "mSerialNumberValue");
  mIMEILabel = Row(f, "IMEI:", "mIMEILabel", mIMEIValue, "mIMEIValue");
  mTabView->addTab(mDeviceTab, "Device");

  mNetworkTab = new QWidget();
  mNetworkTab->setObjectName("mNetworkTab");
  mNetworkForm = new QFormLayout(mNetworkTab);
  QFormLayout* n = mNetworkForm;
  Row(n, "Network Name:", "mNetworkNameLabel", mNetworkName, "mNetworkName");
  mSystemIDLabel = Row(n, "System ID", "mSystemIDLabel", mSystemID, "mSystemID");
  mIsConnectedLabel = Row(n, "Connected", "mIsConnectedLabel", mIsConnected, "mIsConnected");
  Row(n, "Roaming:", "mIsRoamingLabel", mIsRoaming, "mIsRoaming");
  Row(n, "MIP Error:", "mMIPErrorLabel", mMIPError, "mMIPError");
  Row(n, "Signal Strength:", "mSignalStrengthLabel", mSignalStrength, "mSignalStrength");
  Row(n, "Data Sent:", "mDataSentLabel", mDataSent, "mDataSent");
  Row(n, "Data Received:", "mDataReceivedLabel", mDataReceived, "mDataReceived");
  Row(n, "IP Address:", "mIPAddressLabel", mIPAddress, "mIPAddress");
  Row(n, "Gateway Address:", "mGatewayAddressLabel", mGatewayAddress, "mGatewayAddress");
  mNetworkWorkmodeLabel = Row(n, "Workmode:", "mNetworkWorkmodeLabel", mNetworkWorkmode, "mNetworkWorkmode");
  mTabView->addTab(mNetworkTab, "Network");
  layout->addWidget(mTabView);

  auto* row = new QHBoxLayout();
  row->addWidget(makeButton("Copy", "mCopyButton", [this] { copyButtonClick(); }));
  row->addStretch(1);
  QPushButton* ok = makeButton("OK", "mOKButton", [this] { okButtonClick(); });
  ok->setDefault(true);
  row->addWidget(ok);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
