// The WiMAX settings window, the advanced information window and the engineering window, opened for
// a simulated WiMAX modem on Qt's offscreen platform: the values they show, their once-a-second
// refresh in virtual time, the modem going away while they are open, and the certificate the
// engineering window reads from the modem.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <fmt/format.h>

#include <fstream>
#include <set>

#include "devices/HardwareTreeServices.h"
#include "foundation/ModalSession.h"
#include "platform/DynamicStore.h"
#include "support/Subprocess.h"
#include "support/WiMAX_Controller_Fixture.h"
#include "support/Window_Test_Support.h"
#include "wimax/NQLAdvancedWiMAXInfoWindowController.h"
#include "wimax/NQLDataEngineeringWiMAXWindowController.h"
#include "wimax/NQLDeviceSettingsWiMAX.h"
#include "devices/tests/support/HardwareTreeServices_Defaults.h"

namespace wimax {
namespace {

using namespace test;
using sim::wimax::SimulatedChip;

std::string text(QLineEdit* field) { return field->text().toStdString(); }

// The main window's side of the device manager: a back panel, and one service ID that names the
// modem.
class Fake_Tree : public devices::HardwareTreeServices_Defaults {
 public:
  // Makes this object the shared tree as soon as it is built, so code that asks for the shared
  // services gets this fake without being handed it; the destructor takes it back.
  Fake_Tree() { setShared(this); }
  ~Fake_Tree() override { setShared(nullptr); }
  bool hasBackPanel() override { return backPanel; }
  // Notes the ID before answering, so a test can check which service ID a window cut out of its
  // key even when the answer is null. A missing ID is noted as an empty text and matches nothing,
  // because an empty optional does not compare equal to a string, not even to the empty
  // knownService it starts with.
  devices::DeviceController* findDeviceWithInterfaceKey(const std::optional<std::string>& serviceID) override {
    askedFor = serviceID.value_or("");
    return serviceID == knownService ? device : nullptr;
  }
  // True by default, so the settings window opens for a device; one test turns it off before
  // loading to see the window refuse.
  bool backPanel = true;
  std::string knownService;
  std::string askedFor;
  devices::DeviceController* device = nullptr;
};

// A controller that also answers localised texts from a table.
class Texts_Controller : public Recording_Controller {
 public:
  // A key that is not in the table gives "#####" and not an empty text, so the caller can tell a
  // missing translation from an empty one.
  std::string Get_Multilanguage_String(const std::string& key) override {
    auto it = texts.find(key);
    return it == texts.end() ? "#####" : it->second;
  }
  std::map<std::string, std::string> texts;
};

// Ties the simulated modem to the fake tree. A test typically prepares the modem, opens a window
// on `loop`, moves virtual time with advance() and compares the text of the fields.
class WiMAXWindows : public WiMAX_Controller_Test {
 protected:
  void SetUp() override {
    // Comes first because Qt needs its application object before a widget is made.
    windowApp();
    WiMAX_Controller_Test::SetUp();
    // Taken after the base SetUp, so the tree hands out the device that the test itself uses. The
    // tree holds a plain pointer and does not own it.
    tree.device = device.get();
  }
  void TearDown() override {
    // The reader is static and would outlive the test that installed it; without this, a later
    // engineering window test would get that test's certificate bytes and not those of the chip.
    NQLDataEngineeringWiMAXWindowController::setDeviceCertificateReader(nullptr);
    WiMAX_Controller_Test::TearDown();
  }

