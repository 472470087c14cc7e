// The permission list against offers from the simulated configuration server: whole checks whose
// offers (mandatory, optional or silent; installed or not) meet the user's answer (accepted,
// declined, or postponed in the selection window), with what reaches the download list and what is
// retired; a mix of technologies where one is declined. Then the list's own rules with scripted
// libraries: what is added, the redundancy counts, cancelling, purging, migration order, emptying
// and serial numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "update_client/Update_Manager_Download_Lists.h"
#include "update_client/Update_Manager_GUI.h"
#include "update_client/tests/support/Fake_Listing_Library.h"
#include "update_client/tests/support/Permission_List_Test_Support.h"
#include "update_client/tests/support/Update_Check_Test_Support.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"

using namespace update_client;
using update_test::Check_World;

namespace {

// ---------------------------------------------------------------------------------------------
// Whole checks against the simulated server

enum class Kind { Optional, Mandatory, Silent };
// Accepted and Declined answer the alert shown for a technology. Postponed takes the other route,
// through the accept dialog and the selection window, so its rows in the table expect no alert.
enum class Answer { Accepted, Declined, Postponed };

// One row of the table: the first four fields set the check up, the rest are what it must leave
// behind. The alerts are compared as a whole vector, so their number and order count too, and an
// empty vector means that no alert may appear.
struct Mix_Case {
  const char* name;
  Kind kind;
  bool installed;
  Answer answer;
  bool downloaded;                     // the offer reaches the download list
  std::vector<std::string> alerts;     // "<message>|<cancel allowed>"
  bool selection_Window;               // the accept dialog and the selection window came up
  const char* retired_Line;            // logged on the way out, or nullptr
};

// GoogleTest finds this overload by the argument's type and prints the row's name when a case
// fails. Without it the row would be shown as raw bytes.
void PrintTo(const Mix_Case& c, std::ostream* out) { *out << c.name; }

// Optional is the absence of both flags: required and silent are each set by comparison, so at
// most one of them is true. The offer is dated 2026-01-03, a day before the service that carries
// it, which lets a log line show which of the two dates was used.
sim::ccs::CCS_Offer Offer_Of(Kind kind, const std::string& name) {
  sim::ccs::CCS_Offer offer;
  offer.name = name;
  offer.id = name;
  offer.payload = fnd::bytesOf("coverage maps " + name);
  offer.description = "Coverage maps of the northern region";
  offer.last_Update = "2026-01-03 08:00:00.000";
  offer.required = kind == Kind::Mandatory;
  offer.silent = kind == Kind::Silent;
  return offer;
}

// Reduces the full scenario to its LoginReport service and adds the given ones, so the services
// under test are the ones the test names and not those of the standard scenario.
sim::ccs::CCS_Server_Scenario Scenario_With(const std::vector<sim::ccs::CCS_Service>& services) {
  sim::ccs::CCS_Server_Scenario scenario = update_test::Every_Service_Scenario();
  // remove_if only moves the services to keep to the front and returns where they end; erase then
  // drops the rest. Without the erase the vector would keep its old length, with leftover elements
  // at the end.
  scenario.services.erase(std::remove_if(scenario.services.begin(), scenario.services.end(),
                                         [](const sim::ccs::CCS_Service& s) { return s.id != "LoginReport"; }),
                          scenario.services.end());
  // The given services are appended after the filtering. Added earlier, they would be removed with
  // the others, since their ids are not LoginReport.
  for (const auto& service : services) scenario.services.push_back(service);
  return scenario;
}

sim::ccs::CCS_Service General_Updates(Kind kind) {
  sim::ccs::CCS_Service service;
  service.id = "GeneralUpdates";
  service.last_Update = "2026-01-04 09:00:00.000";
  service.offers.push_back(Offer_Of(kind, "maps.zip"));
  return service;
}

// Writes good install receipts for every component that the technology's library reads out of
// the service's answer, as the package installer does after installing them.
void Write_Receipts(update_content::Update_Manager_Receipts& receipts, const sim::ccs::CCS_Server_Scenario& scenario,
                    const std::string& service, Update_Technology_Type technology) {
  // The receipts are derived from the same scenario that the check is served from, read by the
  // same built-in library. Identifier and date therefore match what the check will compare, with
  // no second copy of them to keep in step.
  const std::string answer = *sim::ccs::Service_Answer_Document(scenario, service, "https://127.0.0.1:9");
  const fnd::Bytes bytes = fnd::bytesOf(answer);
  auto tree = app::XML_Scan::tree_With_Data(bytes);
  auto library = update_content::Built_In_Update_Libraries::Make(technology);
  // A failing ASSERT returns from this helper only, which must therefore return void. The failure
  // is recorded, but the calling test runs on.
  ASSERT_TRUE(library);
  bool success = false;
  auto list = library->Preflight_Download_Request_For_GUI_Validity(tree, service, technology, bytes, &success);
  ASSERT_TRUE(list && success);
  std::uint32_t total = 0;
  // The number of components is not known until the first call fills in total, so i == 0 lets that
  // call through while total is still 0. With two components the calls are i = 0, which sets total
  // to 2, and i = 1; at i = 2 the loop ends.
  for (std::uint32_t i = 0; i == 0 || i < total; ++i) {
    update_content::Standard_Item_Contents c;
    ASSERT_TRUE(library->Get_Item_Details_From_Internal_Array(tree, service, technology, bytes, list, i, &total, &c));
    // The receipt is filed under a key made from the service name, not from the technology number.
    // A caller must pass the service id used in the scenario, here GeneralUpdates, or the check
    // would look under another key.
    ASSERT_TRUE(receipts.Set_CCS_Update_Installed_Good_Date(
        true, update_content::Update_Manager_Receipts::Create_CCS_Technology_Key(service), c.package_Last_Update,
        c.package_Identifier, c.package_User_Description));
  }
}

struct Offer_Mix : ::testing::TestWithParam<Mix_Case> {};

TEST_P(Offer_Mix, ReachesTheDownloadListOrIsRetiredAsTheUserAndTheReceiptsSay) {
  const Mix_Case& c = GetParam();
  const auto scenario = Scenario_With({General_Updates(c.kind)});
  // The last argument supplies the libraries: these checks run the built-in ones, where the tests
  // of the list's own rules further down use scripted ones.
  Check_World world(scenario, {}, [](Update_Technology_Type t) { return update_content::Built_In_Update_Libraries::Make(t); });
  // Receipts have to be in place before the fetch below, because the check itself decides whether
  // the offer is already installed.
  if (c.installed) Write_Receipts(*world.controller.receipts, scenario, "GeneralUpdates", k_Update_General_Updates);
  // Accepted and Declined share one setting and differ only in what the alert presenter returns
  // below. Postponed leaves alternative_Window alone and scripts the two windows instead: one
  // value for the accept dialog, one for the button of the selection window.
  switch (c.answer) {
    case Answer::Accepted:
    case Answer::Declined: world.controller.alternative_Window = true; break;
    case Answer::Postponed:
      world.controller.accept_Answer = 2001;
      world.controller.selection_Button = 3000;
      break;
  }
  // The presenter stands in for the alert: it records the message with the cancel flag, then
  // returns 1 to decline or 0 to accept. It returns 1 even where cancelling is not allowed, which
  // is how the MandatoryNewDeclined row shows that such an answer does not stop the download. It
  // holds references to locals of this test, so it must not be called once the body has ended.
  std::vector<std::string> alerts;
  world.manager->Get_Update_Manager_GUI()->Set_Alert_Presenter(
      [&](const std::string& message, const std::string&, bool allow_Cancel) {
        alerts.push_back(message + "|" + (allow_Cancel ? "cancel" : "ok only"));
        return c.answer == Answer::Declined ? 1 : 0;
      });

  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  ASSERT_TRUE(world.Run_Check());

  // The queue is searched for the one technology under test, so how often it appears, or what else
  // is queued, does not affect the result.
  const auto& queued = world.engine->queued_For_Download;
  EXPECT_EQ(std::count(queued.begin(), queued.end(), k_Update_General_Updates) > 0, c.downloaded);
  EXPECT_EQ(alerts, c.alerts);
  EXPECT_EQ(world.controller.selection_Windows, c.selection_Window ? 1 : 0);
  EXPECT_EQ(world.controller.accept_Dialogs.size(), c.selection_Window ? 1u : 0u);
  // Rows without a line have nothing to look up in the log; the guard keeps a null pointer from
  // being used as text.
  if (c.retired_Line) EXPECT_TRUE(world.controller.Logged(c.retired_Line)) << c.retired_Line;
  // The selection window, which shows the downloads' progress, is set to close by itself.
  EXPECT_EQ(world.controller.Logged("Note : user has install progress list window open, will autoclose in 3 minutes"),
            c.selection_Window);
  // The permission list is empty again after every check; the download list once the downloads
  // are over, before the last state.
  EXPECT_EQ(world.manager->Get_Update_Manager_GUI()->Get_Items(), nullptr);
  EXPECT_TRUE(world.engine->queued_At_Last_State.empty());
  // An empty list is reported as a null pointer, not as a vector of size 0, so code that reads the
  // items has to test the pointer first.
  EXPECT_EQ(world.manager->Get_Update_Manager_Download_Lists()->Items(), nullptr);
  EXPECT_FALSE(world.manager->Determine_CCS_Updates_Active());
}

// These two differ only in the part after the bar, which the presenter above builds from its
// allow_Cancel argument: an optional offer may be cancelled, a mandatory one only acknowledged.
const char* kAsk = "CCS_General_Updates_Available_1|cancel";
const char* kTell = "CCS_General_Updates_Available_1|ok only";
// The posted date in this line is the service's last update, 2026-01-04, and not the offer's own
// 2026-01-03 from Offer_Of.
const char* kInstalled =
    "CCS XML : Update Package skipped (already installed) Technology = 'GeneralUpdates' ; Identifier = 'GeneralUpdates' ; "
    "server posted date = '2026-01-04 09:00:00.000'";
// Two ways of losing an optional offer leave different traces: declining its alert logs this purge
// line, while postponing in the selection window logs the cancelling line below.
const char* kPurged = "CCS XML : DEBUG NOTE : Queued Item undesired by user for download list : Update_Manager_GUI_Item : GeneralUpdates";
const char* kCancelled = "CCS XML : User wanted to cancel all non mandatory updates. Cancelling them.";
// This line and the next report an offer that survived the cancelling. Their rows expect a
// download, although the field that holds them is named for retired offers.
const char* kKeptMandatory = "CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a mandatory update item";
const char* kKeptSilent = "CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a silent update item";

// Three kinds, installed or not, and three answers make 18 rows. The nine installed rows share one
// outcome whatever the answer: no alert, no window, no download and the skipped line. Of the nine
// new ones, only the optional offer can be lost, when declined or postponed. Silent offers raise
// no alert, yet postponing still brings up the selection window for them. The row names become
// part of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Checks, Offer_Mix,
    ::testing::Values(
        Mix_Case{"OptionalNewAccepted", Kind::Optional, false, Answer::Accepted, true, {kAsk}, false, nullptr},
        Mix_Case{"OptionalNewDeclined", Kind::Optional, false, Answer::Declined, false, {kAsk}, false, kPurged},
        Mix_Case{"OptionalNewPostponed", Kind::Optional, false, Answer::Postponed, false, {}, true, kCancelled},
        Mix_Case{"OptionalInstalledAccepted", Kind::Optional, true, Answer::Accepted, false, {}, false, kInstalled},
        Mix_Case{"OptionalInstalledDeclined", Kind::Optional, true, Answer::Declined, false, {}, false, kInstalled},
        Mix_Case{"OptionalInstalledPostponed", Kind::Optional, true, Answer::Postponed, false, {}, false, kInstalled},
        Mix_Case{"MandatoryNewAccepted", Kind::Mandatory, false, Answer::Accepted, true, {kTell}, false, nullptr},
        Mix_Case{"MandatoryNewDeclined", Kind::Mandatory, false, Answer::Declined, true, {kTell}, false, nullptr},
        Mix_Case{"MandatoryNewPostponed", Kind::Mandatory, false, Answer::Postponed, true, {}, true, kKeptMandatory},
        Mix_Case{"MandatoryInstalledAccepted", Kind::Mandatory, true, Answer::Accepted, false, {}, false, kInstalled},
        Mix_Case{"MandatoryInstalledDeclined", Kind::Mandatory, true, Answer::Declined, false, {}, false, kInstalled},
        Mix_Case{"MandatoryInstalledPostponed", Kind::Mandatory, true, Answer::Postponed, false, {}, false, kInstalled},
        Mix_Case{"SilentNewAccepted", Kind::Silent, false, Answer::Accepted, true, {}, false, nullptr},
        Mix_Case{"SilentNewDeclined", Kind::Silent, false, Answer::Declined, true, {}, false, nullptr},
        Mix_Case{"SilentNewPostponed", Kind::Silent, false, Answer::Postponed, true, {}, true, kKeptSilent},
        Mix_Case{"SilentInstalledAccepted", Kind::Silent, true, Answer::Accepted, false, {}, false, kInstalled},
        Mix_Case{"SilentInstalledDeclined", Kind::Silent, true, Answer::Declined, false, {}, false, kInstalled},
        Mix_Case{"SilentInstalledPostponed", Kind::Silent, true, Answer::Postponed, false, {}, false, kInstalled}),
    [](const ::testing::TestParamInfo<Mix_Case>& info) { return std::string(info.param.name); });

