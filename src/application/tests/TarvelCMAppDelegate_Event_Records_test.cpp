// Connection event records: a connect, a disconnect and a connection error write their records to
// the real permanent event log file, which the tests read back and parse, with the counters in a
// real eternal registry; the Start/End pairing, the device identity rules, the first good
// connection, and the system identification of the debug log's header.

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app_services/tests/support/Test_Bundle.h"
#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "foundation/DateFormat.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "platform/Paths.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "support/Scoped_Environment.h"

namespace {

using application::Event_Device_Facts;
using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;
using Record = std::vector<std::pair<std::string, std::string>>;

// The event log's files in a folder of this test process alone (test cases run side by side).
class Private_Log_Locations : public sal::File_Kind_Locations {
 public:
  std::string folder = std::string(std::getenv("HOME")) + "/events-" + std::to_string(::getpid());
  std::optional<std::string> Get_Best_External_User_Storage_File_Path(std::uint16_t kind, bool) override {
    if (kind == 40) return folder + "/permanentevents.txt";
    if (kind == 41) return folder + "/permanenteventsBackup.txt";
    return std::nullopt;
  }
  bool Create_Best_Location_New_Empty_Library_Directory(std::uint16_t, bool) override {
    return fnd::files::createDirectories(folder).ok;
  }
};

// The controller whose registry of file kinds places the event log there.
class Event_Log_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  sal::File_Kind_Locations* Get_Update_Manager_Registry() override { return &locations; }
  Private_Log_Locations locations;
};

// Device handles: the recording parts only compare them.
devices::DeviceController* const kModem = reinterpret_cast<devices::DeviceController*>(0x1000);
devices::DeviceController* const kOther = reinterpret_cast<devices::DeviceController*>(0x2000);

Event_Device_Facts WiMAX_Modem() {
  Event_Device_Facts f;
  f.present = true;
  f.roaming_Status = "Home";
  f.eri = 1;
  f.system_ID = 4183;
  f.category = "WiMAX";
  f.model = "U300";
  f.firmware = "1.2.3";
  f.mac_Address = "00:1E:31:AA:BB:CC";
  f.meid = "Unknown";
  f.esn = "Unknown";
  f.network_Name = "Clearwave";
  f.profile = fnd::Value(fnd::Value::Dictionary{{"Veldra Profile Name", fnd::Value("Home Profile")}});
  return f;
}

std::vector<std::string> Keys(const Record& r) {
  std::vector<std::string> out;
  for (const auto& [k, v] : r) out.push_back(k);
  return out;
}
std::string Value_Of(const Record& r, const std::string& key) {
  for (const auto& [k, v] : r)
    if (k == key) return v;
  return "<absent>";
}

class EventRecords : public ::testing::Test {
 protected:
  EventRecords() {
    bundle.write("English.lproj/InfoPlist.strings", "\"kUnknown\" = \"Unknown\";\n");
    controller.Register_As_Controller();
    std::string folder = std::string(std::getenv("HOME")) + "/eternal-" + std::to_string(::getpid());
    fnd::files::removeTree(folder);
    EXPECT_TRUE(fnd::files::createDirectories(folder).ok);
    eternal_Path = folder + "/eternal.plist";
    eternal.Init_With_Path(eternal_Path);
    fnd::files::removeTree(controller.locations.folder);
    EXPECT_TRUE(fnd::files::createDirectories(controller.locations.folder).ok);
    log = std::make_unique<sal::Event_Text_Logs>();
    parts.event_Log = log.get();
    parts.eternal = &eternal;
    parts.ready_Controller = kModem;
    parts.event_Devices[kModem] = WiMAX_Modem();
  }
  ~EventRecords() override {
    parts.event_Log = nullptr;
    log.reset();
    fnd::files::removeTree(eternal_Path.substr(0, eternal_Path.rfind('/')));
    fnd::files::removeTree(controller.locations.folder);
  }

  // The records of the event log file, each parsed into its key:value; pairs.
  std::vector<Record> Records() {
    log->Flush_Debug_Log_Buffer();
    std::vector<Record> out;
    std::optional<std::string> path = log->Main_File_Path();
    EXPECT_TRUE(path);
    if (!path) return out;
    std::ifstream in(*path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      Record r;
      std::stringstream fields(line);
      std::string field;
      while (std::getline(fields, field, ';')) {
        size_t colon = field.find(':');
        EXPECT_NE(colon, std::string::npos) << line;
        if (colon == std::string::npos) continue;
        r.emplace_back(field.substr(0, colon), field.substr(colon + 1));
      }
      out.push_back(r);
    }
    return out;
  }
  std::uint32_t Good() {
    std::uint32_t n = 0;
    eternal.Get_Preference_Had_Cell_Good_Connect(&n, nullptr);
    return n;
  }
  std::uint32_t Bad() {
    std::uint32_t n = 0;
    eternal.Get_Preference_Had_Cell_Bad_Connect(&n, nullptr);
    return n;
  }