  // A started modem that has found two base stations and serves on the first.
  void startWithStations() {
    // Both stations share the NAP 0x000102 and differ in number, frequency and signal. Their
    // frequencies are the two that the profile below lists, and both must be in place before the
    // search starts.
    network->setBaseStations({station(0x000102, 1, 2600000, -70, 20), station(0x000102, 2, 2605000, -75, 15)});
    profiles.wimaxProfile =
        profileWith({{"centerfrequency10MHz", fnd::Value::arrayOf({"2600000", "2605000"})}});
    start();
    device->startNetworkSearch();
    settle();
  }
  // Sends two statistics reports for the first station. The first has zero counters and comes
  // before the connection; the second, sent once connected, carries the given byte counts and
  // another signal, -61 and 22 in place of -64 and 19. A test can therefore tell from the numbers
  // which report a window shows.
  void connectWithTraffic(uint32_t bytesOut, uint32_t bytesIn) {
    const uint8_t id[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x01};
    device->setHasSeenSignal(true);
    SimulatedChip::instance().inject({17, 1, statistics(id, -64, 19, 0, 0)});
    settle();
    // Passes through the connecting state, as disconnect() passes through the disconnecting one,
    // so the device sees the whole sequence and not a jump.
    device->setConnectionState(devices::kStateConnecting);
    device->setConnectionState(devices::kStateConnected);
    SimulatedChip::instance().inject({17, 1, statistics(id, -61, 22, bytesOut, bytesIn)});
    settle();
  }
  void disconnect() {
    device->setConnectionState(devices::kStateDisconnecting);
    device->setConnectionState(devices::kStateDisconnected);
  }
  // The modem is pulled: its SDK stops.
  void pull() {
    // The device is marked as pulled before its SDK stops. An open window lets go of it at its
    // next refresh, so tests call advance(1.0) after this before they look at the fields.
    device->setDevicePulled();
    device->stopSDK();
    settle();
  }

  // As a member it is registered before SetUp runs and stays so until after TearDown.
  Fake_Tree tree;
};

// --- texts of the settings window -------------------------------------------------------------------

TEST(WiMAXSettingsTexts, StorageStrings) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // The unit is chosen from the size before rounding: 1048575 bytes is one short of a megabyte, so
  // it stays in KB, and 1023.999 rounds to "1024.0 KB". Plain bytes have no decimal. GB is the
  // largest unit here, so 5 << 40 gives 5 * 1024 = "5120.0 GB".
  for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1536, "1.5 KB"},
                        Case{(1u << 20) - 1, "1024.0 KB"}, Case{1572864, "1.5 MB"}, Case{(1ull << 30), "1.0 GB"},
                        Case{5ull << 40, "5120.0 GB"}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(NQLDeviceSettingsWiMAX::computeStorageString(c.bytes), c.text);
  }
}