TEST(Offer_Mix_Technologies, DecliningOneTechnologyRetiresOnlyItsOfferAndTheNextAlertStillFollows) {
  sim::ccs::CCS_Service networks;
  networks.id = "PrefNets";
  networks.last_Update = "2026-01-04 09:00:00.000";
  sim::ccs::CCS_Offer list = Offer_Of(Kind::Optional, "networks.xml");
  // This text replaces the description from Offer_Of, and for this technology it comes back as the
  // alert's message with an empty second text.
  list.description = "Download the newest list of preferred networks?";
  networks.offers.push_back(list);
  // The networks service stands before general updates here, yet its alert comes second below, so
  // the alerts do not follow the order of the services in the scenario.
  const auto scenario = Scenario_With({networks, General_Updates(Kind::Optional)});
  Check_World world(scenario, {}, [](Update_Technology_Type t) { return update_content::Built_In_Update_Libraries::Make(t); });
  world.controller.alternative_Window = true;
  std::vector<std::string> alerts;
  // The answer depends on the message, so a single presenter can decline one technology and accept
  // the other within the same check.
  world.manager->Get_Update_Manager_GUI()->Set_Alert_Presenter([&](const std::string& message, const std::string& info, bool) {
    alerts.push_back(message + "|" + info);
    return message == "CCS_General_Updates_Available_1" ? 1 : 0;  // general updates declined
  });
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  ASSERT_TRUE(world.Run_Check());
  // General updates come first in the route; the preferred networks' question is the server's own.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].substr(0, alerts[0].find('|')), "CCS_General_Updates_Available_1");
  EXPECT_EQ(alerts[1], "Download the newest list of preferred networks?|");
  // The whole vector is compared: preferred networks must be queued exactly once, and nothing else
  // with it.
  EXPECT_EQ(world.engine->queued_For_Download, std::vector<Update_Technology_Type>{k_Update_Preferred_Networks_Update});
  EXPECT_TRUE(world.controller.Logged(kPurged));
}

