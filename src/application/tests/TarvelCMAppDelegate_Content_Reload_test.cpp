// The controller's reload hooks after the package installer put new content in place: which
// content file each hook reads again and what it refreshes when the file was taken, the failure
// lines when it was not, the WiMAX hooks in an edition without WiMAX, the hotspot hook with the
// hotspot finder running or not, the feature-file texts kept for the 3G status line (Q-Lattice
// edition only), the firmware updates waiting and the skin unzipper's receipts.

// The registry first: its member names collide with Qt's keywords, which the controller brings in.
#include "update_content/Update_Manager_Registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Bytes.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "update_content/Update_Manager_Receipts.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;

// Answers the two edition questions from plain fields, so a table row can switch edition without a
// skin or product behind it. The fields are read at each question, so a row may change them on a
// living controller. Calls made while the base constructor runs do not reach these overrides.
class Edition_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // A test that replaces the controller gets false again and has to set this anew before it calls
  // a hook.
  bool q_Lattice = false;
  bool wimax = true;
  bool Is_Skin_Choice_Product_Q_Lattice() override { return q_Lattice; }
  bool Is_Product_Allowing_Wimax() const override { return wimax; }
};

// The members are built in the order written and destroyed in reverse, so the controller, which is
// built from parts and loop, goes before both of them. Keep it last.
class ContentReload : public ::testing::Test {
 protected:
  // Tests that make a second controller and need it registered have to repeat this call
  // themselves, because SetUp has run by then.
  void SetUp() override { controller->Register_As_Controller(); }
  // The calls of the reload work, in order (the recording parts note much else).
  std::vector<std::string> Reload_Calls() const {
    // An entry may carry its argument after the name, as in "Reload_Content_File 28", hence the
    // prefix tests with rfind(..., 0) == 0; the two names without an argument are compared whole.
    // Work of a kind missing from this list is dropped here unseen, so a hook that gains a new
    // sort of call needs its name added before the tables can check it.
    std::vector<std::string> out;
    for (const std::string& c : parts.calls)
      if (c.rfind("Reload_Content_File", 0) == 0 || c == "Device_Manager_Load_Min_Signal_Strength" ||
          c == "Profile_Manager_Reload_Carrier_Profiles" || c.rfind("Hotspot_", 0) == 0 || c.rfind("Tidewell_", 0) == 0 ||
          c.rfind("Try_To_Quit", 0) == 0)
        out.push_back(c);
    return out;
  }
  // Compares the whole line and does not tell one occurrence from several.
  bool Logged(const std::string& line) const { return std::count(parts.log.begin(), parts.log.end(), line) > 0; }

  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<Edition_Controller> controller = std::make_unique<Edition_Controller>(parts, loop);
};