TEST(WiMAXSettingsTexts, BaseStationCells) {
  struct Case {
    const char* column;
    fnd::Value value;
    const char* text;
  };
  // An ID loses its first four characters only when it is longer than four: 16 characters become
  // 12, "ABCDE" becomes "E" and "ABCD" stays whole. A frequency shows decimals only if it has
  // them, a NAP ID is lower-case hexadecimal (258 is 0x102), and an empty value gives an empty
  // cell.
  const std::vector<Case> cases = {
      {"Base Station ID", "0000000102102001", "000102102001"},
      {"Base Station ID", "ABCD", "ABCD"},
      {"Base Station ID", "ABCDE", "E"},
      {"Base Station ID", "", ""},
      {"Center Frequency", 2600.0, "2600 MHz"},
      {"Center Frequency", 2496.5, "2496.5 MHz"},
      {"NAP ID", 258, "0x102"},
      {"NAP ID", 0xABCDEF, "0xabcdef"},
      {"RSS", -70, "-70"},
      {"CINR", 0, "0"},
      {"Preamble Index", fnd::Value(), ""},
      {"Bandwidth", "10 MHz", "10 MHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.value.description());
    EXPECT_EQ(NQLDeviceSettingsWiMAX::baseStationCellText(c.column, c.value), c.text);
  }
}

TEST(WiMAXSettingsTexts, LocalisedBaseStationFormats) {
  // No controller is passed to baseStationCellText, so the formats it uses depend on this object
  // being alive during the calls.
  Texts_Controller controller;
  // The first format takes the number in place of %@. In the second, %X gives upper-case digits,
  // where the built-in format of the cases above gives "0xabcdef" for the same number.
  controller.texts = {{"kCenterFrequencyFormatString", "%@ Megahertz"}, {"kNAPFormatString", "NAP %X (%d)"}};
  EXPECT_EQ(NQLDeviceSettingsWiMAX::baseStationCellText("Center Frequency", 2600.0), "2600 Megahertz");
  // Only the hexadecimal number is put in; the rest of the text is shown as it is.
  EXPECT_EQ(NQLDeviceSettingsWiMAX::baseStationCellText("NAP ID", 0xABCDEF), "NAP ABCDEF (%d)");
}

// --- the settings window ----------------------------------------------------------------------------

TEST_F(WiMAXWindows, SettingsShowTheModemAndRefreshEverySecond) {
  startWithStations();
  // This ID is the link between the modem and the store: the window finds the address, router and
  // DNS server under the State:/Network/Service/ keys that contain it, so the entries below must
  // use the same ID.
  device->setServiceToDial(std::string("SERVICE-1"));
  auto store = platform::DynamicStore::create("WiMAX window test");
  ASSERT_TRUE(store);
  store->setValue("State:/Network/Service/SERVICE-1/IPv4",
                  fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({"10.20.30.40"})}, {"Router", "10.20.30.1"}}));
  store->setValue("State:/Network/Service/SERVICE-1/DNS",
                  fnd::Value::dictionaryOf({{"ServerAddresses", fnd::Value::arrayOf({"10.0.0.53"})}}));
  // 1500 / 1024 is 1.46, shown as "1.5 KB"; 1572864 is exactly 1.5 * 1024 * 1024, shown as "1.5
  // MB". The similar numbers with different units also show that sent and received are not
  // swapped.
  connectWithTraffic(1500, 1572864);

  NQLDeviceSettingsWiMAX settings(&loop);
  settings.loadSettingsWithDevice(device);
  QWidget* window = settings.window();
  EXPECT_EQ(window->windowTitle(), "4G WiMAX Info");
  EXPECT_TRUE(settings.isTimerRunning());

  // Network tab.
  EXPECT_EQ(text(settings.mIPAddress), "10.20.30.40");
  EXPECT_EQ(text(settings.mGateway), "10.20.30.1");
  EXPECT_EQ(text(settings.mDNSServer), "10.0.0.53");
  EXPECT_EQ(text(settings.mBytesSent), "1.5 KB");
  EXPECT_EQ(text(settings.mBytesReceived), "1.5 MB");
  // The packet count is not set by the test, so it is compared with what the device itself
  // reports.
  EXPECT_EQ(text(settings.mPacketsSent), std::to_string(device->packetsSent()));
  // Device tab, from the chip's identity.
  EXPECT_EQ(text(settings.mFirmwareVersion), "1.2.3");
  EXPECT_EQ(text(settings.mDriverVersion), "5.2.7");
  EXPECT_EQ(text(settings.mLibraryVersion), "04.05.06");
  EXPECT_EQ(text(settings.mBaseBandChip), "bece0120");
  EXPECT_EQ(text(settings.mMACAddress), "00-1D-E1-10-20-30");
  EXPECT_EQ(text(settings.mCalibrationStatus), "CALIBRATED, Band Unknown");
  // isHidden() looks at the button's own state, so the result does not depend on which tab is in
  // front.
  EXPECT_TRUE(settings.mAdvancedButton->isHidden());
  // Radio values of the serving station; its ID without the first four characters.
  EXPECT_EQ(text(settings.mRxPower), "-61");
  EXPECT_EQ(text(settings.mCINR), "22");
  EXPECT_EQ(text(settings.mTxPower), "-7");
  EXPECT_EQ(text(settings.mBSID), "000102102001");
  // The base stations the scanner has seen.
  ASSERT_EQ(settings.mWimaxInfoTable->rowCount(), 2);
  // Collected in a set because the order of the rows is not part of what is tested. The row count
  // is asserted first, since item() returns null for a row that does not exist.
  std::set<std::string> ids;
  for (int r = 0; r < 2; ++r) ids.insert(settings.mWimaxInfoTable->item(r, 0)->text().toStdString());
  EXPECT_EQ(ids, (std::set<std::string>{"000102102001", "000102102002"}));
  // Both stations have the same NAP, so this holds whichever of them is in the first row.
  EXPECT_EQ(settings.mWimaxInfoTable->item(0, 1)->text(), "0x102");
  EXPECT_EQ(settings.mWimaxInfoTable->item(0, 0)->font().pointSizeF(), 10.0);

  settings.mtabView->setCurrentWidget(settings.mNetworkTab);
  saveScreenshot(window, "wimax_settings_network");
  settings.mtabView->setCurrentWidget(settings.mDeviceTab);
  saveScreenshot(window, "wimax_settings_device");
  settings.mtabView->setCurrentWidget(settings.mWimaxInfoTab);
  saveScreenshot(window, "wimax_settings_base_stations");

  // New traffic shows after the next second, not before.
  const uint8_t id[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x01};
  // 3 * 1024 * 1024 bytes must become "3.0 MB". The device has the report once it has settled, but
  // the fields keep their old text until the refresh timer fires.
  SimulatedChip::instance().inject({17, 1, statistics(id, -58, 25, 3 * 1024 * 1024, 1572864)});
  settle();
  EXPECT_EQ(text(settings.mBytesSent), "1.5 KB");
  advance(1.0);
  EXPECT_EQ(text(settings.mBytesSent), "3.0 MB");
  EXPECT_EQ(text(settings.mRxPower), "-58");
  EXPECT_EQ(text(settings.mCINR), "25");

  // Disconnected: the counters keep their last text.
  disconnect();
  advance(1.0);
  EXPECT_EQ(text(settings.mBytesSent), "3.0 MB");
  EXPECT_EQ(text(settings.mIPAddress), "");

  // Closing must stop the timer and empty the table; otherwise the refresh would go on for a
  // window nobody sees.
  window->close();
  EXPECT_FALSE(settings.isTimerRunning());
  EXPECT_EQ(settings.numberOfRowsInTableView(), 0);
}