TEST(Offer_Mix_Technologies, ATimerCheckInTheAutomaticModeAsksNothingAndGrantsEverything) {
  sim::ccs::CCS_Service networks;
  networks.id = "PrefNets";
  networks.last_Update = "2026-01-04 09:00:00.000";
  networks.offers.push_back(Offer_Of(Kind::Optional, "networks.xml"));
  const auto scenario = Scenario_With({networks, General_Updates(Kind::Mandatory)});
  Check_World world(scenario, {}, [](Update_Technology_Type t) { return update_content::Built_In_Update_Libraries::Make(t); });
  // The stored setting and the true passed to the fetch below belong together: the check runs in
  // automatic mode and as one started by the timer. The setting has to be written before the
  // fetch.
  fnd::UserDefaults::standardUserDefaults().setInteger("Update Method", 0);
  int alerts = 0;
  world.manager->Get_Update_Manager_GUI()->Set_Alert_Presenter([&](const std::string&, const std::string&, bool) {
    ++alerts;
    // If the presenter were asked after all, this would decline, so the two queued offers below
    // also depend on no question being put.
    return 1;
  });
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, true);
  ASSERT_TRUE(world.Run_Check());
  EXPECT_EQ(alerts, 0);
  EXPECT_TRUE(world.controller.accept_Dialogs.empty());
  // One entry for each service: the optional offer is granted along with the mandatory one.
  EXPECT_EQ(world.engine->queued_For_Download.size(), 2u);
}

