/*
 * Displays the network, device and radio state of a WiMAX modem in a three-tab modal window and
 * keeps it current with a repeating timer. loadSettings fills everything once and starts the
 * timer; each tick runs updateDynamicValues, which repeats the parts that change. Both go through
 * liveDevice first, which lets go of the modem and blanks the window once its SDK has stopped.
 * Base stations are copied into mWimaxBaseStationInfo, and the table is rebuilt from that copy,
 * with baseStationCellText formatting each cell. Closing the window stops the timer and ends the
 * modal run.
 */
#include "wimax/NQLDeviceSettingsWiMAX.h"

#include <fmt/format.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "controller_api/Controller_Services.h"
#include "devices/HardwareTreeServices.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"
#include "wimax/NQLAdvancedWiMAXInfoWindowController.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Base_Station.h"

namespace wimax {

namespace {

// localisedFormat treats this marker like an empty text: either one means the built-in fallback is
// used.
constexpr const char* kNoText = "#####";

QLineEdit* valueField(QFormLayout* form, const char* label, const char* name) {
  auto* field = new QLineEdit();
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setMinimumWidth(220);
  form->addRow(QString::fromUtf8(label), field);
  return field;
}

// Accepts a null field, so a value can be set before the widgets have been built.
void setText(QLineEdit* field, const std::string& text) {
  if (field) field->setText(QString::fromStdString(text));
}

// A number's text as a number object gives it: integers in decimal, reals in their shortest form.
std::string numberText(const fnd::Value& value) {
  // A boolean prints as 1 or 0. A value that is neither boolean nor integer has to be a real,
  // because the last line dereferences getReal() without testing it; baseStationCellText checks
  // isNumber() before calling.
  if (value.isBool()) return *value.getBool() ? "1" : "0";
  if (value.isInteger()) return fmt::format("{}", *value.getInteger());
  return fmt::format("{}", *value.getReal());
}

// The localised text of `key`, or `fallback` when the application has none.
std::string localisedFormat(const char* key, const char* fallback) {
  std::string text = app::Controller_Text(key);
  return text.empty() || text == kNoText ? fallback : text;
}

// Replaces the first "%x" or "%X" of a format with the number in hexadecimal (the format is only
// searched, never interpreted).
std::string hexFormat(const std::string& format, std::int64_t number) {
  // Keeps the low 32 bits, so a negative number prints as its two's complement: -1 becomes
  // ffffffff.
  const auto value = static_cast<std::uint32_t>(number);
  // With "0x%x" and 255 the match is at i = 2, giving "0x" + "ff" + "" = "0xff"; "%X" would give
  // "FF". Comparing i + 1 with the size keeps the look-ahead in range and avoids the unsigned wrap
  // that size() - 1 would have for an empty format.
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] == 'x' || format[i + 1] == 'X')
      return format.substr(0, i) + (format[i + 1] == 'x' ? fmt::format("{:x}", value) : fmt::format("{:X}", value)) +
             format.substr(i + 2);
  }
  // A format without a hexadecimal placeholder comes back unchanged, and the number is not shown.
  return format;
}

// "12345678" becomes "5678", while a text of four characters or fewer, such as "1234", is returned
// whole.
std::string withoutFirstFour(const std::string& text) { return text.size() > 4 ? text.substr(4) : text; }

}  // namespace

NQLDeviceSettingsWiMAX::NQLDeviceSettingsWiMAX(fnd::RunLoop* loop)
    : sal::NQLDeviceSettings(nibName()), mLoop(loop ? loop : &fnd::RunLoop::main()) {}

// The timer callback captures this, so the timer must not outlive the object, even if the window
// was never closed.
NQLDeviceSettingsWiMAX::~NQLDeviceSettingsWiMAX() { stopTimer(); }

const std::vector<std::string>& NQLDeviceSettingsWiMAX::baseStationColumns() {
  // These strings serve both as header labels and as the keys looked up in each station's
  // dictionary, so changing one also changes which value is found. Their order is the column order
  // used by reloadTable.
  static const std::vector<std::string> columns = {kBaseStationID, kNAPID, kCenterFrequency, kBandwidth,
                                                   kPreambleIndex, kRSS,   kCINR};
  return columns;
}