TEST_F(WiMAXWindows, SettingsNeedTheMainWindowToOpenForADevice) {
  start();
  // Must be set before loading, because the check happens when the window is asked to show the
  // device. A refusal leaves no device, no timer and the title unset, while window() still gives a
  // usable window.
  tree.backPanel = false;
  NQLDeviceSettingsWiMAX settings(&loop);
  settings.loadSettingsWithDevice(device);
  EXPECT_FALSE(settings.wimaxDevice());
  EXPECT_FALSE(settings.isTimerRunning());
  ASSERT_TRUE(settings.window());
  EXPECT_EQ(text(settings.mFirmwareVersion), "");
  EXPECT_NE(settings.window()->windowTitle(), "4G WiMAX Info");
}

TEST_F(WiMAXWindows, SettingsForANetworkServiceEntry) {
  start();
  // The window has to cut the service ID out of the store key:
  // "State:/Network/Service/ABC-123/IPv4" gives "ABC-123", which is what the tree must be asked
  // for.
  tree.knownService = "ABC-123";
  NQLDeviceSettingsWiMAX settings(&loop);
  settings.loadSettingsWithDeviceName_withInterfaceKey("4G WiMAX (en3)", "State:/Network/Service/ABC-123/IPv4");
  EXPECT_EQ(tree.askedFor, "ABC-123");
  EXPECT_EQ(settings.window()->windowTitle(), "WiMAX: 4G WiMAX (en3)");
  EXPECT_EQ(settings.wimaxDevice(), device);
  EXPECT_EQ(text(settings.mFirmwareVersion), "1.2.3");

  // A service of no known device: empty fields, and the timer runs without doing anything.
  NQLDeviceSettingsWiMAX other(&loop);
  // XYZ is not the known service, so the tree answers null. The title still comes from the given
  // name.
  other.loadSettingsWithDeviceName_withInterfaceKey("Other", "State:/Network/Service/XYZ/IPv4");
  EXPECT_FALSE(other.wimaxDevice());
  EXPECT_EQ(other.window()->windowTitle(), "WiMAX: Other");
  EXPECT_TRUE(other.isTimerRunning());
  advance(2.0);
  EXPECT_EQ(text(other.mFirmwareVersion), "");
  EXPECT_EQ(text(other.mRxPower), "");
  EXPECT_EQ(other.numberOfRowsInTableView(), 0);
  saveScreenshot(other.window(), "wimax_settings_without_device");
  other.window()->close();
  settings.window()->close();
}