TEST(Offer_Mix_Technologies, CancellingTheAcceptDialogEndsTheCheckWithNothingQueued) {
  const auto scenario = Scenario_With({General_Updates(Kind::Mandatory)});
  Check_World world(scenario, {}, [](Update_Technology_Type t) { return update_content::Built_In_Update_Libraries::Make(t); });
  // Answering the dialog with 0 ends the check even for a mandatory offer. That differs from
  // postponing in the selection window, where a mandatory offer is kept and downloaded.
  world.controller.accept_Answer = 0;
  world.manager->Fetch_CCS_XML_Update_List(&world.controller, false);
  ASSERT_TRUE(world.Run_Check());
  ASSERT_EQ(world.controller.accept_Dialogs.size(), 1u);
  // The single offer, which is not silent, gives the pair 0 and 1, in line with the invisible and
  // visible counts that Block_Redundant_Updates yields for one showable offer.
  EXPECT_EQ(world.controller.accept_Dialogs[0], (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_EQ(world.controller.selection_Windows, 0);
  EXPECT_EQ(world.manager->Get_Update_Manager_Download_Lists()->Items(), nullptr);
  EXPECT_TRUE(world.controller.alerts.empty());  // no "up to date" alert either
}


// ---------------------------------------------------------------------------------------------
// The list's own rules, with scripted libraries

using update_test::Component;
using update_test::Permission_World;
using Package = update_content::Package_Id;

TEST(Permission_List_Add, ATreeOfSixCharactersIsNotAddedSevenArePassedToTheLibrary) {
  Permission_World world;
  world.Library(k_Update_General_Updates).components = {Component("maps", {1, 0})};
  // The two texts lie on either side of the limit: <abc/> has 6 characters and is turned away,
  // <abcd/> has 7 and goes through. The parse count of 1 after the loop shows that the short one
  // never reached the library.
  for (const std::string& xml : {std::string("<abc/>"), std::string("<abcd/>")}) {
    const fnd::Bytes bytes = fnd::bytesOf(xml);
    auto tree = app::XML_Scan::tree_With_Data(bytes);
    ASSERT_TRUE(tree);
    const bool added = world.list->Add_Updates_To_Update_List("GeneralUpdates", k_Update_General_Updates, &bytes, tree);
    EXPECT_EQ(added, tree->xml().value_or("").size() > 6) << *tree->xml();
  }
  EXPECT_EQ(world.Library(k_Update_General_Updates).parsed, 1);
}

// Offers are turned away in three ways here: a technology number with no scripted offer to match,
// an offer without components, and a technology entered in the world's lost set. None of them
// leaves an entry or uses up a serial number, so the counter is still 0 at the end.
TEST(Permission_List_Add, ATechnologyWithoutALibraryOrAnOfferTheLibraryDeclinesIsNeverAdded) {
  Permission_World world;
  EXPECT_FALSE(world.Offer(3, "Driver", {Component("driver", {1, 0})}));
  EXPECT_TRUE(world.controller.Logged("CCS XML : DEBUG NOTE : FAILED Preflight_Download_Request_For_GUI_Validity (undesired) -> : Driver"));
  EXPECT_FALSE(world.Offer(k_Update_PRL_Update, "PRL", {}));
  world.lost.insert(k_Update_Firmware_Update);
  EXPECT_FALSE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
  EXPECT_EQ(world.list->Get_Items(), nullptr);
  EXPECT_EQ(world.list->Get_Current_Serial_Number(), 0u);
}

// The first three offers take numbers 1 to 3. Emptying removes the entries but does not reset the
// counter, so the next offer gets 4 and a number is not given to two entries of the same list
// object.
TEST(Permission_List_Add, SerialNumbersKeepGrowingAcrossEmptying) {
  Permission_World world;
  for (auto t : {k_Update_General_Updates, k_Update_PRL_Update, k_Update_Firmware_Update})
    ASSERT_TRUE(world.Offer(t, "service", {Component("c", {1, 0})}));
  world.list->Empty_List();
  EXPECT_EQ(world.list->Get_Items(), nullptr);
  EXPECT_TRUE(world.controller.Logged("CCS XML : Update_Manager_GUI Empty_List exit"));
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("c", {1, 0})}));
  EXPECT_EQ(world.list->Get_Items()->front()->Get_Item_Serial_Number(), 4u);
  // Each entry holds its own copy of the details, which emptying hands back to the library.
  EXPECT_TRUE(world.list->Get_Items()->front()->Get_Opaque_Download_Details());
  world.list->Empty_List();
  EXPECT_EQ(world.Library(k_Update_General_Updates).deletes_Logged, 2);  // once per emptying
}