QWidget* NQLDeviceSettingsWiMAX::loadWindow() {
  QDialog* dialog = makeDialog(std::string());
  auto* outer = new QVBoxLayout(dialog);

  mtabView = new QTabWidget();
  mtabView->setObjectName("mtabView");
  outer->addWidget(mtabView);

  mNetworkTab = new QWidget();
  mNetworkTab->setObjectName("mNetworkTab");
  auto* network = new QFormLayout(mNetworkTab);
  mIPAddress = valueField(network, "IP Address:", "mIPAddress");
  mGateway = valueField(network, "Gateway:", "mGateway");
  mDNSServer = valueField(network, "DNS Server:", "mDNSServer");
  mDHCPServer = valueField(network, "DHCP Server:", "mDHCPServer");
  mWINSServer = valueField(network, "WINS Server:", "mWINSServer");
  mPacketsSent = valueField(network, "Packets Sent:", "mPacketsSent");
  mPacketsReceived = valueField(network, "Packets Received:", "mPacketsReceived");
  mBytesSent = valueField(network, "Bytes Sent:", "mBytesSent");
  mBytesReceived = valueField(network, "Bytes Received:", "mBytesReceived");
  mtabView->addTab(mNetworkTab, "Network");

  mDeviceTab = new QWidget();
  mDeviceTab->setObjectName("mDeviceTab");
  auto* device = new QFormLayout(mDeviceTab);
  mMACAddress = valueField(device, "MAC Address:", "mMACAddress");
  mFirmwareVersion = valueField(device, "Firmware Version:", "mFirmwareVersion");
  mBaseBandChip = valueField(device, "Baseband Chip:", "mBaseBandChip");
  mCalibrationStatus = valueField(device, "Calibration Status:", "mCalibrationStatus");
  mAntennaGainDiff = valueField(device, "Antenna Gain Differential:", "mAntennaGainDiff");
  mMACVersion = valueField(device, "MAC Version:", "mMACVersion");
  mLibraryVersion = valueField(device, "Library Version:", "mLibraryVersion");
  mDriverVersion = valueField(device, "Driver Version:", "mDriverVersion");
  mRFChipVersion = valueField(device, "RF Chip Version:", "mRFChipVersion");
  mAntennaCalibration = valueField(device, "Antenna Calibration:", "mAntennaCalibration");
  mTxPowerOffset = valueField(device, "Tx Power Offset:", "mTxPowerOffset");
  mAdvancedButton = new QPushButton("Advanced...");
  mAdvancedButton->setObjectName("mAdvancedButton");
  QObject::connect(mAdvancedButton, &QPushButton::clicked, [this] { clickAdvanced(); });
  device->addRow(QString(), mAdvancedButton);
  mtabView->addTab(mDeviceTab, "Device");

  mWimaxInfoTab = new QWidget();
  mWimaxInfoTab->setObjectName("mWimaxInfoTab");
  auto* info = new QVBoxLayout(mWimaxInfoTab);
  auto* radio = new QFormLayout();
  mRxPower = valueField(radio, "Rx Power (dBm):", "mRxPower");
  mTxPower = valueField(radio, "Tx Power (dBm):", "mTxPower");
  mCINR = valueField(radio, "CINR (dB):", "mCINR");
  mNAPID = valueField(radio, "NAP ID:", "mNAPID");
  mBSID = valueField(radio, "Base Station ID:", "mBSID");
  mPreambleIndex = valueField(radio, "Preamble Index:", "mPreambleIndex");
  info->addLayout(radio);
  // Starts with no rows; reloadTable sets the row count from the current station list.
  mWimaxInfoTable = new QTableWidget(0, static_cast<int>(baseStationColumns().size()));
  mWimaxInfoTable->setObjectName("mWimaxInfoTable");
  QStringList headers;
  for (const std::string& column : baseStationColumns()) headers << QString::fromStdString(column);
  mWimaxInfoTable->setHorizontalHeaderLabels(headers);
  mWimaxInfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mWimaxInfoTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mWimaxInfoTable->verticalHeader()->setVisible(false);
  mWimaxInfoTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  mWimaxInfoTable->horizontalHeader()->setStretchLastSection(true);
  info->addWidget(mWimaxInfoTable, 1);
  mtabView->addTab(mWimaxInfoTab, "WiMAX Info");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help);
  // Qt gives the Close button the reject role, so pressing it arrives as rejected; there is no
  // accept button to connect.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QWidget::close);
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, [this] { performHelp(); });
  outer->addWidget(buttons);
  dialog->resize(760, 480);
  return dialog;
}

// --- opening --------------------------------------------------------------------------------------

int NQLDeviceSettingsWiMAX::doModalWithDevice(const std::shared_ptr<WiMAXDeviceController>& device,
                                              fnd::RunLoop* loop) {
  // The controller lives on the stack just for the modal run; its destructor then stops the timer
  // if it is still running.
  NQLDeviceSettingsWiMAX settings(loop);
  return settings.runModalWithDevice(device);
}

