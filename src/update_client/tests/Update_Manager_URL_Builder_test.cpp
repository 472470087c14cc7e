// The CCS request builder: the 48 query fields of every request with their sources, order and
// escaping, read back by the simulated configuration server; the built-in base URLs and their host
// settings; the base URL of a service from a CCS reply.
#include <gtest/gtest.h>

#include <ctime>

#include "foundation/Bundle.h"
#include "foundation/DateFormat.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "sim/ccs/CCS_Request_Query.h"
#include "update_client/Update_Manager_URL_Builder.h"
#include "update_client/tests/support/CCS_Test_Server.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"

using namespace update_client;
using sim::ccs::Query_Field;

namespace {

// Starts from the test bundle's default info and adds the keys an edition sets. An empty vendor is
// a useful input: the request tests that pass one still expect vendor=NORQUILL, the built-in
// default.
fnd::Value::Dictionary Edition_Info(const std::string& vendor, const std::string& subvendor,
                                    const std::string& product = "OstrowaveCM") {
  fnd::Value::Dictionary info = content_test::Test_Bundle::Default_Info();
  info["Product_Id_For_Update_Server"] = fnd::Value(product);
  info["Vendor_Id_For_Update_Server"] = fnd::Value(vendor);
  info["Optional_Subvendor_Id_For_Update_Server"] = fnd::Value(subvendor);
  // Noon GMT is 17:30 in the zone that Local_Time_Zone sets, so a request that wrote this time as
  // local time would differ visibly from the expected text.
  info["Build_Version_GMT_Time"] = fnd::Value("2010-03-20 12:00:00.000");
  return info;
}

// The computer's time zone for one test: five and a half hours east of GMT, so a date written in
// local time where GMT is meant shows.
class Local_Time_Zone {
 public:
  // In the POSIX form of TZ the sign is reversed: "IST-5:30" is a zone ahead of GMT. The C library
  // reads the variable again on tzset, so the call must follow the change.
  Local_Time_Zone() {
    // The text is copied at once because the pointer from getenv may become invalid when setenv
    // replaces the variable.
    if (const char* tz = std::getenv("TZ")) saved = tz;
    ::setenv("TZ", "IST-5:30", 1);
    ::tzset();
  }
  // Puts the process-wide setting back for later tests. A TZ that was not set is removed, not set
  // to an empty text, since those two mean different things to the C library.
  ~Local_Time_Zone() {
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved;
};

// Shared fixture: a manager with a recording controller and scripted engine values, and the
// builder it owns. Tests change the controller or engine first, then assemble a URL, then look at
// the URL or at single fields through Get_Field.
class Request_Builder : public ::testing::Test {
 protected:
  // The bundle takes its info first, because the manager member is built after it. Derived
  // fixtures pass another dictionary here to run the same set-up for a different edition.
  explicit Request_Builder(fnd::Value::Dictionary info = Edition_Info("", "Tarvel")) : bundle(std::move(info)) {
    controller.manager = &manager;
    controller.admin = true;
    controller.serial = "0123abcd";
    controller.installed_On = "2009-01-02 03:04:05.000";
    // This source delivers a whole query piece, ampersand and key included, while the driver text
    // below is only a value. Both are expected unchanged in the CCS request, so the %7C is not
    // escaped a second time.
    controller.connected_To = "&connectedto=WiMax";
    controller.driver = "Sierra%7CAC595%7C1.2";
    // This receipt date is what the preferred networks request must send as lastupdate, in place
    // of a date derived from the build time.
    controller.receipts[k_Update_Preferred_Networks_Update] = "2011-05-06 07:08:09.000";
    manager.Initialize_Update_Manager_If_Needed();
    // From here on engine is dereferenced, which is valid only because the make_Support factory
    // has run by now and filled the pointer.
    engine->version = "01.03.016.0000";
    // Each entry feeds a different field: AC595 is sent as firmware by the firmware request, 61002
    // as prlversion by the PRL request, and S1 as device_sn by the others.
    engine->devices = {{"active_model/2", "AC595"}, {"active_prl/1", "61002"}, {"active_serials/0", "S1"}};
    builder = manager.Get_Update_Manager_URL_Builder();
  }