// The indexes in installed point into components, and every receipt written for a row carries the
// same receipt_Date. With no indexes the date is not used.
struct Redundancy_Case {
  const char* name;
  Update_Technology_Type technology;
  std::vector<update_content::Standard_Item_Contents> components;
  std::vector<int> installed;  // components with a good receipt
  std::string receipt_Date;
  bool pending;                // the flag
  // Both numbers count offers, not components: an offer with several components left adds 1 to one
  // of them.
  std::uint32_t invisible, visible;
  bool blocked;
};
void PrintTo(const Redundancy_Case& c, std::ostream* out) { *out << c.name; }
struct Redundancy : ::testing::TestWithParam<Redundancy_Case> {};

TEST_P(Redundancy, BlocksOffersWhoseEveryComponentIsInstalledAndCountsTheRest) {
  const Redundancy_Case& c = GetParam();
  Permission_World world;
  // The offer and its receipts must use the same service name, since receipts are looked up by it.
  const std::string service = c.technology == k_Update_Software_Update ? "Software" : "GeneralUpdates";
  ASSERT_TRUE(world.Offer(c.technology, service, c.components));
  for (int i : c.installed) world.Installed(service, c.components[i], c.receipt_Date);
  bool pending = false;
  // Starting at 9, a value no row expects, shows that the call writes both counts even when the
  // result is 0.
  std::uint32_t invisible = 9, visible = 9;
  world.list->Block_Redundant_Updates(&pending, &invisible, &visible);
  EXPECT_EQ(pending, c.pending);
  EXPECT_EQ(invisible, c.invisible);
  EXPECT_EQ(visible, c.visible);
  const auto& entry = *world.list->Get_Items()->front();
  EXPECT_EQ(entry.item_Blocked_Because_Packages_Redundant, c.blocked);
  // Blocking and migration exclude each other: an offer found redundant is not marked for the
  // download list, and one that stays is marked at once.
  EXPECT_EQ(entry.item_Needs_Migration, !c.blocked);
  EXPECT_EQ(world.list->Has_Uninstalled_Downloads(), !c.blocked);
}