int NQLDeviceSettingsWiMAX::doModalWithDeviceName(const std::string& name, const std::string& interfaceKey,
                                                  fnd::RunLoop* loop) {
  NQLDeviceSettingsWiMAX settings(loop);
  return settings.runModalWithDeviceName(name, interfaceKey);
}

void NQLDeviceSettingsWiMAX::loadSettingsWithDeviceName_withInterfaceKey(const std::string& name,
                                                                        const std::string& interfaceKey) {
  setDeviceName_withInterfaceKey(name, interfaceKey);
  setTitle(fnd::substitute("WiMAX: %@", name));
  loadSettings();
}

void NQLDeviceSettingsWiMAX::loadSettingsWithDevice(const std::shared_ptr<devices::DeviceController>& device) {
  // Returning here leaves the device unset, the window unfilled and the timer unstarted.
  if (!hasControllerAndBackPanel()) return;
  // Must come before loadSettings, which reads the modem through mWiMAXDevice.
  setDevice(device);
  setTitle("4G WiMAX Info");
  loadSettings();
}

void NQLDeviceSettingsWiMAX::setDevice(std::shared_ptr<devices::DeviceController> device) {
  // A controller of another type casts to null and is handled as no device: the fields are not
  // filled, though loadSettings still starts the timer.
  setCurrentDevice(std::dynamic_pointer_cast<WiMAXDeviceController>(device));
}

void NQLDeviceSettingsWiMAX::setCurrentDevice(std::shared_ptr<WiMAXDeviceController> device) {
  // The call is qualified because this class's own setDevice leads back here and would recurse
  // without end. It also has to precede the move below, which empties the parameter.
  sal::NQLDeviceSettings::setDevice(device);
  mWiMAXDevice = std::move(device);
  // Remembers whether the SDK was running, so that liveDevice can tell a modem that has gone away
  // from one that has not started yet.
  mDeviceWasStarted = mWiMAXDevice && mWiMAXDevice->isSDKStarted();
}

// --- loading and refreshing -----------------------------------------------------------------------

WiMAXDeviceController* NQLDeviceSettingsWiMAX::liveDevice() {
  // Returns the modem to read from, or null. A modem whose SDK has not started yet is still
  // returned; once it has been seen running, finding it stopped drops it for good. The reset may
  // destroy the controller, so callers should ask again on each pass instead of keeping the raw
  // pointer.
  if (!mWiMAXDevice) return nullptr;
  if (mDeviceWasStarted && !mWiMAXDevice->isSDKStarted()) {
    // The modem went away while the window was open.
    mWiMAXDevice.reset();
    // The base class was given the same device in setCurrentDevice, so its reference is released
    // as well.
    sal::NQLDeviceSettings::setDevice(nullptr);
    mDeviceWasStarted = false;
    clearFields();
    mWimaxBaseStationInfo.clear();
    reloadTable();
    return nullptr;
  }
  // Latches the first sighting of a running SDK. If the window opens before the start, one tick
  // sets the flag and a later tick that finds the SDK stopped takes the branch above.
  if (!mDeviceWasStarted) mDeviceWasStarted = mWiMAXDevice->isSDKStarted();
  return mWiMAXDevice.get();
}

void NQLDeviceSettingsWiMAX::loadSettings() {
  // Without a window the widgets are null, and mAdvancedButton is used below without a check of
  // its own.
  if (!window()) return;
  configureBaseStationTableFontInformation();
  if (WiMAXDeviceController* device = liveDevice()) {
    showNetworkValues();
    // The versions, MAC address and calibration status are read only on loading;
    // updateDynamicValues does not repeat them.
    setText(mFirmwareVersion, device->firmwareVersion());
    setText(mDriverVersion, device->driverVersion());
    setText(mLibraryVersion, device->libraryVersion());
    setText(mBaseBandChip, device->basebandVersion());
    setText(mMACAddress, device->MACAddress());
    setText(mRFChipVersion, device->RFChipVersion());
    setText(mCalibrationStatus, device->calibrationStatus());
    setText(mMACVersion, device->MACVersion());
    showCalibrationValues();
    showRadioValues();
    mAdvancedButton->setHidden(true);
    refreshWimaxBaseStationInfo();
  }
  // Started even without a device; the ticks then return at once from updateDynamicValues.
  startTimer();
}