  // Gives the manager a support object the test can still reach. The factory captures this, so it
  // may be called only while the fixture lives.
  Update_Manager::Worker_Factories Factories() {
    Update_Manager::Worker_Factories factories;
    factories.make_Support = [this] {
      auto made = std::make_unique<update_test::Engine_Values>();
      // Keeps a plain pointer before ownership leaves with the unique_ptr. The receiver decides
      // how long the object lives, so engine must not be used after the manager is gone.
      engine = made.get();
      return made;
    };
    return factories;
  }

  // Uses the local zone, as the request's month field does, and has no leading zero: March gives
  // "3", not "03".
  static std::string Month() { return std::to_string(fnd::components(fnd::Date::now(), fnd::TimeZone::local()).month); }
  static std::string Year() { return std::to_string(fnd::components(fnd::Date::now(), fnd::TimeZone::local()).year); }

  // The order of these members matters. They are built from top to bottom, so zone, system, bundle
  // and controller are in place before the manager, and they are destroyed in reverse, so the
  // manager goes before everything it uses.
  Local_Time_Zone zone;
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Declared before the manager so that this null is written first. Placed after it, the
  // initialiser would wipe out a pointer stored by a factory call made during the manager's
  // construction.
  update_test::Engine_Values* engine = nullptr;
  Update_Manager manager{&loop, Factories()};
  Update_Manager_URL_Builder* builder = nullptr;
};

// Wraps a member function in a lambda without captures, which converts to the plain function
// pointer that the case table stores.
#define ASSEMBLER(name) \
  [](Update_Manager_URL_Builder& b, const app::XML_Scan::Ref& t) { return b.name(t); }

// Keeps order and repeated keys, so comparing the result with an expected list also catches a
// field sent twice or in the wrong place.
std::vector<std::string> Keys_Of(const std::vector<Query_Field>& fields) {
  std::vector<std::string> keys;
  for (const Query_Field& field : fields) keys.push_back(field.key);
  return keys;
}

// The keys every request carries here, in request order, with the per-request ones marked.
std::vector<std::string> Expected_Keys(bool subvendor, bool firmware, bool prl, bool serials, bool service) {
  // Without any optional key the list has 32 entries. The CCS request adds subvendor and device_sn
  // and has 34; a software request adds dbid and vendornumericid as well and has 36.
  std::vector<std::string> keys = {"product", "vendor"};
  if (subvendor) keys.push_back("subvendor");
  for (const char* key : {"version", "lastupdate", "comp", "test", "serialnumber", "w", "nqos", "pbver", "os", "usertype",
                          "loginsuccess", "loginfailure", "connectsuccess", "eth_login", "eth_loginfail", "gprs_con",
                          "csd_con", "wwan_fl", "wwan_ts", "dialupsuccess", "dialupfailure", "month", "year", "apiver",
                          "installedon"})
    keys.push_back(key);
  // The three device keys share one place, between installedon and driverversion. The caller asks
  // for device_sn only when neither firmware nor prlversion is expected.
  if (firmware) keys.push_back("firmware");
  if (prl) keys.push_back("prlversion");
  if (serials) keys.push_back("device_sn");
  keys.push_back("driverversion");
  // The two ids come out of a CCS reply, so they belong to service requests and not to the CCS
  // request that fetches that reply.
  if (service) {
    keys.push_back("dbid");
    keys.push_back("vendornumericid");
  }
  for (const char* key : {"connectedto", "datalang", "displang", "back"}) keys.push_back(key);
  return keys;
}

TEST_F(Request_Builder, TheCCSRequestIsTheBaseAndTheFieldsInOrderWithItsOwnEscaping) {
  const std::string expected =
      "https://ccs.test:8443/GetCCS?product=OstrowaveCM&vendor=NORQUILL&subvendor=Tarvel&version=1.3.16.0"
      "&lastupdate=2000-01-01%2000:00:00.0&comp=1&test=0&serialnumber=0123abcd&w=40&nqos=0&pbver=0&os=NQL_OS_MAC_10_5"
      "&usertype=admin&loginsuccess=0&loginfailure=0&connectsuccess=0&eth_login=0&eth_loginfail=0&gprs_con=1&csd_con=0"
      "&wwan_fl=2007-10-25%2018:58:24.000-0000&wwan_ts=2007-10-25%2019:37:44.000-0000&dialupsuccess=0&dialupfailure=0"
      "&month=" + Month() + "&year=" + Year() +
      "&apiver=2&installedon=2009-01-02%2003:04:05.000&device_sn=S1&driverversion=Sierra%7CAC595%7C1.2"
      "&connectedto=WiMax&datalang=ALL&displang=ENU&back=false";
  EXPECT_EQ(builder->Assemble_URL_Revised_CCS("https://ccs.test:8443/GetCCS").value_or("<none>"), expected);
}

// Every request, sent to the simulated server and read back there: its keys in order and the
// values whose source differs between technologies.
TEST_F(Request_Builder, EveryRequestIsReadBackByTheServerWithTheFieldsOfItsTechnology) {
  auto server = update_test::Start_Test_Server();
  ASSERT_TRUE(server);
  // The second date is the first moved back 45 days with the time of day kept: 20 March less 28
  // days is 20 February, and 17 days more gives 3 February.
  const std::string built = "2010-03-20 12:00:00.000", backdated = "2010-02-03 12:00:00.000";
  // A null firmware or prl means the key must be absent. When both are null, device_sn is expected
  // instead.
  struct Case {
    const char* name;
    std::optional<std::string> (*assemble)(Update_Manager_URL_Builder&, const app::XML_Scan::Ref&);
    std::string lastupdate;
    const char* apiver;
    bool subvendor;
    const char* firmware;
    const char* prl;
  };
  // Three rows stand out in lastupdate: the login report and the software request send the build
  // time as it is, and PrefNets sends its receipt date. GeneralUpdates alone has no subvendor, and
  // TWData alone has apiver 3.
  const Case cases[] = {
      {"LoginReport", ASSEMBLER(Assemble_URL_Report_Login), built, "2", true, nullptr, nullptr},
      {"FeatureManager", ASSEMBLER(Assemble_URL_Feature_File), backdated, "2", true, nullptr, nullptr},
      {"APNSettings", ASSEMBLER(Assemble_URL_Broadband_Networks_Update), backdated, "2", true, nullptr, nullptr},
      {"WIMAX", ASSEMBLER(Assemble_URL_Wimax_Profiles_Update), backdated, "2", true, nullptr, nullptr},
      {"DialingRule", ASSEMBLER(Assemble_URL_DialingRule_Update), backdated, "2", true, nullptr, nullptr},
      {"PrefNets", ASSEMBLER(Assemble_URL_Preferred_Networks_Update), "2011-05-06 07:08:09.000", "2", true,
       nullptr, nullptr},
      {"Driver", ASSEMBLER(Assemble_URL_Driver_Update), backdated, "2", true, nullptr, nullptr},
      {"Applications", ASSEMBLER(Assemble_URL_Applications_Update), backdated, "2", true, nullptr, nullptr},
      {"GeneralUpdates", ASSEMBLER(Assemble_URL_General_Updates), backdated, "2", false, nullptr, nullptr},
      {"Software", ASSEMBLER(Assemble_URL_Software_Update), built, "2", true, nullptr, nullptr},
      {"Firmware", ASSEMBLER(Assemble_URL_Firmware_Update), backdated, "2", true, "AC595", nullptr},
      {"TWData", ASSEMBLER(Assemble_URL_Tidewell_Update), backdated, "3", true, nullptr, nullptr},
      {"VoIP", ASSEMBLER(Assemble_URL_Voip_Update), backdated, "2", true, nullptr, nullptr},
      {"PRL", ASSEMBLER(Assemble_URL_PRL_Update), backdated, "2", true, nullptr, "61002"},
  };

  // The CCS request has to go first, since its reply holds the base URL of every service tried
  // below.
  const std::optional<std::string> ccs_Request = builder->Assemble_URL_Revised_CCS(server->CCS_Base_URL());
  ASSERT_TRUE(ccs_Request);
  const std::optional<update_test::Fetched> reply = update_test::Fetch(*server, *ccs_Request);
  ASSERT_TRUE(reply && reply->status == 200);
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(reply->body);
  for (const Case& c : cases) {
    // Each URL is fetched as soon as it is assembled, so the server's list of requests follows the
    // order of the table.
    const std::optional<std::string> url = c.assemble(*builder, tree);
    ASSERT_TRUE(url) << c.name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(url->rfind("https://" + server->Host() + "/service/" + c.name + "?", 0), 0u) << *url;
    const std::optional<update_test::Fetched> answer = update_test::Fetch(*server, *url);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, 200) << c.name;
  }