TEST_F(WiMAXWindows, SettingsLetGoOfAModemThatIsPulled) {
  startWithStations();
  NQLDeviceSettingsWiMAX settings(&loop);
  settings.loadSettingsWithDevice(device);
  ASSERT_EQ(text(settings.mFirmwareVersion), "1.2.3");
  ASSERT_EQ(settings.numberOfRowsInTableView(), 2);

  pull();
  // The modem is dropped by the refresh, so a second has to pass first. The fields and rows that
  // were filled above are then emptied, while the timer keeps running.
  advance(1.0);
  EXPECT_FALSE(settings.wimaxDevice());
  EXPECT_EQ(text(settings.mFirmwareVersion), "");
  EXPECT_EQ(text(settings.mBSID), "");
  EXPECT_EQ(settings.mWimaxInfoTable->rowCount(), 0);
  EXPECT_TRUE(settings.isTimerRunning());
  settings.mtabView->setCurrentWidget(settings.mDeviceTab);
  saveScreenshot(settings.window(), "wimax_settings_after_pull");
  settings.window()->close();
}

TEST_F(WiMAXWindows, SettingsHelpFollowsTheTab) {
  NQLDeviceSettingsWiMAX settings(&loop);
  // Called for its effect: the widgets must exist before the table below copies the tab pointers.
  settings.window();
  struct Case {
    QWidget* tab;
    const char* anchor;
  };
  for (const Case& c : {Case{settings.mNetworkTab, "4G_WiMAX_Info_Network"}, Case{settings.mDeviceTab, "4G_WiMAX_Info_Device"},
                        Case{settings.mWimaxInfoTab, "WiMAX_Base_Station_Info"}}) {
    settings.mtabView->setCurrentWidget(c.tab);
    EXPECT_EQ(settings.getHelpAnchor(), c.anchor);
  }
}

TEST_F(WiMAXWindows, SettingsModalRunEndsWhenTheWindowCloses) {
  start();
  // Set from the delayed call, which has to be scheduled before doModalWithDevice because that
  // call blocks until the window closes. The call is queued for the modal mode too, or it would
  // not run during the modal loop.
  bool wasVisible = false;
  // The close box, once the modal run is going.
  fnd::RunLoop::main().performAfterDelay(
      0.0,
      [&] {
        // The modal call does not give out its controller, so the window is looked up by object
        // name among the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "NQLDeviceSettingsWiMAX" && w->isVisible()) {
            wasVisible = w->windowTitle() == "4G WiMAX Info";
            w->close();
          }
      },
      fnd::ModeSet::DefaultAndModal());
  EXPECT_EQ(NQLDeviceSettingsWiMAX::doModalWithDevice(device, &loop), fnd::kModalResponseStop);
  EXPECT_TRUE(wasVisible);
}

TEST_F(WiMAXWindows, AdvancedWindowRunsInsideTheSettingsWindow) {
  startWithStations();
  // Delayed calls go to the main run loop, which the modal runs turn; the windows get `loop` for
  // their refresh.
  fnd::RunLoop& main = fnd::RunLoop::main();
  std::string advancedBSID;
  // Starts at -1, a depth that cannot occur, so a delayed call that never gets this far fails the
  // check at the end.
  int depthAfterAdvanced = -1;
  auto visible = [](const char* name) -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
  };
  main.performAfterDelay(
      0.0,
      [&] {
        QWidget* settings = visible("NQLDeviceSettingsWiMAX");
        ASSERT_TRUE(settings);
        // Scheduled before the click, since click() does not return until the advanced window's
        // own modal run is over. This inner call runs during that nested run and closes it.
        main.performAfterDelay(
            0.0,
            [&] {
              QWidget* advanced = visible("NQLAdvancedWiMAXInfo");
              // Without an advanced window there is nothing to close, so the modal run is aborted
              // to let the test end with a failure and not wait forever. The cast to void lets the
              // lambda return on this path without a value.
              if (!advanced) return (void)fnd::ModalSession::abort();
              advancedBSID = advanced->findChild<QLineEdit*>("mBSID")->text().toStdString();
              saveScreenshot(advanced, "wimax_advanced_info_over_settings");
              advanced->close();  // the close box: its run ends, the settings window's goes on
            },
            fnd::ModeSet::DefaultAndModal());
        // click() works on a hidden button as long as it is enabled, so the test can open the
        // advanced window although the settings window does not show the button.
        settings->findChild<QPushButton*>("mAdvancedButton")->click();
        // Read after the nested run has ended and before the settings window closes, so exactly
        // one modal session, that of the settings window, must be left.
        depthAfterAdvanced = fnd::ModalSession::depth();
        settings->close();
      },
      fnd::ModeSet::DefaultAndModal());
  EXPECT_EQ(NQLDeviceSettingsWiMAX::doModalWithDevice(device, &loop), fnd::kModalResponseStop);
  // The advanced window shows the full 16 characters of the ID, unlike the settings window, which
  // leaves out the first four.
  EXPECT_EQ(advancedBSID, "0000000102102001");
  EXPECT_EQ(depthAfterAdvanced, 1);
}