void NQLDeviceSettingsWiMAX::showNetworkValues() {
  // This method and the two below test the pointer only for null. Detecting a stopped SDK is left
  // to liveDevice, which loadSettings and updateDynamicValues call beforehand.
  WiMAXDeviceController* device = mWiMAXDevice.get();
  if (!device) return;
  device->readNetworkAddresses();
  setText(mIPAddress, device->getIPAddress());
  setText(mGateway, device->getGatewayAddress());
  setText(mDNSServer, device->getDNSServerAddresses());
  setText(mDHCPServer, device->getDHCPServer());
  setText(mWINSServer, device->getWINS());
  // The counters are written only while connected, so after a disconnect the last totals stay on
  // display until clearFields or a new connection.
  if (device->isConnected()) {
    setText(mBytesSent, computeStorageString(device->bytesSent()));
    setText(mBytesReceived, computeStorageString(device->bytesReceived()));
    setText(mPacketsSent, fmt::format("{}", device->packetsSent()));
    setText(mPacketsReceived, fmt::format("{}", device->packetsReceived()));
  }
}

void NQLDeviceSettingsWiMAX::showCalibrationValues() {
  WiMAXDeviceController* device = mWiMAXDevice.get();
  if (!device) return;
  setText(mAntennaGainDiff, device->antennaGainDifferential());
  setText(mAntennaCalibration, device->antennaCalibration());
  setText(mTxPowerOffset, device->TxPowerOffset());
}

void NQLDeviceSettingsWiMAX::showRadioValues() {
  WiMAXDeviceController* device = mWiMAXDevice.get();
  if (!device) return;
  setText(mRxPower, fmt::format("{}", device->signalStrength()));
  setText(mTxPower, fmt::format("{}", device->TxPower()));
  setText(mNAPID, fmt::format("{}", device->NAPID()));
  setText(mCINR, fmt::format("{}", device->CiNR()));
  // Trimmed the same way as the station ID column of the table, so the two can be compared by eye.
  setText(mBSID, withoutFirstFour(device->BSID()));
  setText(mPreambleIndex, fmt::format("{}", device->preamble()));
}

void NQLDeviceSettingsWiMAX::clearFields() {
  // A new value field has to be added to this list, or it would go on showing the text of a modem
  // that is gone. Fields not yet built are skipped.
  for (QLineEdit* field :
       {mIPAddress, mGateway, mDNSServer, mDHCPServer, mWINSServer, mPacketsSent, mPacketsReceived, mBytesSent,
        mBytesReceived, mMACAddress, mFirmwareVersion, mBaseBandChip, mCalibrationStatus, mAntennaGainDiff, mMACVersion,
        mLibraryVersion, mDriverVersion, mRFChipVersion, mAntennaCalibration, mTxPowerOffset, mRxPower, mTxPower, mNAPID,
        mCINR, mBSID, mPreambleIndex})
    if (field) field->clear();
}

void NQLDeviceSettingsWiMAX::updateDynamicValues() {
  if (!liveDevice()) return;
  showNetworkValues();
  showCalibrationValues();
  showRadioValues();
  refreshWimaxBaseStationInfo();
}

void NQLDeviceSettingsWiMAX::startTimer() {
  // Repeated loading keeps the running timer instead of adding a second one; a timer that has been
  // invalidated is replaced.
  if (mUpdateTimer && mUpdateTimer->isValid()) return;
  // Scheduled for the modal mode too, because the window is run modally and the values have to
  // keep updating during that run.
  mUpdateTimer = mLoop->scheduleTimer(
      1.0, true, [this](fnd::Timer&) { updateDynamicValues(); }, fnd::ModeSet::DefaultAndModal());
}

void NQLDeviceSettingsWiMAX::stopTimer() {
  // Invalidated before the reference is dropped, since letting go of this pointer alone need not
  // unschedule the timer.
  if (mUpdateTimer) mUpdateTimer->invalidate();
  mUpdateTimer.reset();
}

bool NQLDeviceSettingsWiMAX::isTimerRunning() const { return mUpdateTimer && mUpdateTimer->isValid(); }

void NQLDeviceSettingsWiMAX::windowWillClose() {
  // The timer goes first so that no further tick refills the list being cleared. The table itself
  // is not rebuilt, as the window is closing.
  stopTimer();
  mWimaxBaseStationInfo.clear();
  stopModal();
}

// --- texts ------------------------------------------------------------------------------------------