  const std::vector<sim::ccs::Simulated_CCS_Server::Received> received = server->Requests();
  // One CCS request and 14 services make 15. This stops the test before the indexing below could
  // run past the end.
  ASSERT_EQ(received.size(), 1 + std::size(cases));
  // Compares one received request with its expectations. Values are compared after the server has
  // decoded them, so %7C in the URL reads as a bar here.
  auto check = [&](const sim::ccs::Simulated_CCS_Server::Received& request, const std::string& name, bool service,
                   const std::string& lastupdate, const std::string& apiver, bool subvendor, const char* firmware,
                   const char* prl) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(request.fields) << request.query;
    const std::vector<Query_Field>& fields = *request.fields;
    // The order check and the exact key list complement each other: the first applies the server's
    // own idea of the order, the second also finds missing or extra keys.
    EXPECT_TRUE(sim::ccs::Keys_In_Request_Order(fields));
    EXPECT_EQ(Keys_Of(fields), Expected_Keys(subvendor, firmware != nullptr, prl != nullptr, !firmware && !prl, service));
    EXPECT_EQ(sim::ccs::Field_Value(fields, "lastupdate"), lastupdate);
    EXPECT_EQ(sim::ccs::Field_Value(fields, "apiver"), apiver);
    EXPECT_EQ(sim::ccs::Field_Value(fields, "version"), "1.3.16.0");
    EXPECT_EQ(sim::ccs::Field_Value(fields, "installedon"), "2009-01-02 03:04:05.000");
    EXPECT_EQ(sim::ccs::Field_Value(fields, "driverversion"), "Sierra|AC595|1.2");
    if (firmware) EXPECT_EQ(sim::ccs::Field_Value(fields, "firmware"), firmware);
    if (prl) EXPECT_EQ(sim::ccs::Field_Value(fields, "prlversion"), prl);
    if (service) {
      EXPECT_EQ(sim::ccs::Field_Value(fields, "dbid"), "4711");
      EXPECT_EQ(sim::ccs::Field_Value(fields, "vendornumericid"), "42");
    }
  };
  EXPECT_EQ(received[0].path, "/GetCCS");
  check(received[0], "CCS", false, "2000-01-01 00:00:00.0", "2", true, nullptr, nullptr);
  // Entry 0 is the CCS request, so case i is found at i + 1.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(received[i + 1].path, std::string("/service/") + c.name);
    check(received[i + 1], c.name, true, c.lastupdate, c.apiver, c.subvendor, c.firmware, c.prl);
  }
}