// --- the advanced window ----------------------------------------------------------------------------

TEST_F(WiMAXWindows, AdvancedInfoRefreshesEverySecond) {
  startWithStations();
  NQLAdvancedWiMAXInfoWindowController advanced(&loop);
  advanced.loadSettings(device);
  // Before a statistics report has been injected, the expected power is read from the device; the
  // literal numbers are used after the injection below.
  EXPECT_EQ(text(advanced.mRxPower), std::to_string(device->signalStrength()));
  EXPECT_EQ(text(advanced.mBSID), "0000000102102001");
  EXPECT_EQ(text(advanced.mNAP_ID), fmt::format("0x{:X}", device->NAPID()));
  EXPECT_EQ(text(advanced.mPreambleIndex), "1");
  saveScreenshot(advanced.window(), "wimax_advanced_info");

  const uint8_t id[6] = {0x00, 0x01, 0x02, 0x10, 0x20, 0x01};
  device->setHasSeenSignal(true);
  SimulatedChip::instance().inject({17, 1, statistics(id, -66, 17, 0, 0)});
  settle();
  advance(1.0);
  EXPECT_EQ(text(advanced.mRxPower), "-66");
  EXPECT_EQ(text(advanced.mCiNR), "17");
  EXPECT_EQ(text(advanced.mTxPower), "-7");

  // Pulled: six empty fields, and the refresh goes on.
  pull();
  advance(1.0);
  for (QLineEdit* f : {advanced.mRxPower, advanced.mCiNR, advanced.mBSID, advanced.mTxPower, advanced.mPreambleIndex,
                       advanced.mNAP_ID})
    EXPECT_EQ(text(f), "") << f->objectName().toStdString();
  EXPECT_TRUE(advanced.isRefreshing());

  advanced.window()->close();
  EXPECT_FALSE(advanced.isRefreshing());
  // Two more seconds pass to show that no refresh left in the loop starts the cycle again after
  // the close.
  advance(2.0);
  EXPECT_FALSE(advanced.isRefreshing());
}

TEST_F(WiMAXWindows, AdvancedInfoWithoutDeviceKeepsRefreshing) {
  NQLAdvancedWiMAXInfoWindowController advanced(&loop);
  advanced.loadSettings(nullptr);
  // Checked after each second, because a refresh that finds no device must still keep the cycle
  // going.
  for (int second = 0; second < 3; ++second) {
    advance(1.0);
    EXPECT_TRUE(advanced.isRefreshing());
  }
  for (QLineEdit* f : {advanced.mRxPower, advanced.mCiNR, advanced.mBSID, advanced.mTxPower, advanced.mPreambleIndex,
                       advanced.mNAP_ID})
    EXPECT_EQ(text(f), "");
  saveScreenshot(advanced.window(), "wimax_advanced_info_without_device");
  advanced.window()->close();
}

// --- the engineering window -------------------------------------------------------------------------