TEST_F(ContentReload, EachHookReadsItsFileAgainAndRefreshesWhatDependsOnIt) {
  using Hook = void (TarvelCMAppDelegate::*)();
  // One row is one hook run on the shared controller. The calls are those left by Reload_Calls, in
  // order.
  struct Case {
    const char* name;
    Hook hook;
    bool wimax;
    bool taken;  // the reload answers YES
    std::vector<std::string> calls;
    const char* failure;  // the line a refused reload leaves (nullptr: none)
  };
  // The number is the content kind handed to the reload and has to agree with the refused list in
  // the loop below. Preferred and broadband networks share kind 34.
  const std::string fm = "Reload_Content_File 28", carrier = "Reload_Content_File 34", wimax = "Reload_Content_File 30",
                    layout = "Reload_Content_File 44";
  // A refused reload ends the hook: its row lists the reload but not the refresh that follows a
  // taken one. In the rows without WiMAX the list is empty and no failure is expected, even with
  // the reload set to refuse, so the edition is asked before the file is touched. General updates
  // reload nothing although every kind would be taken.
  const Case cases[] = {
      {"feature file", &TarvelCMAppDelegate::Recognize_New_Updated_Feature_File_From_CCS, true, true,
       {fm, "Device_Manager_Load_Min_Signal_Strength"}, nullptr},
      {"feature file refused", &TarvelCMAppDelegate::Recognize_New_Updated_Feature_File_From_CCS, true, false, {fm},
       "k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER Storage item could not be RE-loaded."},
      {"preferred networks", &TarvelCMAppDelegate::Recognize_New_Updated_Preferred_Networks_From_CCS, true, true,
       {carrier, "Profile_Manager_Reload_Carrier_Profiles"}, nullptr},
      {"broadband networks", &TarvelCMAppDelegate::Recognize_New_Updated_Broadband_Networks_From_CCS, true, true,
       {carrier, "Profile_Manager_Reload_Carrier_Profiles"}, nullptr},
      {"broadband networks refused", &TarvelCMAppDelegate::Recognize_New_Updated_Broadband_Networks_From_CCS, true, false,
       {carrier}, "k_SUPPORTED_FILE_UPDATABLE_VENDOR_NET_CARRIER Storage item could not be RE-loaded."},
      {"WiMAX profiles", &TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Profiles_From_CCS, true, true,
       {wimax, "Profile_Manager_Reload_Carrier_Profiles"}, nullptr},
      {"WiMAX profiles refused", &TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Profiles_From_CCS, true, false, {wimax},
       "k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK Storage item could not be RE-loaded."},
      {"WiMAX profiles without WiMAX", &TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Profiles_From_CCS, false, true, {},
       nullptr},
      {"WiMAX locations (the layout file has no reader)", &TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Locations_From_CCS,
       true, false, {layout}, "k_SUPPORTED_FILE_RAW_WIMAX_LOCATIONS_UPDATE_XML Storage item could not be RE-loaded."},
      {"WiMAX locations without WiMAX", &TarvelCMAppDelegate::Recognize_New_Updated_Wimax_Locations_From_CCS, false, false,
       {}, nullptr},
      {"general updates", &TarvelCMAppDelegate::Recognize_New_General_Updates_From_CCS, true, true, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one set of parts, so what the previous hook recorded has to go first.
    parts.calls.clear();
    parts.log.clear();
    controller->wimax = c.wimax;
    // Refusing all four kinds at once is enough, since a row's hook asks for a single kind at
    // most.
    parts.refused_Kinds = c.taken ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{28, 30, 34, 44};
    (controller.get()->*c.hook)();
    EXPECT_EQ(Reload_Calls(), c.calls);
    // The whole log is compared, so an extra line fails the row too. In the other branch front()
    // is evaluated only when the expectation fails, that is, when the log has a line to show.
    if (c.failure) EXPECT_EQ(parts.log, std::vector<std::string>{c.failure});
    else EXPECT_TRUE(parts.log.empty()) << parts.log.front();
  }
}

TEST_F(ContentReload, NewHotspotDataStopsARunningFinderAndAsksForItsRelaunch) {
  struct Case {
    const char* name;
    // importer and finder say whether those parts exist at all; running matters only when there is
    // a finder.
    bool importer, finder, running, q_Lattice;
    std::vector<std::string> calls;
    bool relaunch;  // the flag the importer reads when it has finished
  };
  const std::string quit = "Try_To_Quit_Application_With_Bundle_Id com.q-lattice.TidewellApp";
  // The finder is aborted, and marked for relaunch, only when its launcher exists and it runs. The
  // quit request needs a launcher, a finder that is not running and the Q-Lattice edition. The row
  // without a launcher sets running and q_Lattice as well, to show that neither has an effect
  // then. Without an importer the hook leaves everything alone, the flag included.
  const Case cases[] = {
      {"finder running", true, true, true, false,
       {"Tidewell_Abort_Task_If_Possible", "Hotspot_Importer_Launch_Task_If_Possible"}, true},
      {"finder not running", true, true, false, false, {"Hotspot_Importer_Launch_Task_If_Possible"}, false},
      {"finder not running, Q-Lattice asks an open copy to quit", true, true, false, true,
       {quit, "Hotspot_Importer_Launch_Task_If_Possible"}, false},
      {"no finder launcher", true, false, true, true, {"Hotspot_Importer_Launch_Task_If_Possible"}, false},
      {"no importer: nothing", false, true, true, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts.calls.clear();
    parts.log.clear();
    parts.hotspot_Importer = c.importer;
    parts.tidewell_Launcher = c.finder;
    parts.tidewell_Running = c.running;
    controller->q_Lattice = c.q_Lattice;
    // A flag left from before: only a run of the hook decides it.
    controller->Set_Tidewell_Temporarily_Quit(c.importer ? !c.relaunch : c.relaunch);
    // With an importer the flag starts at the opposite of the expected value: the running row goes
    // from false to true, the others from true to false. Without one it starts at true and has to
    // stay there.
    controller->Recognize_New_Updated_Hotspots_From_CCS();
    EXPECT_EQ(Reload_Calls(), c.calls);
    EXPECT_EQ(controller->Get_Tidewell_Temporarily_Quit(), c.relaunch);
    // The log line has to appear exactly in the rows whose calls contain the quit request.
    EXPECT_EQ(Logged("Requesting possible open app to quit with bundle = com.q-lattice.TidewellApp"),
              std::find(c.calls.begin(), c.calls.end(), quit) != c.calls.end());
  }
  // The importer's relaunch of the finder clears the flag.
  controller->Set_Tidewell_Temporarily_Quit(true);
  parts.calls.clear();
  // The parts still hold the last row's settings: a finder launcher that reports running, no
  // importer, and the edition without Q-Lattice.
  controller->Launch_Best_Tidewell_App();
  EXPECT_EQ(Reload_Calls(), std::vector<std::string>{"Tidewell_Launch_Task_If_Possible"});
  EXPECT_FALSE(controller->Get_Tidewell_Temporarily_Quit());
}

TEST_F(ContentReload, TheQLatticeEditionKeepsTheFeatureFileTextsAtHand) {
  // Left open on purpose: the loop adds the row's settings and the closing tag.
  const std::string wwan_Head = "<feature id=\"WWAN\">";
  // The value goes in unescaped, so a text with < or & would spoil the XML.
  auto setting = [](const char* id, const char* value) {
    return std::string("<setting id=\"") + id + "\"><value>" + value + "</value></setting>";
  };
  // Present in every row's document, so the expected note counts do not depend on it.
  const std::string help =
      "<feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>1-800-555-0142</value></setting></feature>";
  struct Case {
    const char* name;
    bool q_Lattice;
    std::string wwan;  // the WWAN feature's settings
    app::Feature_File_Strings_Rec expected;
    // An absent setting leaves one such line, so the empty feature gives five: four texts and
    // ShowBalloonMessage.
    int notes;  // NOTE lines for missing items
  };
  // A text taken from the file has its _Result flag set along with it.
  app::Feature_File_Strings_Rec full;
  full.no_Device_Message = "Plug in your modem";
  full.no_Device_Message_Result = true;
  full.gPRS_Ready_Status_Text = "ready on '%s'";
  full.gPRS_Ready_Status_Result = true;
  full.gPRS_Connected_Status_Text = "via '%s'";
  full.gPRS_Connected_Status_Result = true;
  full.gPRS_Connected_Status_Baloon_Text = "Now on '%s'";
  full.gPRS_Connected_Status_Baloon_Result = true;
  full.should_Show_Balloon = true;
  // The built-in texts are filled in, but the _Result flags stay as a new record has them; that is
  // how a reader can tell a default from a text of the file.
  app::Feature_File_Strings_Rec defaults;
  defaults.no_Device_Message = "Searching for Wireless Device";
  defaults.gPRS_Ready_Status_Text = "to '%s'";
  defaults.gPRS_Connected_Status_Text = "from '%s'";
  defaults.gPRS_Connected_Status_Baloon_Text = "Connected to '%s'";
  // Only the switch differs: the balloon text is still kept when balloons are off.
  app::Feature_File_Strings_Rec no_Balloon = full;
  no_Balloon.should_Show_Balloon = false;
  // The four texts without ShowBalloonMessage, which each row adds or leaves out.
  const std::string all = setting("NoDeviceMessage", "Plug in your modem") + setting("GPRSReadyStatusText", "ready on '%s'") +
                          setting("GPRSConnectedStatusText", "via '%s'") +
                          setting("GPRSConnectedStatusText.balloon", "Now on '%s'");
  // An absent switch and a "no" both mean no balloon, but only the absent one costs a note. In the
  // other edition the same full file leaves the record untouched.
  const Case cases[] = {
      {"every text, balloons in capitals", true, all + setting("ShowBalloonMessage", "YES"), full, 0},
      {"no ShowBalloonMessage: no balloon and one note", true, all, no_Balloon, 1},
      {"balloons off", true, all + setting("ShowBalloonMessage", "no"), no_Balloon, 0},
      {"an empty WWAN feature: the defaults", true, "", defaults, 5},
      {"another edition keeps the record empty", false, all, app::Feature_File_Strings_Rec(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    update_content::Update_Manager_Registry registry;
    // A failed assertion returns before parts.registry is set, so no pointer to this local
    // registry is left behind.
    ASSERT_TRUE(registry.Reload_FeatureManager_File_From_RAM(
        fnd::bytesOf("<?xml version=\"1.0\"?><fm><group>" + help + wwan_Head + c.wwan + "</feature></group></fm>"), std::nullopt));
    parts.registry = &registry;
    parts.log.clear();
    // A fresh controller keeps one row's texts out of the next. The old one is destroyed during
    // this assignment, before the new one registers.
    controller = std::make_unique<Edition_Controller>(parts, loop);
    controller->Register_As_Controller();
    // Set after registration, so the hook below is the first step here to run as the Q-Lattice
    // edition, and the texts found afterwards come from it.
    controller->q_Lattice = c.q_Lattice;
    controller->Recognize_New_Updated_Feature_File_From_CCS();
    const app::Feature_File_Strings_Rec* rec = controller->Get_Feature_File_Strings_Rec();
    EXPECT_EQ(rec->no_Device_Message, c.expected.no_Device_Message);
    EXPECT_EQ(rec->no_Device_Message_Result, c.expected.no_Device_Message_Result);
    EXPECT_EQ(rec->gPRS_Ready_Status_Text, c.expected.gPRS_Ready_Status_Text);
    EXPECT_EQ(rec->gPRS_Ready_Status_Result, c.expected.gPRS_Ready_Status_Result);
    EXPECT_EQ(rec->gPRS_Connected_Status_Text, c.expected.gPRS_Connected_Status_Text);
    EXPECT_EQ(rec->gPRS_Connected_Status_Result, c.expected.gPRS_Connected_Status_Result);
    EXPECT_EQ(rec->gPRS_Connected_Status_Baloon_Text, c.expected.gPRS_Connected_Status_Baloon_Text);
    EXPECT_EQ(rec->gPRS_Connected_Status_Baloon_Result, c.expected.gPRS_Connected_Status_Baloon_Result);
    EXPECT_EQ(rec->should_Show_Balloon, c.expected.should_Show_Balloon);
    // Counts the notes alone; other log lines do not fail this test.
    const int notes = static_cast<int>(std::count_if(parts.log.begin(), parts.log.end(), [](const std::string& line) {
      return line.rfind("NOTE : Feature File item MISSING: ", 0) == 0;
    }));
    EXPECT_EQ(notes, c.notes);
    // The registry dies at the end of this pass while parts and controller live on, so the pointer
    // has to go first.
    parts.registry = nullptr;
  }
  // Without a registry the record is left as it stands.
  controller = std::make_unique<Edition_Controller>(parts, loop);
  controller->q_Lattice = true;
  controller->Recache_Feature_File_Optimized_Strings();
  // Not even the default text is filled in, unlike with a registry whose WWAN feature is empty,
  // which gives "Searching for Wireless Device".
  EXPECT_FALSE(controller->Get_Feature_File_Strings_Rec()->no_Device_Message.has_value());
}

TEST_F(ContentReload, FirmwareUpdatesWaitingAreCountedOnceAndAgainAfterAFirmwareInstall) {
  // No receipts database: none waiting.
  EXPECT_EQ(controller->Get_Number_Of_Firmware_Updates_Dormant_Cached(), 0u);
  // The process id keeps test processes running side by side out of each other's folder.
  // AIRDECK_TEST_BINARY_DIR has to be set, as a std::string cannot be built from a null pointer.
  const std::string folder = std::string(std::getenv("AIRDECK_TEST_BINARY_DIR")) + "/test-tmp/content-reload-" +
                             std::to_string(::getpid());
  // Receipts left by an earlier run under the same process id would add to the counts.
  fnd::files::removeTree(folder);
  auto path = update_content::Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(folder);
  ASSERT_TRUE(path);
  std::shared_ptr<update_content::Update_Manager_Receipts> receipts = update_content::Update_Manager_Receipts::Init_With_Path(*path);
  ASSERT_TRUE(receipts);
  // A bare pointer to an object this test owns. The fixture outlives the test body, so it is
  // cleared again at the end.
  parts.receipts_Database = receipts.get();
  const auto firmware = update_content::Update_Manager_Receipts::Create_CCS_Technology_Key(std::string("Firmware"));
  // Both receipts get the same date and differ only in their identifier, yet count as two. A
  // failed assertion in here leaves the lambda, not the test.
  auto install = [&](const char* identifier) {
    ASSERT_TRUE(receipts->Set_CCS_Update_Installed_Good_Date(true, firmware, std::string("2026-12-01 08:00:00.000"),
                                                             std::string(identifier), fnd::Value::Dictionary{}));
  };
  install("fw-1");
  // The first controller has already answered 0 and could go on giving that cached count; a new
  // one has to count for itself.
  controller = std::make_unique<Edition_Controller>(parts, loop);
  controller->Register_As_Controller();
  EXPECT_EQ(controller->Get_Number_Of_Firmware_Updates_Dormant_Cached(), 1u);
  // A second firmware lands: the cached count stands until the installer's recount.
  install("fw-2");
  // The database now holds two receipts, but the answer stays 1 until the recount below makes it
  // 2.
  EXPECT_EQ(controller->Get_Number_Of_Firmware_Updates_Dormant_Cached(), 1u);
  controller->Recache_Number_Of_Firmware_Updates_Dormant();
  EXPECT_EQ(controller->Get_Number_Of_Firmware_Updates_Dormant_Cached(), 2u);
  parts.receipts_Database = nullptr;
  fnd::files::removeTree(folder);
}

TEST_F(ContentReload, SkinReceiptsComeFromTheSkinUnzipperOnceItIsMade) {
  // Stands for a request that comes before the unzipper exists: the answer is nullopt and a log
  // line, not a failure.
  parts.skin_Unzipper = false;
  EXPECT_EQ(controller->Get_Receipt_For_Skin_For_Skin_Recache("/res/CrossPlatform_APPLICATION/Blue.skx"), std::nullopt);
  EXPECT_TRUE(Logged("Get_Custom_Skin_Unzipper Return nil. (called too early)"));
  parts.skin_Unzipper = true;
  parts.skin_Receipt = "/srv/override/Defaults_Encrypted/Skins/Blue/skin_Installed.plist";
  // The unzipper's answer comes back unchanged, and the skin path reaches it unchanged as well.
  EXPECT_EQ(controller->Get_Receipt_For_Skin_For_Skin_Recache("/res/CrossPlatform_APPLICATION/Blue.skx"), parts.skin_Receipt);
  EXPECT_EQ(parts.calls.back(), "Skin_Unzipper_Receipt_For_Recache /res/CrossPlatform_APPLICATION/Blue.skx");
}

}  // namespace
