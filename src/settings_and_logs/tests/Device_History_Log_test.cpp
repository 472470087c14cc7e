/*
 * Runs Device_History_Log against a fake modem, a recording controller and a plist file under a
 * private root, then checks the stored records, the log lines and the URL strings built from the
 * records. The fixture prepares the directory and path before a test body constructs the log on
 * the fixture's run loop, so retries fire when a test advances the manual clock. A test either
 * adds devices and reads the file back, or writes records straight to the file and asks for lists
 * or pruning. The controller is cleared where the exact output of one step matters.
 */
#include "settings_and_logs/Device_History_Log.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;

namespace {

// A complete CDMA modem by default, so a test changes just the details it is about. The overrides
// read the public fields at call time; a change made after the device was handed to the log
// therefore shows at the log's next attempt.
struct Fake_Device : History_Device {
  bool started = true, shutting = false, has_Prl = true, connected = false, roaming = false;
  std::optional<std::string> maker = "Sierra", model = "AirCard 598U", firmware = "p2206", prl = "20512",
                             category = "CDMA Devices", esn = "0x6034A1B2";
  // Records hold these as decimal text: 0x1199 becomes "4505" and 0x0025 becomes "37".
  std::optional<std::uint32_t> vendor = 0x1199, product = 0x0025;
  bool isSDKStarted() const override { return started; }
  bool isShuttingDownSDK() const override { return shutting; }
  std::optional<std::string> manufacturer() const override { return maker; }
  std::optional<std::string> deviceModel() const override { return model; }
  std::optional<std::string> firmwareVersion() const override { return firmware; }
  std::optional<std::string> PRLVersionAsInteger() const override { return prl; }
  bool has_Cellular_PRL_Version() const override { return has_Prl; }
  std::optional<std::uint32_t> venderID() const override { return vendor; }
  std::optional<std::uint32_t> productID() const override { return product; }
  std::optional<std::string> getHardwareCatagory() const override { return category; }
  std::optional<std::string> ESN() const override { return esn; }
  std::optional<std::string> imei() const override { return imei_Value; }
  bool isConnected() const override { return connected; }
  bool isRoaming() const override { return roaming; }
  std::optional<std::string> imei_Value;
};

class History_Controller : public sal_test::Recording_Controller {
 public:
  bool Determine_Device_Allows_CCS_Update(int mode, std::uint16_t vendor, std::uint16_t product) override {
    // The mode is ignored here, so where the list test gets different results for modes 0 and 1,
    // the difference comes from the log's own handling of the mode.
    return !(vendor == 0x1410 && product == 0x5031);  // one device takes its updates over OMA-DM
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  // The controller's escaping of the characters that matter here.
  std::string Escape_Temp_String_For_URL_CCS_Paranoia(const std::string& text) override {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "%26";
      else if (c == '/') out += "%2F";
      else out += c;
    }
    return out;
  }
  std::string Deescape_Temp_String_From_URL_CCS_Paranoia(const std::string& text) override {
    std::string out = text;
    for (auto [from, to] : {std::pair<std::string, std::string>{"%26", "&"}, {"%2F", "/"}}) {
      // Each search starts again from the front. It ends because every replacement shortens the
      // text by two characters.
      for (size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
    }
    return out;
  }
  bool kestrel = false;
};

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    sal_test::Install_Main_Bundle(root.Path() + "/airdeck.app", sal_test::Standard_Info());
    std::string folder;
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs with an empty
    // path.
    ASSERT_TRUE(Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_Directory_And_Get_Path(
        &folder, Global_Shared_Registry_Helper_Code::kApplicationSupport));
    path = folder + "/shared_devices_history.plist";
  }
  // Reads the file afresh on each call. An unreadable file fails the test without stopping it,
  // since fatal assertions need a void function; the caller gets an empty array and its own size
  // check then stops it.
  fnd::Value::Array Records() {
    fnd::Value v;
    EXPECT_TRUE(fnd::plist::readFile(path, v));
    return v.array() ? *v.array() : fnd::Value::Array{};
  }
  // The fatal assertion returns from this helper only; the calling test is marked as failed but
  // goes on.
  void Write_Records(const fnd::Value::Array& records) { ASSERT_TRUE(fnd::plist::writeFile(path, fnd::Value(records))); }
  static fnd::Value Record(const std::string& attached, const std::string& maker, const std::string& model,
                           const std::string& serial, const std::string& firmware, const std::string& prl = "1",
                           const std::string& esn = "", const std::string& imei = "") {
    fnd::Value::Dictionary r;
    r["Last Attached"] = fnd::Value(attached);
    r["Manufacturer"] = fnd::Value(maker);
    r["Model"] = fnd::Value(model);
    r["Serial Number"] = fnd::Value(serial);
    r["Firmware version"] = fnd::Value(firmware);
    r["PRL version"] = fnd::Value(prl);
    r["Hardware Vendor ID"] = fnd::Value("4505");
    r["Hardware Model ID"] = fnd::Value("37");
    // An empty ESN or IMEI leaves its key out. The serial list tells network kinds apart by these
    // keys: E1 comes out as CDMA and I3 as GSM.
    if (!esn.empty()) r["Serial Number ESN"] = fnd::Value(esn);
    if (!imei.empty()) r["Serial Number IMEI"] = fnd::Value(imei);
    return fnd::Value(r);
  }
  sal_test::Private_Root root;
  History_Controller controller;
  // Starts at the real time and then moves as the tests advance it. The loop is built from it, so
  // it must be declared first.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make(fnd::Date::now());
  fnd::RunLoop loop{clock};
  std::string path;
};

}  // namespace