// Receipts match by equal date, ignoring case. A receipt from 2008 against a component dated 2009
// leaves the offer pending, and software stays pending even with an equal date. In
// OneFullySilentLeft, a is installed and only the fully silent s remains, so the counts are 1
// invisible and 0 visible. In FullySilentAndShowableLeft one showable component is enough to make
// the whole offer visible, giving 0 and 1. Forced silent alone does not make an offer invisible.
INSTANTIATE_TEST_SUITE_P(
    Offers, Redundancy,
    ::testing::Values(
        Redundancy_Case{"EveryComponentInstalled", k_Update_General_Updates,
                        {Component("a", {1, 0}), Component("b", {2, 0})}, {0, 1}, "2009-01-01 12:00:00.0", false, 0, 0, true},
        Redundancy_Case{"DatesEqualIgnoringCase", k_Update_General_Updates,
                        {[] { auto c = Component("a", {1, 0}); c.package_Last_Update = "2009-JAN-01"; return c; }()},
                        {0}, "2009-jan-01", false, 0, 0, true},
        Redundancy_Case{"AnOlderReceipt", k_Update_General_Updates, {Component("a", {1, 0})}, {0}, "2008-01-01 12:00:00.0",
                        true, 0, 1, false},
        Redundancy_Case{"NoReceipt", k_Update_General_Updates, {Component("a", {1, 0})}, {}, "", true, 0, 1, false},
        Redundancy_Case{"SoftwareIsNeverRedundant", k_Update_Software_Update, {Component("app", {1, 0})}, {0},
                        "2009-01-01 12:00:00.0", true, 0, 1, false},
        Redundancy_Case{"OneFullySilentLeft", k_Update_General_Updates,
                        {Component("a", {1, 0}), Component("s", {2, 0}, 10, false, false, true)}, {0},
                        "2009-01-01 12:00:00.0", true, 1, 0, false},
        Redundancy_Case{"FullySilentAndShowableLeft", k_Update_General_Updates,
                        {Component("s", {1, 0}, 10, false, false, true), Component("b", {2, 0})}, {}, "", true, 0, 1, false},
        Redundancy_Case{"ForcedSilentIsShowable", k_Update_General_Updates,
                        {Component("s", {1, 0}, 10, false, true, false)}, {}, "", true, 0, 1, false}),
    [](const ::testing::TestParamInfo<Redundancy_Case>& info) { return std::string(info.param.name); });