  app::testing::Test_Bundle bundle{"event-records", {}};
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  Event_Log_Controller controller{parts, loop};
  std::string eternal_Path;
  sal::Registry_Eternal_Item_Management eternal;
  std::unique_ptr<sal::Event_Text_Logs> log;
};

TEST_F(EventRecords, ConnectDisconnectAndErrorWriteTheirRecordsAndCounters) {
  controller.connectionEvent();
  // The connection ends after 125.5 s (ticks of 1/60 s) with its traffic.
  Event_Device_Facts& modem = parts.event_Devices[kModem];
  modem.connect_Time = 7530;
  modem.bytes_Sent = 1234567;
  modem.bytes_Received = 9876543210ULL;
  controller.logEvent("End", "Disconnected");
  controller.disconnectionEvent(-3);

  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 3u);
  const std::vector<std::string> start_Keys = {"messageType", "eventtype", "duration", "txbytes", "rxbytes",
                                               "profile", "technology", "adapter", "firmware", "localTimeStamp",
                                               "deviceID", "macaddr"};
  EXPECT_EQ(Keys(records[0]), start_Keys);
  EXPECT_EQ(Value_Of(records[0], "messageType"), "Start");
  EXPECT_EQ(Value_Of(records[0], "eventtype"), "Connected to profile-Home Profile, Connected to Carrier-CLEARWAVE");
  EXPECT_EQ(Value_Of(records[0], "duration"), "0");
  EXPECT_EQ(Value_Of(records[0], "profile"), "Home Profile");
  EXPECT_EQ(Value_Of(records[0], "technology"), "WiMAX");
  EXPECT_EQ(Value_Of(records[0], "adapter"), "U300");
  EXPECT_EQ(Value_Of(records[0], "firmware"), "1.2.3");
  EXPECT_EQ(Value_Of(records[0], "deviceID"), "00:1E:31:AA:BB:CC");
  EXPECT_EQ(Value_Of(records[0], "macaddr"), "00:1E:31:AA:BB:CC");
  EXPECT_NE(Value_Of(records[0], "localTimeStamp"), "");

  const std::vector<std::string> end_Keys = {"messageType", "eventtype", "roaming", "eri", "sid", "duration",
                                             "txbytes", "rxbytes", "profile", "technology", "adapter", "firmware",
                                             "localTimeStamp", "deviceID", "macaddr"};
  EXPECT_EQ(Keys(records[1]), end_Keys);
  EXPECT_EQ(Value_Of(records[1], "eventtype"), "Disconnected");
  EXPECT_EQ(Value_Of(records[1], "roaming"), "Home");
  EXPECT_EQ(Value_Of(records[1], "eri"), "1");
  EXPECT_EQ(Value_Of(records[1], "sid"), "4183");
  EXPECT_EQ(Value_Of(records[1], "duration"), "125.50");
  EXPECT_EQ(Value_Of(records[1], "txbytes"), "1234567");
  EXPECT_EQ(Value_Of(records[1], "rxbytes"), "9876543210");

  EXPECT_EQ(Value_Of(records[2], "messageType"), "Error");
  EXPECT_EQ(Value_Of(records[2], "eventtype"), "Connection Error: -3");
  for (const char* zero : {"duration", "txbytes", "rxbytes"}) EXPECT_EQ(Value_Of(records[2], zero), "0") << zero;

  EXPECT_EQ(Good(), 1u);
  EXPECT_EQ(Bad(), 1u);
  EXPECT_EQ(parts.count("Set_Recent_Connect_Time"), 1);
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey("Last Known Device Connection State"),
            std::optional<std::string>("WiMAX"));
}

TEST_F(EventRecords, EndRecordsComeOnlyAfterAStart) {
  controller.logEvent("End", "early");  // before any Start
  controller.logEvent("Start", "one");
  controller.logEvent("Start", "two");
  controller.logEvent("End", "first end");
  controller.logEvent("End", "second end");
  std::vector<std::string> written;
  for (const Record& r : Records()) written.push_back(Value_Of(r, "messageType") + " " + Value_Of(r, "eventtype"));
  EXPECT_EQ(written, (std::vector<std::string>{"Start one", "Start two", "End first end"}));
}