// A device certificate, made with the openssl command line.
struct Device_Certificate {
  testsupport::TempFolder folder{"wimax-device-cert"};
  fnd::Bytes der;
  // The certificate is self-signed, so subject and issuer are both 001DE1102030, the digits of the
  // simulated modem's MAC address. If openssl cannot be run, the file is missing and `der` stays
  // empty, which is why a test asserts on it before use.
  Device_Certificate() {
    const std::string key = folder.path() + "/device.key", cert = folder.path() + "/device.der";
    testsupport::runProcess({"openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", key, "-outform",
                             "DER", "-out", cert, "-days", "3650", "-subj", "/O=Beceem/CN=001DE1102030"});
    std::ifstream in(cert, std::ios::binary);
    der.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// The chip keeps `der` as its certificate 1 and answers the security requests for it.
void installDeviceCertificate(const fnd::Bytes& der) {
  SimulatedChip& chip = SimulatedChip::instance();
  // The handler keeps its own copy of the bytes, so it stays valid after the caller's certificate
  // is gone.
  chip.setHandler(sim::wimax::kTypeSecurity, [der](SimulatedChip&, const sim::wimax::Message& m) {
    std::vector<sim::wimax::Message> out;
    // Four bytes are needed to read the item number. Other requests get an empty list, which means
    // no answer.
    if (m.subtype != 2 || m.payload.size() < 4) return out;
    const uint32_t item = sim::wimax::getU32(m.payload.data());
    // Layout of the answer: the item number at offset 0, the length of the data at 4, one byte
    // left zero at 8 and the data from 9. A two-byte length value therefore makes 9 + 2 = 11
    // bytes.
    std::vector<uint8_t> p(9, 0);
    sim::wimax::putU32(p, 0, item);
    if (item == 3) {  // certificate 1's length
      sim::wimax::putU32(p, 4, 2);
      p.resize(11);
      // The length is sent in 16 bits, so `der` must be shorter than 65536 bytes.
      sim::wimax::putU16(p, 9, static_cast<uint16_t>(der.size()));
    } else if (item == 4) {  // certificate 1
      sim::wimax::putU32(p, 4, static_cast<uint32_t>(der.size()));
      p.insert(p.end(), der.begin(), der.end());
    } else {
      sim::wimax::putU32(p, 4, 2);
      p.resize(11);  // nothing else is stored
    }
    out.push_back({sim::wimax::kTypeSecurity, 2, p});
    return out;
  });
}

TEST_F(WiMAXWindows, EngineeringWindowShowsTheModemCertificate) {
  Device_Certificate certificate;
  ASSERT_FALSE(certificate.der.empty());
  // Installed before start(), so the chip can answer security requests from the beginning.
  installDeviceCertificate(certificate.der);
  start();

  NQLDataEngineeringWiMAXWindowController engineering;
  engineering.window();
  engineering.awakeFromNib();
  engineering.setCurrentDevice(device);
  engineering.setNAI("001DE1102030@wimax.example");
  // Comes after the device and the NAI are set, because this call fills the fields from them and
  // reads the certificate.
  engineering.updateStaticValues();
  engineering.checkUI();
  EXPECT_EQ(text(engineering.mUserNAI), "001DE1102030@wimax.example");
  EXPECT_EQ(text(engineering.mSubjectName), "001DE1102030");
  EXPECT_EQ(text(engineering.mFriendlySubjectName), "001DE1102030");
  EXPECT_EQ(text(engineering.mIssuerName), "001DE1102030");  // self-signed
  // The thumbprint is the SHA-1 digest of the whole DER encoding, so it is computed here from the
  // same bytes the chip sends.
  EXPECT_EQ(text(engineering.mThumbprint), HexPairs(platform::sha1Digest(certificate.der)));
  // The date depends on the day the certificate is made, so it is only checked for being there.
  EXPECT_FALSE(text(engineering.mExpirationDate).empty());
  EXPECT_TRUE(controller.logged("cert result: 0"));
  EXPECT_FALSE(engineering.mApplyButton->isEnabled());
  EXPECT_TRUE(engineering.mOKButton->isEnabled());
  EXPECT_EQ(text(engineering.mPassword), "");
  saveScreenshot(engineering.window(), "wimax_engineering");

  // Typing in the NAI field is noticed but changes nothing.
  engineering.mUserNAI->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  // sendEvent delivers the key at once, so the result can be checked on the next line. The x lands
  // at the end because setting a line edit's text leaves the cursor there.
  QApplication::sendEvent(engineering.mUserNAI, &key);
  EXPECT_TRUE(engineering.isDirty());
  EXPECT_EQ(text(engineering.mUserNAI), "001DE1102030@wimax.examplex");
  engineering.window()->close();
}

TEST_F(WiMAXWindows, EngineeringWindowWithoutACertificateLeavesTheFields) {
  start();  // the chip answers no security request
  NQLDataEngineeringWiMAXWindowController::setDeviceCertificateReader([](WiMAXDeviceController&) { return fnd::Bytes(); });
  NQLDataEngineeringWiMAXWindowController engineering;
  engineering.window();
  // A marker text: if the update cleared the field when there is no certificate, this would be
  // gone.
  engineering.mSubjectName->setText("as laid out");
  engineering.setCurrentDevice(device);
  engineering.setNAI("user@realm");
  engineering.updateStaticValues();
  EXPECT_EQ(text(engineering.mUserNAI), "user@realm");
  EXPECT_EQ(text(engineering.mSubjectName), "as laid out");
  EXPECT_TRUE(controller.logged("cert result: -1"));

  // A certificate from the caller is shown instead of the modem's.
  Device_Certificate given;
  auto certificate = std::make_shared<ZVCertificate>();
  ASSERT_EQ(certificate->certificateRefFromData(given.der), 0);
  // The reader still returns no bytes, so a filled subject name can only come from this
  // certificate.
  engineering.setCertificate(certificate);
  // The first update has already logged "cert result: -1", which would make the last check fail.
  controller.clearLog();
  engineering.updateStaticValues();
  EXPECT_EQ(text(engineering.mSubjectName), "001DE1102030");
  EXPECT_FALSE(controller.logged("cert result: -1"));
}

TEST_F(WiMAXWindows, EngineeringWindowIsSharedUntilItsButtonsCloseIt) {
  start();
  NQLDataEngineeringWiMAXWindowController::setDeviceCertificateReader([](WiMAXDeviceController&) { return fnd::Bytes(); });
  // The shared instance is looked up when the action runs and not when it is scheduled, because
  // the first time it does not exist until sharedWindowController opens it.
  auto act = [](std::function<void(NQLDataEngineeringWiMAXWindowController*)> action) {
    fnd::RunLoop::main().performAfterDelay(
        0.0, [action] { action(NQLDataEngineeringWiMAXWindowController::sharedInstance()); },
        fnd::ModeSet::DefaultAndModal());
  };
  NQLDataEngineeringWiMAXWindowController* first = nullptr;
  QWidget* firstWindow = nullptr;
  act([&](NQLDataEngineeringWiMAXWindowController* shared) {
    first = shared;
    firstWindow = shared->window();
    shared->window()->close();  // the close box
  });
  EXPECT_EQ(NQLDataEngineeringWiMAXWindowController::sharedWindowController(device, "a@b", nullptr, nullptr),
            fnd::kModalResponseStop);
  ASSERT_NE(first, nullptr);
  // The close box ends the modal run but keeps the shared controller, so the next call can reuse
  // it.
  EXPECT_EQ(NQLDataEngineeringWiMAXWindowController::sharedInstance(), first);

  // Opened again: the same window, then OK (which applies nothing) releases it.
  NQLDataEngineeringWiMAXWindowController* second = nullptr;
  QWidget* secondWindow = nullptr;
  std::string naiShown;
  act([&](NQLDataEngineeringWiMAXWindowController* shared) {
    second = shared;
    secondWindow = shared->window();
    // Copied during the run, since the controller and its fields are released once OK is clicked.
    naiShown = text(shared->mUserNAI);
    shared->mOKButton->click();
  });
  EXPECT_EQ(NQLDataEngineeringWiMAXWindowController::sharedWindowController(device, "c@d", nullptr, nullptr),
            fnd::kModalResponseStop);
  // Both pairs of pointers are compared as addresses only; the controller has been released by now
  // and must not be used through them.
  EXPECT_EQ(second, first);
  EXPECT_EQ(secondWindow, firstWindow);
  EXPECT_EQ(naiShown, "c@d");
  EXPECT_EQ(NQLDataEngineeringWiMAXWindowController::sharedInstance(), nullptr);
}

}  // namespace
}  // namespace wimax