// The rows show what holds a device back: placeholder firmware, a missing PRL or category, or no
// identity fitting the category, which is the ESN for CDMA and the IMEI for GSM. Firmware is tried
// as "unset" here and as "Unset" below, so the comparison must ignore case.
TEST_F(History, Readiness) {
  Device_History_Log history(&loop);
  struct Case {
    const char* what;
    void (*change)(Fake_Device&, History_Controller&);
    bool ready;
  };
  const Case cases[] = {
      {"complete CDMA device", [](Fake_Device&, History_Controller&) {}, true},
      {"SDK not started", [](Fake_Device& d, History_Controller&) { d.started = false; }, false},
      {"firmware Unset", [](Fake_Device& d, History_Controller&) { d.firmware = "unset"; }, false},
      {"firmware Unknown", [](Fake_Device& d, History_Controller&) { d.firmware = "Unknown"; }, false},
      {"no PRL", [](Fake_Device& d, History_Controller&) { d.prl = std::nullopt; }, false},
      {"WiMAX PRL Unknown", [](Fake_Device& d, History_Controller&) { d.prl = "Unknown"; d.has_Prl = false; d.category = "WiMAX"; }, false},
      {"no category", [](Fake_Device& d, History_Controller&) { d.category = ""; }, false},
      {"CDMA with ESN 0", [](Fake_Device& d, History_Controller&) { d.esn = "0"; }, false},
      {"GSM without IMEI", [](Fake_Device& d, History_Controller&) { d.category = "GSM Devices"; }, false},
      {"GSM with IMEI", [](Fake_Device& d, History_Controller&) { d.category = "GSM Devices"; d.imei_Value = "358"; }, true},
      {"roaming in the Kestrel edition",
       [](Fake_Device& d, History_Controller& c) { d.connected = d.roaming = true; c.kestrel = true; }, false},
      {"roaming elsewhere", [](Fake_Device& d, History_Controller&) { d.connected = d.roaming = true; }, true},
  };
  for (const auto& c : cases) {
    Fake_Device device;
    // The device is new in each round but the controller is the fixture's. Without this reset the
    // Kestrel row would leave the flag on and the row after it, roaming elsewhere, would fail.
    controller.kestrel = false;
    c.change(device, controller);
    EXPECT_EQ(history.Determine_Device_Ready_For_Usage(&device), c.ready) << c.what;
  }
  controller.Clear();
  Fake_Device unset;
  unset.firmware = "Unset";
  history.Determine_Device_Ready_For_Usage(&unset);
  const std::string stars = "*********************** DEVICE LACKS FIRMWARE VERSION ! ****************";
  EXPECT_EQ(controller.Lines(),
            (std::vector<std::string>{
                stars, "Determine_Device_Ready_For_Usage : firmware version info not ready yet : 'Unset' !", stars}));
  // A null device is accepted and counts as not ready.
  EXPECT_FALSE(history.Determine_Device_Ready_For_Usage(nullptr));
}