TEST_F(EventRecords, StartWithoutAReadyDeviceOnlyArmsTheEnd) {
  parts.ready_Controller = nullptr;
  controller.connectionEvent();
  EXPECT_TRUE(controller.Get_Start_Event());
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(Good(), 1u);
  // The device is there again when the connection ends: its End record is written.
  parts.ready_Controller = kModem;
  controller.logEvent("End", "Disconnected");
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_FALSE(controller.Get_Start_Event());
}

TEST_F(EventRecords, DeviceIdentityAndProfile) {
  struct Case {
    const char* name;
    const char* mac;
    const char* meid;
    std::optional<std::string> esn;
    const char* device_ID;  // "<absent>" for none
    const char* macaddr;
  };
  const std::vector<Case> cases = {
      {"MAC address", "00:11:22:33:44:55", "A0000012345678", "80ABCDEF", "00:11:22:33:44:55", "00:11:22:33:44:55"},
      {"lower-case unknown MAC, empty MEID", "unknown", "", "80ABCDEF", "80ABCDEF", "<absent>"},
      {"MEID when the MAC is Unknown", "Unknown", "A0000012345678", "80ABCDEF", "A0000012345678", "<absent>"},
      {"nothing known", "", "UNKNOWN", std::nullopt, "<absent>", "<absent>"},
  };
  for (const Case& c : cases) {
    Event_Device_Facts f = WiMAX_Modem();
    f.mac_Address = c.mac;
    f.meid = c.meid;
    f.esn = c.esn;
    parts.event_Devices[kOther] = f;
    controller.logEvent("Error", c.name, kOther);
  }
  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Value_Of(records[i], "deviceID"), cases[i].device_ID) << cases[i].name;
    EXPECT_EQ(Value_Of(records[i], "macaddr"), cases[i].macaddr) << cases[i].name;
  }

  // A profile without a name is "Unknown"; without a profile there is no profile key.
  Event_Device_Facts unnamed = WiMAX_Modem();
  unnamed.profile = fnd::Value(fnd::Value::Dictionary{{"Veldra Profile Type", fnd::Value("Carrier")}});
  parts.event_Devices[kOther] = unnamed;
  controller.logEvent("Error", "unnamed", kOther);
  Event_Device_Facts none = WiMAX_Modem();
  none.profile = fnd::Value();
  parts.event_Devices[kOther] = none;
  controller.logEvent("Error", "no profile", kOther);
  records = Records();
  ASSERT_EQ(records.size(), cases.size() + 2);
  EXPECT_EQ(Value_Of(records[cases.size()], "profile"), "Unknown");
  EXPECT_EQ(Value_Of(records[cases.size() + 1], "profile"), "<absent>");
}

TEST_F(EventRecords, ConnectWithoutAProfileHasAnEmptyDescription) {
  parts.event_Devices[kModem].profile = fnd::Value();
  controller.connectionEvent();
  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Value_Of(records[0], "eventtype"), "");
}

TEST_F(EventRecords, NothingWithoutTheMainWindow) {
  parts.backpanel = false;
  controller.connectionEvent();
  controller.disconnectionEvent(7);
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(Good(), 1u);  // the counters do not depend on the window
  EXPECT_EQ(Bad(), 1u);
}

TEST_F(EventRecords, BadRegistryPermissionsLeaveTheCountersAlone) {
  parts.eternal_Registry = application::Registry_Outcome::Bad_Permissions;
  controller.Setup_Registry_Items();
  controller.connectionEvent();
  controller.disconnectionEvent(5);
  controller.Store_First_Genuine_Connection_Event();
  EXPECT_EQ(Good(), 0u);
  EXPECT_EQ(Bad(), 0u);
  std::optional<fnd::Date> first;
  eternal.Fetch_Event_First_Good_Useful_Connection(&first);
  EXPECT_FALSE(first);
  EXPECT_EQ(Records().size(), 2u);  // the records are still written
}

TEST_F(EventRecords, FirstGenuineConnectionWaitsForTheRegistry) {
  parts.eternal = nullptr;
  controller.Store_First_Genuine_Connection_Event();
  parts.eternal = &eternal;
  controller.Store_First_Genuine_Connection_Event();
  std::optional<fnd::Date> first;
  ASSERT_TRUE(eternal.Fetch_Event_First_Good_Useful_Connection(&first));
  EXPECT_TRUE(first);
  // Once per run: a second call leaves the stored event alone even when it was removed.
  ::unlink(eternal_Path.c_str());
  controller.Store_First_Genuine_Connection_Event();
  first.reset();
  eternal.Fetch_Event_First_Good_Useful_Connection(&first);
  EXPECT_FALSE(first);
}