TEST(Redundancy_Receipts, WithoutAReceiptsDatabaseOrALastUpdateTheOfferStays) {
  Permission_World world;
  auto undated = Component("a", {1, 0});
  // A component without a date cannot be compared with its receipt. It counts as not installed, so
  // the offer stays pending even though a receipt is written for it below.
  undated.package_Last_Update.reset();
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {undated}));
  world.Installed("GeneralUpdates", undated);
  bool pending = false;
  std::uint32_t invisible = 0, visible = 0;
  world.list->Block_Redundant_Updates(&pending, &invisible, &visible);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(world.controller.Logged(
      "CCS XML : Update Package could not be compared because 'lastupdate' not assigned to entire package suite.  "
      "Technology = 'GeneralUpdates' ; Identifier = 'package-1'"));
  world.controller.receipts.reset();
  world.list->Block_Redundant_Updates(&pending, &invisible, &visible);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(world.controller.Logged("CCS XML : *** error invoking Get_Update_Manager_Receipts"));
}

// Only component 0 decides whether an offer is kept. The second offer has a required component
// too, but in second place, and is cancelled.
TEST(Permission_List_Endings, CancellingKeepsOffersWhoseFirstComponentIsRequiredOrForcedSilent) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "first-required", {Component("a", {1, 0}, 1, true), Component("b", {2, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_PRL_Update, "later-required", {Component("a", {1, 0}), Component("b", {2, 0}, 1, true)}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "forced-silent", {Component("a", {1, 0}, 1, false, true)}));
  ASSERT_TRUE(world.Offer(k_Update_Feature_File_Update, "fully-silent", {Component("a", {1, 0}, 1, false, false, true)}));
  world.list->Cancel_Every_Optional_Update();
  // Cancelled entries are marked dead but stay in the list until it is emptied, so the indexes
  // below still follow the order in which the offers were added.
  const auto& items = *world.list->Get_Items();
  EXPECT_TRUE(items[0]->Is_Live());
  EXPECT_FALSE(items[1]->Is_Live());
  EXPECT_TRUE(items[1]->item_Dead_Needs_Delete);
  EXPECT_TRUE(items[2]->Is_Live());
  EXPECT_FALSE(items[3]->Is_Live());  // only the forced-silent flag of component 0 counts
  EXPECT_TRUE(world.controller.Logged("CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a mandatory update item"));
  EXPECT_TRUE(world.controller.Logged("CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a silent update item"));
}