TEST_F(Request_Builder, ServiceRequestsEscapeTheBarButTheCCSRequestKeepsItAndEscapesBrackets) {
  // Holds each character on which the two escapings agree or differ. Both turn the space, # and
  // comma into %20, %23 and %2C; the service form also escapes the bar, the CCS form the brackets.
  controller.driver = "a b|c#d,e[f]";
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(
      "<ccs><updates dbid=\"1\" vendornumericid=\"2\"><update id=\"Software\"><url>https://s.test/sw</url></update>"
      "</updates></ccs>");
  // The placeholder text makes a failed assembly fail the search below with a readable message,
  // where reading an empty optional would not.
  const std::string service = builder->Assemble_URL_Software_Update(tree).value_or("<none>");
  EXPECT_NE(service.find("&driverversion=a%20b%7Cc%23d%2Ce[f]&dbid=1"), std::string::npos) << service;
  const std::string ccs = builder->Assemble_URL_Revised_CCS("https://s.test/GetCCS").value_or("<none>");
  EXPECT_NE(ccs.find("&driverversion=a%20b|c%23d%2Ce%5Bf%5D&connectedto"), std::string::npos) << ccs;
}

TEST_F(Request_Builder, ThePRLRequestFallsBackOnTheSecondServiceIdAndNeedsAnHttpsBase) {
  struct Case {
    const char* reply;
    bool made;
  };
  // The first two replies show that PRLUpdates is accepted and that ids match whatever their case.
  // The others each break one condition: an entry for another system, a scheme other than https,
  // an empty URL, a quotation mark in the URL, and an entry outside the updates element.
  const Case cases[] = {
      {"<ccs><updates><update id=\"PRLUpdates\"><url>https://p.test/prl</url></update></updates></ccs>", true},
      {"<ccs><updates><update id=\"prl\"><url>https://p.test/prl</url></update></updates></ccs>", true},
      {"<ccs><updates><update id=\"PRL\" os=\"win\"><url>https://p.test/prl</url></update></updates></ccs>", false},
      {"<ccs><updates><update id=\"PRL\"><url>http://p.test/prl</url></update></updates></ccs>", false},
      {"<ccs><updates><update id=\"PRL\"><url>file:///etc/passwd</url></update></updates></ccs>", false},
      {"<ccs><updates><update id=\"PRL\"><url></url></update></updates></ccs>", false},
      {"<ccs><updates><update id=\"PRL\"><url>https://p.test/a\"b</url></update></updates></ccs>", false},
      {"<ccs><update id=\"PRL\"><url>https://p.test/prl</url></update></ccs>", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(builder->Assemble_URL_PRL_Update(app::XML_Scan::tree_With_Data(std::string(c.reply))).has_value(), c.made)
        << c.reply;
  // The https rule holds for the base of the CCS request too, not just for bases read from a
  // reply.
  EXPECT_FALSE(builder->Assemble_URL_Revised_CCS("http://ccs.test/GetCCS"));
}

TEST_F(Request_Builder, TheCCSRequestNeverCarriesTheReplysDatabaseIds) {
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(
      "<ccs><updates dbid=\"9\" vendornumericid=\"8\"><update id=\"VoIP\"><url>https://v.test/v</url></update>"
      "</updates></ccs>");
  // The service request must come first: it leaves dbid in the builder's fields, and the CCS
  // request made next has to go out without that leftover.
  ASSERT_TRUE(builder->Assemble_URL_Voip_Update(tree));
  EXPECT_EQ(builder->Get_Field(m_sDatabaseID), "&dbid=9");
  const std::string ccs = builder->Assemble_URL_Revised_CCS("https://c.test/GetCCS").value_or("");
  EXPECT_EQ(ccs.find("dbid"), std::string::npos);
  EXPECT_EQ(ccs.find("vendornumericid"), std::string::npos);
}

// Absent ids are not an error for the request. Both fields are dropped and each missing id gets
// its own log line.
TEST_F(Request_Builder, MissingReplyIdsAreLoggedAndLeaveTheirFieldsOut) {
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(
      std::string("<ccs><updates><update id=\"VoIP\"><url>https://v.test/v</url></update></updates></ccs>"));
  const std::string url = builder->Assemble_URL_Voip_Update(tree).value_or("");
  EXPECT_EQ(url.find("dbid"), std::string::npos);
  EXPECT_TRUE(controller.Logged("Get_Base_URL_From_CCS : Could not find 'dbid' in tree xml"));
  EXPECT_TRUE(controller.Logged("Get_Base_URL_From_CCS : Could not find 'vendornumericid' in tree xml"));
}

TEST_F(Request_Builder, TheLoginReportLogsAtMostTwoProblems) {
  // All four calls fail, but only the first two are logged, so the builder keeps its count from
  // one call to the next.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(builder->Assemble_URL_Report_Login(nullptr));
  EXPECT_EQ(controller.Count("Error : Assemble_URL_Report_Login passed nil tree"), 2);
}

TEST_F(Request_Builder, VersionsAreNormalisedWhenTheyConvert) {
  // Only the first text changes, losing its leading zeros. Five parts, three parts and a first
  // part of 16384 come back exactly as given.
  const std::pair<const char*, const char*> cases[] = {
      {"01.03.016.0000", "1.3.16.0"}, {"1.3.16.0.7", "1.3.16.0.7"}, {"1.3.16", "1.3.16"}, {"16384.0.0.0", "16384.0.0.0"}};
  for (const auto& [given, sent] : cases) EXPECT_EQ(Update_Manager_URL_Builder::Reconvert_Product_Version_String_For_CCS(given), sent);
}

TEST_F(Request_Builder, FieldsFallBackOnTheirDefaultsWithoutTheirSources) {
  // The sources are changed before the assembly because Get_Field shows the fields as the last
  // assembly left them.
  engine->version.reset();
  engine->test_Mode = true;
  engine->ten_Four = true;
  // The controller's installation date stays set, so when installedon is missing below, the empty
  // serial number is the reason.
  controller.serial.clear();
  controller.admin = false;
  ASSERT_TRUE(builder->Assemble_URL_Revised_CCS("https://c.test/GetCCS"));
  // The default version is sent as written: its 0022 is not shortened to 22 as a converted version
  // would be.
  EXPECT_EQ(builder->Get_Field(m_Version), "&version=1.80.0022.0");
  EXPECT_EQ(builder->Get_Field(m_UpdateDataType), "&test=1");
  EXPECT_EQ(builder->Get_Field(m_OSVersion), "&os=NQL_OS_MAC_10_4");
  EXPECT_EQ(builder->Get_Field(m_SerialNumber), "");
  EXPECT_EQ(builder->Get_Field(m_InstalledOn), "");  // only with a known serial
  EXPECT_EQ(builder->Get_Field(m_sUserType), "&usertype=user");
}

class Request_Builder_Without_Edition_Keys : public Request_Builder {
 protected:
  Request_Builder_Without_Edition_Keys() : Request_Builder(content_test::Test_Bundle::Default_Info()) {}
};

TEST_F(Request_Builder_Without_Edition_Keys, MissingInfoKeysGiveTheDefaultsAndTheirWarnings) {
  ASSERT_TRUE(builder->Assemble_URL_Revised_CCS("https://c.test/GetCCS"));
  // The product is the first field of the query, so its text has no leading ampersand, unlike the
  // others.
  EXPECT_EQ(builder->Get_Field(m_ProductID), "product=QX_CDMA");
  EXPECT_EQ(builder->Get_Field(m_VendorID), "&vendor=NORQUILL");
  EXPECT_EQ(builder->Get_Field(m_SubVendorID), "");
  EXPECT_TRUE(controller.Logged(
      "WARNING ! : Incompatible bundle plugin : plist extras MISSING = Product_Id_For_Update_Server ! (programmer forgot)"));
  // With no build time there is no date to derive, so the result is empty instead of an invented
  // date, and the missing key is logged.
  EXPECT_FALSE(builder->Get_Default_CCS_Date_From_Plist_Key(true));
  EXPECT_TRUE(controller.Logged("CCS Error : main plist is missing vital GMT key Build_Version_GMT_Time"));
}

// The program's own Info.plist, as the build writes it: its build time reads without a complaint
// and goes out whole (seconds included) in the requests that report it as it stands.
fnd::Value::Dictionary Shipped_Build_Time_Info() {
  // Only the build time is taken from the real plist. The edition keys stay those of the test, so
  // nothing else in the requests depends on the build.
  fnd::Value::Dictionary info = Edition_Info("", "Tarvel");
  fnd::Value shipped;
  const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
  // The null test comes first because the path is made from the variable's text. EXPECT is used
  // since a gtest ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(bundle && fnd::plist::readFile(std::string(bundle) + "/Contents/Info.plist", shipped).ok);
  const fnd::Value* time = shipped.find("Build_Version_GMT_Time");
  info["Build_Version_GMT_Time"] = time ? *time : fnd::Value();
  return info;
}

class Request_Builder_Of_The_Shipped_Bundle : public Request_Builder {
 protected:
  Request_Builder_Of_The_Shipped_Bundle() : Request_Builder(Shipped_Build_Time_Info()) {}
};

TEST_F(Request_Builder_Of_The_Shipped_Bundle, ReportsTheBuildTimeWholeAndWithoutParseErrors) {
  const std::string built = fnd::Bundle::mainBundle()->objectForInfoDictionaryKey("Build_Version_GMT_Time").toString();
  ASSERT_FALSE(built.empty());
  // Passing false asks for the build time without moving it back, so the field must equal the
  // plist's text character for character.
  EXPECT_EQ(builder->Get_Default_CCS_Date_From_Plist_Key(false), "&lastupdate=" + built);
  // Goes through everything logged since the fixture was built, so a parse error during the
  // manager's initialisation counts as well.
  for (const std::string& line : controller.lines)
    EXPECT_EQ(line.find("Copy_String_Into_Date : Error"), std::string::npos) << line;
}

TEST_F(Request_Builder, OnlyTheGeneralUpdatesOfANorquillTarvelEditionDropTheSubvendor) {
  struct Case {
    const char* vendor;
    const char* subvendor;
    bool dropped;
  };
  // Both names must match, and case does not matter. The second row has the wrong vendor and the
  // third the wrong subvendor, and both keep the field.
  const Case cases[] = {{"norquill", "TARVEL", true}, {"Ostrowave", "Tarvel", false}, {"NORQUILL", "Other", false}};
  const app::XML_Scan::Ref tree = app::XML_Scan::tree_With_Data(std::string(
      "<ccs><updates><update id=\"GeneralUpdates\"><url>https://g.test/g</url></update>"
      "<update id=\"Software\"><url>https://g.test/s</url></update></updates></ccs>"));
  for (const Case& c : cases) {
    // Replaces the bundle info for one pass. The builder stays the same, so it has to read the
    // edition anew at each assembly.
    content_test::Test_Bundle edition(Edition_Info(c.vendor, c.subvendor));
    ASSERT_TRUE(builder->Assemble_URL_General_Updates(tree));
    EXPECT_EQ(builder->Get_Field(m_SubVendorID).empty(), c.dropped) << c.vendor << "/" << c.subvendor;
    // Run straight after the general updates request to show that dropping the subvendor there
    // does not carry over into the next request.
    ASSERT_TRUE(builder->Assemble_URL_Software_Update(tree));
    EXPECT_EQ(builder->Get_Field(m_SubVendorID), std::string("&subvendor=") + c.subvendor);
  }
}

TEST_F(Request_Builder, BuiltInBaseURLsTakeTheirHostsFromSettingsAndKeepSchemeAndPath) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
  defaults.setObject(Update_Manager_URL_Builder::kDefault_CCS_Host_Key, fnd::Value("127.0.0.1:4443"));
  // A host setting may hold a host and a port, as in the line above. This one brings a path and a
  // query, so it is refused and the built-in host is expected.
  defaults.setObject(Update_Manager_URL_Builder::kEdition_CCS_Host_Key, fnd::Value("evil.test/steal?x="));
  EXPECT_EQ(Update_Manager_URL_Builder::Default_CCS_Base_URL(), "https://127.0.0.1:4443/GetCCS");
  EXPECT_EQ(Update_Manager_URL_Builder::Edition_CCS_Base_URL(),
            std::string("https://") + Update_Manager_URL_Builder::kEdition_CCS_Host + "/GetCCS");
  EXPECT_EQ(Update_Manager_URL_Builder::HTTPS_Test_URL(),
            std::string("https://") + Update_Manager_URL_Builder::kHTTPS_Test_Host + "/QA---NO-CCS----BUT-GOOD-HTTPS----QA-TEST");
  // The defaults object is shared, so the keys are removed again. The checks above are EXPECTs,
  // which lets the test reach these lines even when one fails.
  defaults.removeObjectForKey(Update_Manager_URL_Builder::kDefault_CCS_Host_Key);
  defaults.removeObjectForKey(Update_Manager_URL_Builder::kEdition_CCS_Host_Key);
}

TEST_F(Request_Builder, TheBuiltInURLOfAnIndexFollowsTheEditionAndTheControllersState) {
  struct Case {
    int index;
    bool primary_Disabled, ostrowave;
    const char* subvendor;
    std::string (*expected)();
  };
  // Index 1 gives the default URL whatever the state. For index 0 a disabled primary comes first,
  // then the Ostrowave state, and then the subvendor, where test_mac_whitebox selects the QA URL.
  // Index 2 gives the edition's URL in the one state tried.
  const Case cases[] = {
      {1, true, true, "", &Update_Manager_URL_Builder::Default_CCS_Base_URL},
      {0, true, true, "", &Update_Manager_URL_Builder::HTTPS_Test_URL},
      {0, false, false, "", &Update_Manager_URL_Builder::Default_CCS_Base_URL},
      {0, false, true, "test_mac_whitebox", &Update_Manager_URL_Builder::QA_CCS_Base_URL},
      {0, false, true, "Tarvel", &Update_Manager_URL_Builder::Edition_CCS_Base_URL},
      {2, false, true, "Tarvel", &Update_Manager_URL_Builder::Edition_CCS_Base_URL},
  };
  for (const Case& c : cases) {
    content_test::Test_Bundle edition(Edition_Info("", c.subvendor));
    controller.primary_Disabled = c.primary_Disabled;
    controller.ostrowave = c.ostrowave;
    // The expected function is called here, not in the table, so both sides are worked out under
    // the same edition and controller state.
    EXPECT_EQ(builder->Get_Hardwired_Panic_CCS_Base_URL_String(c.index), c.expected()) << c.index << " " << c.subvendor;
  }
}

}  // namespace