// ------------------------------------------------------------------ system identification

std::vector<std::string> Result_Files_In(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (std::string(e->d_name).rfind("result.txt", 0) == 0) out.push_back(e->d_name);
    ::closedir(dir);
  }
  return out;
}

// A temporary folder of the case's own (TMPDIR for as long as it lives): the runs of the system
// tool by other programs running at the same time do not show in it.
struct Private_Temporary_Folder {
  std::string path = std::string(std::getenv("HOME")) + "/tmp-" + std::to_string(::getpid());
  bool made = [this] {
    fnd::files::removeTree(path);
    return fnd::files::createDirectories(path).ok;
  }();
  testsupport::Scoped_Environment_Variable tmpdir{"TMPDIR", path};
  ~Private_Temporary_Folder() { fnd::files::removeTree(path); }
};

TEST_F(EventRecords, OperatingSystemIdentificationAndHeader) {
  Private_Temporary_Folder folder;
  ASSERT_TRUE(folder.made);
  const std::string temp = platform::Paths::temporaryDir();
  ASSERT_EQ(temp, folder.path);
  std::vector<std::string> before = Result_Files_In(temp);
  std::optional<std::string> os = controller.logOSData();
  ASSERT_TRUE(os);
  EXPECT_EQ(os->rfind("Linux", 0), 0u) << *os;
  EXPECT_EQ(Result_Files_In(temp), before);  // the output file is gone again

  std::string header = controller.Get_Log_File_Header();
  EXPECT_EQ(header.rfind("-Application Started-\n", 0), 0u);
  EXPECT_NE(header.find("\nMore OS Linux"), std::string::npos) << header;
  EXPECT_EQ(controller.Get_Log_File_Header(), header);  // built once
}

// The header asked for at the start is built when it is first needed: it tells the time it was
// asked for and carries the system tool's output, and the tool's file is gone afterwards.
TEST_F(EventRecords, HeaderAskedForEarlyIsBuiltWithTheToolsOutputWhenNeeded) {
  Private_Temporary_Folder folder;
  ASSERT_TRUE(folder.made);
  const std::string temp = platform::Paths::temporaryDir();
  const std::vector<std::string> before = Result_Files_In(temp);
  const fnd::Date asked = fnd::Date::now();
  controller.Create_Log_File_Header();
  ::usleep(2100 * 1000);  // the header's time is the time it was asked for, not the time it was built
  std::string header = controller.Get_Log_File_Header();
  EXPECT_NE(header.find("\nMore OS Linux"), std::string::npos) << header;
  const std::string asked_Text = "System Time (UTC): " + fnd::dateDescription(asked, fnd::TimeZone::gmt());
  const std::string asked_Next = "System Time (UTC): " + fnd::dateDescription(asked.adding(1), fnd::TimeZone::gmt());
  EXPECT_TRUE(header.find(asked_Text) != std::string::npos || header.find(asked_Next) != std::string::npos) << header;
  EXPECT_EQ(Result_Files_In(temp), before);
  EXPECT_EQ(controller.Get_Log_File_Header(), header);  // built once
}

// A start abandoned before the debug log opened: the tool's run is waited for and its file removed.
TEST_F(EventRecords, HeaderNeverNeededLeavesNoFileBehind) {
  Private_Temporary_Folder folder;
  ASSERT_TRUE(folder.made);
  const std::string temp = platform::Paths::temporaryDir();
  const std::vector<std::string> before = Result_Files_In(temp);
  {
    Event_Log_Controller abandoned{parts, loop};
    abandoned.Create_Log_File_Header();
    EXPECT_EQ(Result_Files_In(temp).size(), before.size() + 1);  // the tool's output file is out
  }
  EXPECT_EQ(Result_Files_In(temp), before);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child of the test is left unreaped";
}

TEST(SixtyFourBitMode, MachineField) {
  struct Case {
    std::optional<std::string> machine;
    bool expected;
  };
  for (const Case& c : std::vector<Case>{{"x86_64", true}, {"i686", false}, {"i386", false}, {"", false},
                                         {std::nullopt, false}}) {
    EXPECT_EQ(TarvelCMAppDelegate::Machine_Is_64_Bit_Mode(c.machine), c.expected) << c.machine.value_or("<uname failed>");
  }
}

}  // namespace