// Purging spares nothing of the technology: the first offer's component is required and would
// survive Cancel_Every_Optional_Update, but it is ended here. Callers must settle beforehand
// whether a mandatory offer may be refused.
TEST(Permission_List_Endings, PurgingEndsEveryPendingEntryOfTheTechnologyOnly) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("a", {1, 0}, 1, true)}));
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("b", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("c", {1, 0})}));
  world.list->Purge_Entire_List_Because_Technology_Undesired(k_Update_General_Updates);
  const auto& items = *world.list->Get_Items();
  EXPECT_FALSE(items[0]->Is_Live());
  EXPECT_FALSE(items[1]->Is_Live());
  EXPECT_TRUE(items[2]->Is_Live());
  EXPECT_EQ(world.controller.Count(
                "CCS XML : DEBUG NOTE : Queued Item undesired by user for download list : Update_Manager_GUI_Item : GeneralUpdates"),
            2);
}

// Migration runs over the list twice. The first pass takes forced silent and software offers in
// list order, general updates and then software; the second takes the rest, firmware and then the
// feature file. The refused PRL offer is skipped by both.
TEST(Permission_List_Migration, SoftwareAndForcedSilentOffersGoFirstAndRefusedOnesNever) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("silent", {1, 0}, 1, false, true)}));
  ASSERT_TRUE(world.Offer(k_Update_PRL_Update, "PRL", {Component("prl", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_Software_Update, "Software", {Component("app", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_Feature_File_Update, "FeatureManager", {Component("ff", {1, 0})}));
  (*world.list->Get_Items())[2]->Set_Item_Blocked_Because_User_Refused(true);
  world.list->Migrate_Updates_To_Download_List(true);
  EXPECT_EQ(world.Queued(), (std::vector<Update_Technology_Type>{k_Update_General_Updates, k_Update_Software_Update,
                                                                 k_Update_Firmware_Update, k_Update_Feature_File_Update}));
  // The refused entry is ended as well, although it was never copied, so nothing counts as
  // uninstalled afterwards.
  for (const auto& item : *world.list->Get_Items()) EXPECT_FALSE(item->Is_Live());
  EXPECT_FALSE(world.list->Has_Uninstalled_Downloads());
  // Nothing is copied twice.
  world.list->Migrate_Updates_To_Download_List(true);
  EXPECT_EQ(world.Queued().size(), 4u);
}

TEST(Permission_List_Migration, AnEntryTheDownloadListRefusesStaysPendingAndIsTriedInTheSecondPass) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_Software_Update, "Software", {Component("app", {1, 0})}));
  // The library now fails to store its details, so the copy to the download list fails. Software
  // belongs to the first pass, and because a failed entry stays pending the second pass tries it
  // again, which makes two failure lines.
  world.Library(k_Update_Software_Update).stores = false;
  world.list->Migrate_Updates_To_Download_List(true);
  EXPECT_EQ(world.controller.Count("UPDATE PROVIDER : Migrate_Updates_To_Download_GUI_List Copy_Update_CCS_Update_List_Item FAILED for Software"),
            2);
  EXPECT_TRUE(world.list->Has_Uninstalled_Downloads());
  // Emptying a list that still holds a pending entry logs it as undesired. The wording lacks the
  // words "by user" that a purge after a refusal has, so the log tells the two apart.
  world.list->Empty_List();
  EXPECT_TRUE(world.controller.Logged("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_Manager_GUI_Item : Software"));
}

}  // namespace