std::string NQLDeviceSettingsWiMAX::computeStorageString(std::uint64_t bytes) {
  // Units are powers of 1024 and the largest one that fits is used: 1023 gives "1023 B" and 1536
  // gives "1.5 KB". Rounding comes after the unit is chosen, so 1048575, one byte short of a
  // megabyte, shows as "1024.0 KB".
  constexpr std::uint64_t kGB = 1ull << 30, kMB = 1ull << 20, kKB = 1024;
  if (bytes >= kGB) return fmt::format("{:.1f} GB", static_cast<float>(bytes) / static_cast<float>(kGB));
  if (bytes >= kMB) return fmt::format("{:.1f} MB", static_cast<float>(bytes) / static_cast<float>(kMB));
  if (bytes >= kKB) return fmt::format("{:.1f} KB", static_cast<float>(bytes) / static_cast<float>(kKB));
  return fmt::format("{} B", bytes);
}

void NQLDeviceSettingsWiMAX::configureBaseStationTableFontInformation() {
  if (!mWimaxInfoTable) return;
  // reloadTable copies the table's font into each new item, so loadSettings calls this before the
  // first fill.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(10.0);
  mWimaxInfoTable->horizontalHeader()->setFont(font);
  mWimaxInfoTable->setFont(font);
}

void NQLDeviceSettingsWiMAX::clickAdvanced() { NQLAdvancedWiMAXInfoWindowController::runModalWithDevice(mWiMAXDevice, mLoop); }

void NQLDeviceSettingsWiMAX::refreshWimaxBaseStationInfo() {
  // Emptied first, so that a missing device or an answer that is not an array gives an empty table
  // instead of the previous stations.
  mWimaxBaseStationInfo.clear();
  // The named Value keeps the answer alive while its array is copied through the pointer.
  if (mWiMAXDevice)
    if (const fnd::Value stations = mWiMAXDevice->baseStationArray(); const fnd::Value::Array* list = stations.array())
      mWimaxBaseStationInfo = *list;
  reloadTable();
}

void NQLDeviceSettingsWiMAX::reloadTable() {
  if (!mWimaxInfoTable) return;
  const int rows = numberOfRowsInTableView();
  // The row count is set before the cells because setItem needs an existing row; a shorter list
  // also removes the surplus rows here.
  mWimaxInfoTable->setRowCount(rows);
  const auto& columns = baseStationColumns();
  for (int r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns.size(); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(tableView_objectValueForTableColumn_row(columns[c], r)));
      item->setFont(mWimaxInfoTable->font());
      // The table takes ownership of the item and deletes the one it replaces, so rebuilding on
      // each tick does not pile up items.
      mWimaxInfoTable->setItem(r, static_cast<int>(c), item);
    }
}

int NQLDeviceSettingsWiMAX::numberOfRowsInTableView() const { return static_cast<int>(mWimaxBaseStationInfo.size()); }

std::string NQLDeviceSettingsWiMAX::tableView_objectValueForTableColumn_row(const std::string& column, int row) const {
  // Rows outside the current list give an empty text, which also covers a list emptied since the
  // table was built.
  if (row < 0 || row >= numberOfRowsInTableView()) return "";
  const fnd::Value* value = mWimaxBaseStationInfo[static_cast<size_t>(row)].find(column);
  // A station without this key passes a null Value, which baseStationCellText turns into an empty
  // cell.
  return baseStationCellText(column, value ? *value : fnd::Value());
}

std::string NQLDeviceSettingsWiMAX::baseStationCellText(const std::string& column, const fnd::Value& value) {
  if (value.isNull()) return "";
  // Numbers and strings are shown directly; a value of another kind falls back to its description.
  const std::string text = value.isNumber() ? numberText(value) : value.isString() ? *value.string() : value.description();
  // The stations carry their centre frequency in MHz, so that is the unit shown when the strings
  // table has no format of its own.
  if (column == kCenterFrequency)
    return fnd::substitute(localisedFormat("kCenterFrequencyFormatString", "%@ MHz"), text);
  if (column == kNAPID) {
    // Text is parsed as decimal up to the first character that is not a digit. With the fallback
    // format "255" shows as "0xff", "12ab" as "0xc", and text with no leading number as "0x0".
    std::int64_t number = value.isNumber() ? value.toInteger() : std::strtoll(text.c_str(), nullptr, 10);
    return hexFormat(localisedFormat("kNAPFormatString", "0x%x"), number);
  }
  if (column == kBaseStationID) return withoutFirstFour(text);
  return text;
}

std::optional<std::string> NQLDeviceSettingsWiMAX::getHelpAnchor() const {
  // The help page follows the visible tab. The device page is the default, which also covers a
  // window that has not been built yet.
  if (mtabView && mtabView->currentWidget() == mNetworkTab) return std::string("4G_WiMAX_Info_Network");
  if (mtabView && mtabView->currentWidget() == mWimaxInfoTab) return std::string("WiMAX_Base_Station_Info");
  return std::string("4G_WiMAX_Info_Device");
}

}  // namespace wimax