// The first attempt defers to second 15; the retry there finds the firmware still unset and defers
// to about second 30. By then the firmware is set, and the record is written.
TEST_F(History, NotReadyDeviceIsRetriedEvery15SecondsInVirtualTime) {
  Device_History_Log history(&loop);
  auto device = std::make_shared<Fake_Device>();
  device->firmware = "Unset";
  history.Add_To_Device_History_List(device);
  EXPECT_FALSE(sal_test::Exists(path));
  const std::string deferring =
      "Add_To_Device_History_List : Deferring for 15 seconds for entire device to become genuinely fully ready : CCS "
      "REQUIRES firmware versions !";
  EXPECT_TRUE(controller.Logged(deferring));
  controller.Clear();
  clock->advance(14.9);
  EXPECT_TRUE(controller.Lines().empty());
  clock->advance(0.2);  // the retry: still not ready, deferred again
  EXPECT_TRUE(controller.Logged(
      "Add_To_Device_History_List : Error. file not updated . Bad firmware_Version (claims 'Unset') will retry later"));
  EXPECT_FALSE(sal_test::Exists(path));
  device->firmware = "p2206";
  // Moves the clock to 30.1. The second deferral was made during the advance to 15.1, so its 15
  // seconds are over by now.
  clock->advance(15.0);
  ASSERT_TRUE(sal_test::Exists(path));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["Firmware version"], fnd::Value("p2206"));
  // With just an ESN present, it serves as the general serial number as well as under its own key.
  // The IMEI key is left out rather than stored empty.
  EXPECT_EQ(records[0]["Serial Number"], fnd::Value("0x6034A1B2"));
  EXPECT_EQ(records[0]["Serial Number ESN"], fnd::Value("0x6034A1B2"));
  EXPECT_FALSE(records[0].contains("Serial Number IMEI"));
  EXPECT_EQ(records[0]["Hardware Vendor ID"], fnd::Value("4505"));
  EXPECT_TRUE(controller.Logged("Add_To_Device_History_List Succeeded"));
  EXPECT_TRUE(controller.Logged(
      "Info : manufacturer = 'Sierra', model = 'AirCard 598U', vendor_ID = '4505', product_ID = '37', firmware_Version "
      "= 'p2206', prl_Version = '20512', serial_Imei = '<none>', serial_Esn = '0x6034A1B2'"));
  controller.Clear();
  // Sixty seconds cover four retry periods, so a leftover timer would show itself by logging.
  clock->advance(60.0);
  EXPECT_TRUE(controller.Lines().empty()) << "no retries after the record is written";

  // Retries stop when the SDK closes or the application quits.
  device->firmware = std::nullopt;
  history.Add_To_Device_History_List(device);
  device->started = false;
  controller.Clear();
  // The pending retry checks the SDK first and gives up with this one line, without complaining
  // about the missing firmware.
  clock->advance(15.0);
  EXPECT_EQ(controller.Lines(),
            std::vector<std::string>{"Add_To_Device_History_List : FAILED : device_Controller no longer isSDKStarted"});
  device->started = true;
  controller.quitting = true;
  controller.Clear();
  // Quitting is noticed in the call itself, so the clock need not move. The firmware is still
  // missing, and the single line shows that quitting is decided before it.
  history.Add_To_Device_History_List(device);
  EXPECT_EQ(controller.Lines(), std::vector<std::string>{"Add_To_Device_History_List : FAILED : Get_App_Quitting_Now"});
}

// A record is matched on more than the serial number. New firmware and PRL values on the same
// modem overwrite its record, whereas other_Model, with the same ESN but another model, gets a
// record of its own.
TEST_F(History, SameModemReplacesItsRecordAndOthersAreAppended) {
  Device_History_Log history(&loop);
  auto first = std::make_shared<Fake_Device>();
  first->maker = "Maker & Sons";
  history.Add_To_Device_History_List(first);
  first->firmware = "p2300";
  first->prl = "20600";
  history.Add_To_Device_History_List(first);
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["Firmware version"], fnd::Value("p2300"));
  EXPECT_EQ(records[0]["Manufacturer"], fnd::Value("Maker %26 Sons")) << "values are stored escaped";
  auto other_Model = std::make_shared<Fake_Device>(*first);
  other_Model->model = "AirCard 597E";
  history.Add_To_Device_History_List(other_Model);
  auto wimax = std::make_shared<Fake_Device>();
  wimax->category = "WiMAX";
  wimax->prl = "Unknown";
  wimax->has_Prl = false;
  wimax->esn = std::nullopt;
  wimax->maker = "Beceem";
  wimax->model = "BCS200";
  history.Add_To_Device_History_List(wimax);
  records = Records();
  ASSERT_EQ(records.size(), 3u);
  // With neither ESN nor IMEI the serial is stored as "0". The record was written at once although
  // the next line finds the device not ready: with the firmware known, a missing PRL or serial
  // does not hold it back.
  EXPECT_EQ(records[2]["Serial Number"], fnd::Value("0"));
  EXPECT_FALSE(history.Determine_Device_Ready_For_Usage(wimax.get()));
  // A file that is not an array is left alone.
  sal_test::Write_Text(path, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
  history.Add_To_Device_History_List(first);
  EXPECT_EQ(sal_test::Read_Text(path), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
}

// The lists run from the newest record to the oldest and stop at four entries; a repeated firmware
// or PRL entry appears once. An entry joins maker, model and detail with %7C, the escaped vertical
// bar, and follows the prefix the caller passes.
TEST_F(History, ListsOfRecentOtherDevices) {
  Device_History_Log history(&loop);
  // The newest record, of 7 January, stands last, so the expected order can come from the dates
  // but not from the file order.
  Write_Records({
      Record("2010-01-06 00:00:00.000", "Sierra", "598U", "S1", "A", "11", "E1"),
      Record("2010-01-05 00:00:00.000", "Sierra", "598U", "S2", "A", "12", "E2"),
      Record("2010-01-04 00:00:00.000", "Sierra", "598U", "S3", "B", "11", "", "I3"),
      Record("2010-01-03 00:00:00.000", "Sierra", "598U", "S4", "C", "13", "E4"),
      Record("2010-01-02 00:00:00.000", "Sierra", "598U", "S5", "D", "14", "E5"),
      Record("2010-01-01 00:00:00.000", "Sierra", "598U", "S6", "E", "15", "E6"),
      Record("2010-01-07 00:00:00.000", "Sierra", "598U", "CURRENT", "Z", "99", "E7"),
  });
  // The lower-case "current" leaves out the record with serial CURRENT. S1 and S2 share firmware A
  // and give one entry; B, C and D fill the four, so E is dropped.
  auto firmware = history.Get_Current_Inactive_Device_Model_Firmware_Strings("&firmware=", "Sierra", "598U",
                                                                            std::string("current"), 0);
  EXPECT_EQ(firmware, "&firmware=Sierra%7C598U%7CA&firmware=Sierra%7C598U%7CB&firmware=Sierra%7C598U%7CC"
                      "&firmware=Sierra%7C598U%7CD");
  // With no maker, model or serial given, nothing is left out and 99 from CURRENT comes first. 11
  // and 12 follow, the second 11 from S3 is skipped, 13 is the fourth entry and 14 is not reached.
  auto prl = history.Get_Current_Inactive_Device_Model_Prl_Strings("&prlversion=", std::nullopt, std::nullopt,
                                                                  std::nullopt, 0);
  EXPECT_EQ(prl, "&prlversion=Sierra%7C598U%7C99&prlversion=Sierra%7C598U%7C11&prlversion=Sierra%7C598U%7C12"
                 "&prlversion=Sierra%7C598U%7C13");
  // S3 has just an IMEI and gives GSM. E5 and E6 fall beyond the limit of four.
  auto serials = history.Get_Current_Inactive_Device_Model_Serial_Strings("&device_sn=", "Sierra", "598U",
                                                                         std::string("CURRENT"), 0);
  EXPECT_EQ(serials, "&device_sn=Sierra%7C598U%7CCDMA%7CE1&device_sn=Sierra%7C598U%7CCDMA%7CE2"
                     "&device_sn=Sierra%7C598U%7CGSM%7CI3&device_sn=Sierra%7C598U%7CCDMA%7CE4");

  // Mode 1 leaves out a device that updates over OMA-DM, with a note when it is the current maker's.
  auto oma = Record("2010-02-01 00:00:00.000", "Sierra", "OMA", "S9", "O");
  oma.set("Hardware Vendor ID", "5136");  // 0x1410
  oma.set("Hardware Model ID", "20529");  // 0x5031
  Write_Records({oma, Record("2010-01-01 00:00:00.000", "Sierra", "598U", "S1", "A")});
  controller.Clear();
  // Model "x" matches neither record and no serial is passed, so the missing OMA entry is due to
  // the mode, not to the exclusion of the current device.
  EXPECT_EQ(history.Get_Current_Inactive_Device_Model_Firmware_Strings("&firmware=", "Sierra", "x", std::nullopt, 1),
            "&firmware=Sierra%7C598U%7CA");
  EXPECT_TRUE(controller.Logged("CCS CML : ignore : avoiding CCS for a device that is IOTA-OMA trusted. 'Sierra' : "
                                "'OMA' : vendor= 0x1410 product= 0x5031"));
  EXPECT_EQ(history.Get_Current_Inactive_Device_Model_Firmware_Strings("&firmware=", "Sierra", "x", std::nullopt, 0),
            "&firmware=Sierra%7COMA%7CO&firmware=Sierra%7C598U%7CA");
  // No file, or only the current device: nothing.
  Write_Records({Record("2010-01-01 00:00:00.000", "Sierra", "598U", "ME", "A")});
  // "me" matches ME whatever the case, which leaves no entry. The result then has no value, rather
  // than being an empty string.
  EXPECT_FALSE(history.Get_Current_Inactive_Device_Model_Firmware_Strings("&firmware=", "Sierra", "598U",
                                                                         std::string("me"), 0));
  ::unlink(path.c_str());
  EXPECT_FALSE(history.Get_Current_Inactive_Device_Model_Prl_Strings("&prlversion=", "S", "M", std::nullopt, 0));
}

// Ages count from the date passed in: 1 July 2009 lies 184 days before it and is dropped, 4 July
// lies 181 days before it and stays. The limit falls between the two.
TEST_F(History, PruningByTheServersDate) {
  Device_History_Log history(&loop);
  fnd::Value::Dictionary undated;
  undated["Manufacturer"] = fnd::Value("NoDate");
  Write_Records({
      Record("2009-07-01 00:00:00.000", "Old", "M", "1", "A"),
      Record("2009-07-04 00:00:00.000", "Kept", "M", "2", "A"),
      Record("2010-01-03 00:00:00.000", "Future", "M", "3", "A"),
      fnd::Value(undated),
  });
  history.Prune_Device_History_List("2010-01-01 00:00:00.000");
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["Manufacturer"], fnd::Value("Kept"));
  EXPECT_EQ(records[1]["Manufacturer"], fnd::Value("Future"));
  // A date later than the server's is replaced by the present time, not by the server's date. The
  // minute of tolerance allows for the test's own running time.
  auto repaired = Registry_Eternal_Item_Management::Copy_String_Into_Date(records[1]["Last Attached"].toString());
  ASSERT_TRUE(repaired);
  EXPECT_LT(std::abs(repaired->since(fnd::Date::now())), 60.0);
  EXPECT_TRUE(controller.Logged(
      "Delete_All_Devices_Much_Older_Than : Detected bad date on archived record (future). Repaired. 2010-01-03 "
      "00:00:00.000"));
  // Without a date there is no age to judge, so the record stays.
  EXPECT_EQ(records[2]["Manufacturer"], fnd::Value("NoDate"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  // Nothing to change: the file is not rewritten.
  const std::string now = Registry_Eternal_Item_Management::Copy_Current_Date_String();
  Write_Records({Record(now, "Recent", "M", "1", "A")});
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Replacing the file with a newly written one would normally change the inode number, even if
  // the content were equal.
  ino_t before = st.st_ino;
  history.Prune_Device_History_List(now);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before);
  history.Prune_Device_History_List("");  // nothing for an empty date
}
