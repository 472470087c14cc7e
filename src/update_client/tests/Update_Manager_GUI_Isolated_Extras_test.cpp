// The permission dialogs: the route the permission step takes (accept dialog and selection window,
// or one alert per technology), the automatic mode that asks nothing, the alerts' texts with their
// size texts and the repairs of the server's questions, the wait for the selection window's button,
// and the selection window's rows. Then every dialog shown offscreen with the program's English
// texts (a screenshot per variant), and that cancelling changes nothing stored.

// The update client's headers come before any Qt header.
#include "update_client/tests/support/Permission_List_Test_Support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <QTimer>

#include "app_services/NQLAlert.h"
#include "platform/Paths.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "update_content/Selection_Listing.h"
#include "update_content/Update_Manager_Node_CCS_Select.h"
#include "update_content/windows/Update_Manager_Dialog_CCS_Accept.h"
#include "update_content/windows/Update_Manager_Outline_Model.h"
#include "update_content/windows/Update_Manager_Window_CCS_Select.h"
#include "wimax/tests/support/Window_Test_Support.h"

using namespace update_client;
using update_test::Component;
using update_test::Permission_World;

namespace {

using Alert = Permission_World::Alert;

// Lists the alerts in the order they were shown, so one comparison checks which were asked, their
// order and their number. " (OK only)" marks those without a cancel button.
std::vector<std::string> Messages(const Permission_World& world) {
  std::vector<std::string> out;
  for (const Alert& a : world.alerts) out.push_back(a.message + (a.allow_Cancel ? "" : " (OK only)"));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Texts

struct Size_Case {
  // A size and the text expected for it; an empty text means that the size is too small to
  // mention.
  std::uint64_t bytes;
  const char* text;
};

// The sizes stand on both sides of each unit change. Kilobytes are cut off, so 2097151 / 1024 =
// 2047.99 gives 2047, while megabytes are rounded to one decimal, so 2147483647 gives 2048.0 just
// before the text changes to gigabytes at 2147483648.
TEST(Alert_Texts, TheSizeTextHasItsThresholds) {
  for (const Size_Case& c : {Size_Case{511999, ""}, Size_Case{512000, "Size = 500 Kilobytes"},
                             Size_Case{2097151, "Size = 2047 Kilobytes"}, Size_Case{2097152, "Size = 2.0 Megabytes"},
                             Size_Case{2147483647, "Size = 2048.0 Megabytes"}, Size_Case{2147483648ull, "Size = 2.0 Gigabytes"}}) {
    // The function appends to the text it is given, so the words already there must survive, also
    // when no size is added.
    std::string text = "before ";
    Update_Manager_GUI::Set_String_Size_Description(&text, c.bytes);
    EXPECT_EQ(text, std::string("before ") + c.text) << c.bytes;
  }
}

// One offer with a single component and the one alert it must produce: the message, the smaller
// info text, and whether the user may cancel.
struct Text_Case {
  const char* name;
  Update_Technology_Type technology;
  update_content::Standard_Item_Contents component;
  const char* message;
  const char* info;
  bool allow_Cancel;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const Text_Case& c, std::ostream* out) { *out << c.name; }
struct Alert_Text : ::testing::TestWithParam<Text_Case> {};

// Sets the two texts the server can send along. Without a short description the field is emptied,
// while without a user description the component keeps the one it came with.
update_content::Standard_Item_Contents With(update_content::Standard_Item_Contents c, const char* short_Description,
                                            const char* user_Description = nullptr) {
  if (short_Description)
    c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value(short_Description)}});
  else
    c.package_User_Description = fnd::Value();
  if (user_Description) c.user_Description_Str = user_Description;
  return c;
}

// No answer is prepared for the alert, and the permission world then accepts it, which is why the
// offer ends up granted in all cases, mandatory or not.
TEST_P(Alert_Text, IsBuiltFromTheKeysTheOfferAndItsSize) {
  const Text_Case& c = GetParam();
  Permission_World world;
  ASSERT_TRUE(world.Offer(c.technology, "service", {c.component}));
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  ASSERT_EQ(world.alerts.size(), 1u);
  EXPECT_EQ(world.alerts[0].message, c.message);
  EXPECT_EQ(world.alerts[0].info, c.info);
  EXPECT_EQ(world.alerts[0].allow_Cancel, c.allow_Cancel);
  EXPECT_TRUE(granted);
  EXPECT_TRUE(old);
}

// Most rows stand at a limit. The alert mentions a size only above 512000 bytes, although the size
// text itself begins at 512000; 512001 / 1024 is cut to 500. A short description needs more than
// six characters, a server's question at least five. When the server's question is used, it
// replaces the message and the info holds at most the size: 3000000 / 1048576 = 2.86, shown as
// 2.9. A mandatory offer ends its info with text 4 in place of text 3.
INSTANTIATE_TEST_SUITE_P(
    Offers, Alert_Text,
    ::testing::Values(
        Text_Case{"StandardNoSizeAt512000", k_Update_General_Updates, With(Component("a", {1, 0}, 512000), "Coverage maps"),
                  "CCS_General_Updates_Available_1", "CCS_General_Updates_Available_2Coverage maps\r\rCCS_General_Updates_Available_3",
                  true},
        Text_Case{"StandardSizeFrom512001", k_Update_General_Updates, With(Component("a", {1, 0}, 512001), "Coverage maps"),
                  "CCS_General_Updates_Available_1",
                  "CCS_General_Updates_Available_2Coverage maps ; Size = 500 Kilobytes\r\rCCS_General_Updates_Available_3", true},
        Text_Case{"ShortDescriptionOfSixIsNotShown", k_Update_Firmware_Update, With(Component("a", {1, 0}), "Modems"),
                  "CCS_Firmware_Updates_Available_1", "CCS_Firmware_Updates_Available_3", true},
        Text_Case{"MandatoryOkOnly", k_Update_PRL_Update, With(Component("a", {1, 0}, 10, true), "PRL 60711"),
                  "CCS_Prl_Updates_Available_1", "CCS_Prl_Updates_Available_2PRL 60711\r\rCCS_Prl_Updates_Available_4", false},
        Text_Case{"ServerQuestionOfFiveCharacters", k_Update_Preferred_Networks_Update,
                  With(Component("a", {1, 0}, 3000000), nullptr, "Roam?"), "Roam?", "Size = 2.9 Megabytes", true},
        Text_Case{"ServerQuestionOfFourCharactersIsNotUsed", k_Update_Preferred_Networks_Update,
                  With(Component("a", {1, 0}), nullptr, "Rom?"), "CCS_Preferred_Networks_Updates_Available_1",
                  "CCS_Preferred_Networks_Updates_Available_3", true},
        Text_Case{"ServerTextIsNeverAFormat", k_Update_Wimax_Profiles_Update,
                  With(Component("a", {1, 0}), "%@ %d %s", "Get %@ and %d profiles?"), "Get %@ and %d profiles?", "", true}),
    [](const ::testing::TestParamInfo<Text_Case>& info) { return std::string(info.param.name); });

TEST(Alert_Texts, TheServersQuestionIsSpacedAndItsMandatoryGrammarRepaired) {
  Permission_World world;
  // The texts work as pairs of search and replacement: double spaces become single ones, and the
  // asking phrase becomes a statement for mandatory offers. "Would you like to download  the new
  // access points?" thus turns into "This required update will download the new access points?",
  // with the question mark left in place.
  world.controller.texts = {{"CCS_Prompt_Spacing_Adjust_1", "  "},
                            {"CCS_Prompt_Spacing_Adjust_2", " "},
                            {"CCS_Incorrect_Buggy_Prompt_Safety_Repair_1", "Would you like to download"},
                            {"CCS_Incorrect_Buggy_Prompt_Safety_Repair_2", "This required update will download"}};
  ASSERT_TRUE(world.Offer(k_Update_Broadband_Networks_Update, "APNSettings",
                          {With(Component("apn", {1, 0}, 10, true), nullptr, "Would you like to download  the new  access points?")}));
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  ASSERT_EQ(world.alerts.size(), 1u);
  EXPECT_EQ(world.alerts[0].message, "This required update will download the new access points?");
  EXPECT_FALSE(world.alerts[0].allow_Cancel);
  EXPECT_TRUE(world.controller.Logged("CCS XML : WARNING : CCS server sent poor grammar for a MANDATORY update package and the "
                                      "language had to be repaired !"));
  EXPECT_TRUE(world.controller.Logged("CCS XML : WARNING : CCS server asked 'Would you like to download' but really meant 'This "
                                      "required update will download' !  Fixed."));
  // Without a replacement text nothing changes.
  std::string question = "Would you like to download  it?";
  world.controller.texts["CCS_Prompt_Spacing_Adjust_2"] = "";
  // With an empty replacement a plain search and replace would join the words to "downloadit?";
  // the adjustment leaves the question as it is instead.
  world.list->Adjust_Query_Spacing_For_Looks(&question);
  EXPECT_EQ(question, "Would you like to download  it?");
}

// ---------------------------------------------------------------------------------------------
// The separate route

TEST(Separate_Route, AnAutomaticCheckAsksNothingAndAPromptingTimerCheckAsksLikeTheUser) {
  // Both rounds are timer checks with the same two offers; the update mode alone decides whether
  // the user is asked. Mode 0 grants silently, mode 1 shows the alerts.
  for (std::uint32_t mode : {0u, 1u}) {
    Permission_World world;
    world.engine->from_Timer = true;
    world.engine->update_Mode = mode;
    ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
    ASSERT_TRUE(world.Offer(k_Update_PRL_Update, "PRL", {Component("prl", {1, 0}, 10, true)}));
    // The last two start as true so that the checks below prove they were written, not just left
    // alone.
    bool granted = false, old = false, non_Modal = true, cancel = true;
    if (mode == 0) {
      // Not even the selection route: the automatic mode asks nothing at all.
      world.list->Get_Permission_To_Download_If_Needed(&granted, 0, 2, &old, &non_Modal, &cancel);
      EXPECT_FALSE(non_Modal);
      EXPECT_FALSE(cancel);
      EXPECT_TRUE(world.controller.accept_Dialogs.empty());
      EXPECT_TRUE(world.alerts.empty());
    } else {
      // The required offer is still shown in this mode, but without a cancel button.
      world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
      EXPECT_EQ(Messages(world), (std::vector<std::string>{"CCS_Firmware_Updates_Available_1",
                                                           "CCS_Prl_Updates_Available_1 (OK only)"}));
    }
    EXPECT_TRUE(granted);
    EXPECT_TRUE(old);
  }
}

TEST(Separate_Route, OnlySilentOffersAreGrantedWithoutAnyDialogEvenWhenTheUserAsked) {
  Permission_World world;
  for (auto t : {k_Update_General_Updates, k_Update_Firmware_Update, k_Update_Feature_File_Update})
    ASSERT_TRUE(world.Offer(t, "service", {Component("s", {1, 0}, 10, false, false, true)}));
  // Block_Redundant_Updates supplies the two counts that the permission step takes as input, so it
  // has to run first.
  bool pending = false;
  std::uint32_t invisible = 0, visible = 0;
  world.list->Block_Redundant_Updates(&pending, &invisible, &visible);
  EXPECT_EQ(invisible, 3u);
  EXPECT_EQ(visible, 0u);
  bool granted = false, old = false, non_Modal = false;
  // With no visible offer there is nothing to ask, so the step grants at once. The null pointer
  // shows that the cancel output may be omitted.
  world.list->Get_Permission_To_Download_If_Needed(&granted, invisible, visible, &old, &non_Modal, nullptr);
  EXPECT_TRUE(granted);
  EXPECT_TRUE(old);
  EXPECT_TRUE(world.alerts.empty());
  EXPECT_TRUE(world.controller.accept_Dialogs.empty());
}

// A software offer of 0 bytes is accepted without an alert, and the route stops there, so the
// offers behind it are neither asked about nor retired.
TEST(Separate_Route, ASoftwareOfferOfSizeZeroIsGrantedAndEndsTheRoute) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_Software_Update, "Software", {Component("app", {1, 0}, 0)}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  EXPECT_TRUE(granted);
  EXPECT_TRUE(world.alerts.empty());
  EXPECT_TRUE(world.controller.Logged("CCS XML : *** Automatically accepting Full Software update URL for now, user will be "
                                      "asked after page proven reachable. (Was 0 byte CCS file)"));
  // The firmware offer was not asked and stays pending: it migrates with the software offer.
  EXPECT_TRUE((*world.list->Get_Items())[1]->Is_Live());
}

// Both rounds answer no to both alerts; what differs is whether the software offer is required. If
// it is, the refusal is overruled and the route ends; if not, the offer is retired and the next
// technology is asked.
TEST(Separate_Route, ADeclinedSoftwareOfferIsPurgedUnlessItIsRequired) {
  for (bool required : {false, true}) {
    Permission_World world;
    // The size must not be 0, or the offer would be accepted without the alert that this test
    // declines.
    ASSERT_TRUE(world.Offer(k_Update_Software_Update, "Software", {Component("app", {1, 0}, 5000000, required)}));
    ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
    // The answer 1 stands for the second button, which declines; an alert without an entry here is
    // accepted.
    world.answers["CCS_Updates_Available_1"] = 1;
    world.answers["CCS_Firmware_Updates_Available_1"] = 1;
    bool granted = false, old = false;
    world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
    EXPECT_TRUE(old);
    if (required) {
      // The second alert has no cancel button and tells the user that the update cannot be
      // ignored. The firmware alert does not appear, although an answer for it is prepared.
      EXPECT_EQ(Messages(world), (std::vector<std::string>{"CCS_Updates_Available_1",
                                                           "CCS_Large_Update_Cannot_Be_Ignored_1 (OK only)"}));
      EXPECT_TRUE(granted);
      EXPECT_TRUE((*world.list->Get_Items())[0]->Is_Live());
    } else {
      EXPECT_EQ(Messages(world), (std::vector<std::string>{"CCS_Updates_Available_1", "CCS_Firmware_Updates_Available_1"}));
      // Both offers were declined, so nothing is left to download and both are no longer live.
      EXPECT_FALSE(granted);
      EXPECT_FALSE((*world.list->Get_Items())[0]->Is_Live());
      EXPECT_FALSE((*world.list->Get_Items())[1]->Is_Live());
    }
  }
}

// Two offers of the same technology share one alert, so a single refusal has to retire both. The
// firmware offer is asked separately and accepted by default, which is enough for the overall
// grant.
TEST(Separate_Route, DecliningGeneralUpdatesPurgesThemAllAndTheFirmwareAlertStillFollows) {
  Permission_World world;
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("a", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("b", {1, 0})}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
  world.answers["CCS_General_Updates_Available_1"] = 1;
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  EXPECT_EQ(Messages(world), (std::vector<std::string>{"CCS_General_Updates_Available_1", "CCS_Firmware_Updates_Available_1"}));
  EXPECT_TRUE(granted);
  const auto& items = *world.list->Get_Items();
  EXPECT_FALSE(items[0]->Is_Live());
  EXPECT_FALSE(items[1]->Is_Live());
  EXPECT_TRUE(items[2]->Is_Live());
  // Only offers that are still live move to the download list, so the two declined ones leave no
  // trace in the queue.
  world.list->Migrate_Updates_To_Download_List(true);
  EXPECT_EQ(world.Queued(), (std::vector<Update_Technology_Type>{k_Update_Firmware_Update}));
}

// ---------------------------------------------------------------------------------------------
// The selection route and the wait

TEST(Selection_Route, TheAcceptDialogDecidesBetweenEverythingTheListAndCancel) {
  // The accept dialog's answer and what the step must report for it. 2000 takes everything without
  // a list, 2001 opens the selection window, and 0 cancels. In the 2001 row the grant is already
  // given while the non-modal flag tells the caller that the user's choice is still to come.
  struct Case {
    int accept_Answer;
    bool granted, old, non_Modal, cancel;
    int selection_Windows;
  };
  for (const Case& c : {Case{2000, true, true, false, false, 0}, Case{2001, true, true, true, false, 1},
                        Case{0, false, false, false, true, 0}}) {
    Permission_World world;
    world.controller.accept_Answer = c.accept_Answer;
    ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates", {Component("a", {1, 0})}));
    // Each output starts as the opposite of what is expected, so a value the step forgets to write
    // fails the test.
    bool granted = !c.granted, old = !c.old, non_Modal = !c.non_Modal, cancel = !c.cancel;
    world.list->Get_Permission_To_Download_If_Needed(&granted, 0, 1, &old, &non_Modal, &cancel);
    EXPECT_EQ(granted, c.granted) << c.accept_Answer;
    EXPECT_EQ(old, c.old) << c.accept_Answer;
    EXPECT_EQ(non_Modal, c.non_Modal) << c.accept_Answer;
    EXPECT_EQ(cancel, c.cancel) << c.accept_Answer;
    EXPECT_EQ(world.controller.selection_Windows, c.selection_Windows);
    ASSERT_EQ(world.controller.accept_Dialogs.size(), 1u);
    // The counts handed to the permission step, 0 invisible and 1 visible, must reach the dialog
    // unchanged and in this order.
    EXPECT_EQ(world.controller.accept_Dialogs[0], (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
    EXPECT_TRUE(world.alerts.empty());
  }
}

// The wait is polled: it returns false while the window is open without a final button, and true
// once there is one. The outcome is in the cancelled flag alone, since the other two outputs are
// true for every button tried here.
TEST(Selection_Route, TheWaitAnswersOnceTheWindowHasItsFinalButton) {
  struct Case {
    std::int32_t button;
    bool cancelled_Optional;
    const char* line;
  };
  // 3001 and 3010 let the downloads go ahead. The other values count as a cancellation: 3000 with
  // its own log line, the accept dialog's 2000 and 2001 silently, and an unknown value such as 77
  // with a line that says so.
  for (const Case& c : {Case{3001, false, "Wait_Permission_To_Download : User clicked OK"},
                        Case{3010, false, "Wait_Permission_To_Download : User clicked Download"},
                        Case{3000, true, "Wait_Permission_To_Download : User cancelled"}, Case{2000, true, nullptr},
                        Case{2001, true, nullptr}, Case{77, true, "Wait_Permission_To_Download : missing case"}}) {
    Permission_World world;
    world.controller.selection_Open = true;
    bool wanted = false, needs = false, cancelled = false;
    EXPECT_FALSE(world.list->Wait_Permission_To_Download(&wanted, &needs, &cancelled));
    world.controller.selection_Button = c.button;
    // Cleared so that the comparison below sees just the lines written by the second call.
    world.controller.lines.clear();
    EXPECT_TRUE(world.list->Wait_Permission_To_Download(&wanted, &needs, &cancelled));
    EXPECT_TRUE(wanted);
    EXPECT_TRUE(needs);
    EXPECT_EQ(cancelled, c.cancelled_Optional) << c.button;
    if (c.line) EXPECT_EQ(world.controller.lines, std::vector<std::string>{c.line});
    else EXPECT_TRUE(world.controller.lines.empty());
  }
}

// The rows the permission list adds, as text: "<parent> > <title> | <size> | <details>", headers marked.
class Recording_Listing : public update_content::Selection_Listing {
 public:
  using Node = update_content::Update_Manager_Node_CCS_Select;
  // Rows for single components arrive here. The unnamed parameters are left out of the recorded
  // text, so the expected rows do not depend on them.
  Node* Add_Top_Level_Node_Detailed(Node* parent, const std::string& c1, const std::string& c2, const std::string&,
                                    const std::string& d, bool required, std::uint64_t, const std::optional<std::string>&,
                                    const std::optional<std::string>&, const std::optional<std::string>&,
                                    std::shared_ptr<update_content::Selection_Permission_Item> item,
                                    const update_content::Package_Id*, bool) override {
    // Only detailed rows come with a permission entry; header rows add nothing here. The index in
    // this list is therefore not the row's index in the recorded rows.
    items.push_back(item);
    return Add(parent, c1 + " | " + c2 + " | " + d + (required ? " | required" : ""));
  }
  Node* Add_Top_Level_Node(Node* parent, const std::string& c1, const std::string& c2, const std::string&,
                           const std::string& d) override {
    return Add(parent, "[" + c1 + "] | " + c2 + " | " + d);
  }
  Node* Add(Node* parent, const std::string& row) {
    // The nodes are held through pointers because their addresses are handed back to the caller
    // and used as keys; they must stay the same when the vector grows.
    nodes.push_back(std::make_unique<Node>());
    // The title is the part before the first separator, with a header's brackets included. That is
    // why a child's line begins with its parent in brackets, as in "[package-5] > maps-north".
    titles[nodes.back().get()] = row.substr(0, row.find(" | "));
    rows.push_back((parent ? titles[parent] : std::string("top")) + " > " + row);
    return nodes.back().get();
  }
  std::vector<std::unique_ptr<Node>> nodes;
  std::map<Node*, std::string> titles;
  std::vector<std::string> rows;
  std::vector<std::shared_ptr<update_content::Selection_Permission_Item>> items;
};

// A component the server gives no identifier: its row is named by the file it downloads.
update_content::Standard_Item_Contents Without_Identifier(update_content::Standard_Item_Contents c) {
  c.identifier.reset();
  // The query is there to be dropped: the row must be called "late_maps.zip", the last part of the
  // path without "?v=2".
  c.source_Url = "https://dl.example/files/late_maps.zip?v=2";
  return c;
}

// General updates are grouped in two levels, a header for the technology and one per package
// number, while the single WiFi offer gets a plain row at the top. The two silent components, 10
// bytes each, have no row and do not change the 3000 Bytes of package 6.
TEST(Selection_Listing, GroupsComponentsByPackageUnderTheTechnologysHeader) {
  Permission_World world;
  // Sets the short description, which appears on the package's header row; the component's own row
  // shows its user description instead. Both components of package 5 carry the same text, and the
  // header shows it once.
  auto semi = [](update_content::Standard_Item_Contents c, const char* text) {
    c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value(text)}});
    return c;
  };
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates",
                          {semi(Component("maps-north", {5, 0}, 2000000), "Coverage maps"),
                           semi(Component("maps-south", {5, 1}, 200), "Coverage maps"),
                           semi(Component("dialer", {6, 0}, 3000), "Dialer settings"),
                           Component("silent", {6, 1}, 10, false, true), Component("fully-silent", {6, 2}, 10, false, false, true),
                           semi(Without_Identifier(Component("late", {7, 1}, 10)), "Late maps")}));
  ASSERT_TRUE(world.Offer(k_Update_Preferred_Networks_Update, "PrefNets", {Component("nets", {1, 0}, 120000, true)}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware", {Component("fw", {1, 0})}));
  (*world.list->Get_Items())[2]->item_Needs_Migration = false;  // no longer pending: not listed
  Recording_Listing listing;
  world.controller.lines.clear();
  EXPECT_TRUE(world.list->Add_Updates_To_User_Selection_Dialog_Listing(listing));
  // The sizes use units of 1024: 2000000 / 1048576 gives 1.9 MBytes and 120000 / 1024 gives 117.2
  // KBytes, while 3000 stays in bytes.
  EXPECT_EQ(listing.rows, (std::vector<std::string>{
                              "top > [General Updates] | 0 Bytes | ",
                              "[General Updates] > [package-5] | 1.9 MBytes | Coverage maps",
                              "[package-5] > maps-north | 1.9 MBytes | The maps-north update",
                              "[package-5] > maps-south | 200 Bytes | The maps-south update",
                              "[General Updates] > [package-6] | 3000 Bytes | Dialer settings",
                              "[package-6] > dialer | 3000 Bytes | The dialer update",
                              "[General Updates] > [package-7] | 10 Bytes | Late maps",
                              "[package-7] > late_maps.zip | 10 Bytes | The late update",
                              "top > WiFi Profiles Updates | 117.2 KBytes | The nets update | required",
                          }));
  // Logged once for the whole list, and the rows are still complete. Package 7 is the one whose
  // numbering starts at 1 and not at 0.
  EXPECT_EQ(world.controller.Count("CCS : Error in sort order of groups"), 1);
  // Each package row carries its entry, through which the selection logic refuses it.
  ASSERT_EQ(listing.items.size(), 5u);
  // Five entries are four general components and the WiFi offer. The refusal is set through the
  // first row's entry and read back from the permission list, so the row must share the list's
  // object and not hold a copy.
  listing.items[0]->Set_Item_Blocked_Because_User_Refused(true);
  EXPECT_TRUE((*world.list->Get_Items())[0]->item_Blocked_Because_User_Refused);
}


// ---------------------------------------------------------------------------------------------
// The dialogs offscreen, with the program's English texts

// Every regular file below the test's private root and home, with its content.
std::map<std::string, std::string> Stored_Files() {
  std::map<std::string, std::string> files;
  // HOME has to be set, because a string cannot be built from a null pointer. If the two folders
  // overlap, the map keeps each path once.
  for (const std::string& top : {platform::Paths::root(), std::string(std::getenv("HOME"))}) {
    std::error_code error;
    // The calls with an error code do not throw: a folder that is missing or cannot be read ends
    // the walk for that top folder, and the other one is still visited.
    for (auto it = std::filesystem::recursive_directory_iterator(top, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      // The full content is kept, so comparing two snapshots finds a file that was rewritten at
      // the same size, besides files that were added or removed.
      files[it->path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

// Runs the permission list against real alert windows. A test queues screenshot names in the order
// the alerts will come and names the messages to decline; the presenter set here pictures and
// answers each alert and records what it showed in `shown`.
struct Dialogs : ::testing::Test {
  Dialogs() {
    // The Qt application must exist before the first widget is created, so this comes first.
    app::testing::gui();
    world.controller.Load_English_Texts();
    // The real alerts: each one is pictured, then answered by the button `press_Second` names.
    world.list->Set_Alert_Presenter([this](const std::string& message, const std::string& info, bool allow_Cancel) {
      app::testing::Seen seen;
      // Names are used up from the front, one per alert. If more alerts come than names were
      // given, the rest share the default name.
      const std::string name = shot_Names.empty() ? "update_permission_alert" : shot_Names.front();
      if (!shot_Names.empty()) shot_Names.erase(shot_Names.begin());
      // Looked up by the exact message, so a test has to give the text as displayed, after the
      // repairs to the server's wording.
      const bool second = press_Second.count(message) > 0;
      const int answer = app::testing::runAlert(
          [&] { return app::NQLAlert::displayAlert_withInfo(message, info, false, allow_Cancel); },
          [&](QWidget* panel) {
            // The picture has to be taken before the click, because the click closes the alert.
            wimax::test::saveScreenshot(panel, name);
            if (second) app::testing::clickSecond(panel);
            else app::testing::clickFirst(panel);
          },
          seen);
      shown.push_back(seen);
      // The button's answer goes back to the permission list, which acts on it as it would on the
      // user's own click.
      return answer;
    });
  }
  std::string Text(const std::string& key) { return world.controller.Get_Multilanguage_String(key); }

  Permission_World world;
  std::vector<std::string> shot_Names;
  std::set<std::string> press_Second;  // messages answered with the second button
  std::vector<app::testing::Seen> shown;
};

// Gives the component both texts: the short description goes into an alert's info, and the user
// description can serve as the alert's question or as a row's details.
update_content::Standard_Item_Contents Described(update_content::Standard_Item_Contents c, const std::string& short_Description,
                                                 const std::string& user_Description) {
  c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value(short_Description)}});
  c.user_Description_Str = user_Description;
  return c;
}

TEST_F(Dialogs, EachTechnologysAlertShowsItsTextsAndButtonsAndDecliningStoresNothing) {
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates",
                          {Described(Component("maps", {1, 0}, 640000), "Coverage maps of the northern region", "Coverage maps")}));
  // The required offer stands between two optional ones that are declined, so the grant at the end
  // can come from this one alone.
  ASSERT_TRUE(world.Offer(k_Update_PRL_Update, "PRL",
                          {Described(Component("prl", {1, 0}, 12000, true), "Roaming list 60711", "Updated PRL version : 60711")}));
  ASSERT_TRUE(world.Offer(k_Update_Preferred_Networks_Update, "PrefNets",
                          {Described(Component("nets", {1, 0}, 3145728), "WiFi profiles",
                                     "Would you like to download  the newest WiFi profiles for the airports you visit?")}));
  shot_Names = {"update_permission_general_optional", "update_permission_prl_mandatory", "update_permission_server_question"};
  // The second message is written with a single space although the offer has two, because the
  // presenter receives the question after its spacing was adjusted.
  press_Second = {Text("CCS_General_Updates_Available_1"),
                  "Would you like to download the newest WiFi profiles for the airports you visit?"};
  // Taken before the first alert and compared after the last, so anything written while the user
  // declines would show up as a difference.
  const auto before = Stored_Files();
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].message, Text("CCS_General_Updates_Available_1"));
  // The two carriage returns break the line on screen.
  EXPECT_EQ(shown[0].info, Text("CCS_General_Updates_Available_2") + "Coverage maps of the northern region ; Size = 625 Kilobytes\n\n" +
                               Text("CCS_General_Updates_Available_3"));
  // The first button accepts and the second declines; the texts come from the program's own
  // language table and not from Qt's defaults.
  EXPECT_EQ(shown[0].first, Text("Button_OK"));
  EXPECT_EQ(shown[0].second, Text("Button_Cancel"));
  EXPECT_FALSE(shown[0].checkBox);
  EXPECT_EQ(shown[1].message, Text("CCS_Prl_Updates_Available_1"));
  EXPECT_EQ(shown[1].second, "");  // a required offer has the OK button only
  // The asking phrase stays because this offer is optional; the change to a statement applies to
  // mandatory offers.
  EXPECT_EQ(shown[2].message, "Would you like to download the newest WiFi profiles for the airports you visit?");
  // 3145728 bytes are exactly 3 * 1048576. The server's question is the message, so the info holds
  // the size and nothing else.
  EXPECT_EQ(shown[2].info, "Size = 3.0 Megabytes");
  EXPECT_TRUE(granted);  // the required PRL
  // The declined offers are retired; declining stored nothing.
  EXPECT_EQ(Stored_Files(), before);
  world.list->Migrate_Updates_To_Download_List(true);
  EXPECT_EQ(world.Queued(), (std::vector<Update_Technology_Type>{k_Update_PRL_Update}));
}

TEST_F(Dialogs, ARequiredSoftwareUpdateCannotBeIgnored) {
  ASSERT_TRUE(world.Offer(k_Update_Software_Update, "Software",
                          {Described(Component("app", {1, 0}, 24000000, true), "airdeck 2.1", "airdeck 2.1")}));
  shot_Names = {"update_permission_software", "update_permission_software_required"};
  // Only the first alert is declined. The follow-up is answered with its first button, the only
  // one it has.
  press_Second = {Text("CCS_Updates_Available_1")};
  bool granted = false, old = false;
  world.list->Get_Permission_To_Download_If_Needed_Separate_Dialogs(&granted, &old);
  ASSERT_EQ(shown.size(), 2u);
  // The software alert's info is the fixed text alone, with neither the offer's description nor
  // its size, although 24000000 bytes would be enough to mention.
  EXPECT_EQ(shown[0].info, Text("CCS_Updates_Available_2"));
  EXPECT_EQ(shown[1].message, Text("CCS_Large_Update_Cannot_Be_Ignored_1"));
  EXPECT_EQ(shown[1].second, "");
  // Granted although the user declined, because the offer is required.
  EXPECT_TRUE(granted);
}

// The whole selection route with the real windows: the accept dialog with the list's counts, then
// the selection window filled from the permission list, where the user leaves one offer out.
TEST_F(Dialogs, TheSelectionWindowListsTheOffersAndTheUsersChoiceReachesTheDownloadList) {
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates",
                          {Described(Component("Coverage Maps", {5, 0}, 2200000), "Coverage maps", "Maps of the northern region"),
                           Described(Component("Background Art", {5, 1}, 900000), "Coverage maps", "Pictures for the maps"),
                           Described(Component("Dialer Settings", {6, 0}, 3000), "Dialer settings", "Access numbers")}));
  ASSERT_TRUE(world.Offer(k_Update_Firmware_Update, "Firmware",
                          {Described(Component("Compass 597 Firmware p2314500", {1, 0}, 8600000, true), "Modem firmware",
                                     "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500")}));
  ASSERT_TRUE(world.Offer(k_Update_Preferred_Networks_Update, "PrefNets",
                          {Described(Component("nets", {1, 0}, 120000), "WiFi profiles", "The newest WiFi profiles")}));
  ASSERT_TRUE(world.Offer(k_Update_Feature_File_Update, "FeatureManager",
                          {Component("silent features", {1, 0}, 500, false, false, true)}));
  bool pending = false;
  std::uint32_t invisible = 0, visible = 0;
  world.list->Block_Redundant_Updates(&pending, &invisible, &visible);
  // The counts are per offer and not per component: the three components of the general updates
  // count once, next to firmware and WiFi profiles, and the silent feature file is the invisible
  // one.
  EXPECT_EQ(invisible, 1u);
  EXPECT_EQ(visible, 3u);

  // Owned by the test because the selection window outlives the call that opens it: the permission
  // step returns while the window stays open and the user goes on choosing.
  std::unique_ptr<update_content::Update_Manager_Window_CCS_Select> selection;
  // Stands in for the user at the accept dialog. Closing it with the custom result leads to the
  // list, a result of 0 means cancel, and any result but the custom one skips the list.
  world.controller.reveal_Accept = [](bool* skip, std::uint32_t invisible, std::uint32_t visible, bool* cancel) {
    update_content::Update_Manager_Dialog_CCS_Accept dialog;
    dialog.Set_Invisible_Update_Packages(invisible);
    dialog.Set_Visible_Update_Packages(visible);
    // Run_Dialog blocks, so the clicks must come from inside its event loop. A timer of 0
    // milliseconds fires as soon as that loop runs, when the dialog is already up.
    QTimer act;
    act.setSingleShot(true);
    QObject::connect(&act, &QTimer::timeout, [&] {
      // Choosing the second option first matters: the confirm button then closes the dialog with
      // the custom result, which opens the selection window.
      dialog.Get_Choice(1)->click();
      wimax::test::saveScreenshot(dialog.window(), "update_permission_accept");
      dialog.Get_Confirm_Button()->click();
    });
    act.start(0);
    const int result = dialog.Run_Dialog();
    *skip = result != update_content::Update_Manager_Dialog_CCS_Accept::kResult_Custom;
    *cancel = result == 0;
    dialog.Set_Stop_Session_Acknowledged(true);
    dialog.Delete_Window_Structures();
  };
  world.controller.reveal_Selection = [&](std::uint32_t invisible, std::uint32_t visible) {
    selection = std::make_unique<update_content::Update_Manager_Window_CCS_Select>();
    // The window is prepared before it is shown, so it appears with its counts and rows in place.
    selection->Prepare_Window_To_Reveal(false, invisible, visible);
    selection->window()->show();
  };
  world.controller.accept_Answer = 2001;
  bool granted = false, old = false, non_Modal = false, cancel = false;
  world.list->Get_Permission_To_Download_If_Needed(&granted, invisible, visible, &old, &non_Modal, &cancel);
  // The step must report an open window and the hook must have created it before the pointer is
  // used below.
  ASSERT_TRUE(non_Modal);
  ASSERT_TRUE(selection);
  auto& window = *selection;
  ASSERT_TRUE(window.Find_Row("General Updates"));
  ASSERT_TRUE(window.Find_Row("package-5"));
  EXPECT_TRUE(window.Find_Row("Coverage Maps"));
  EXPECT_TRUE(window.Find_Row("Background Art"));
  EXPECT_TRUE(window.Find_Row("Firmware Updates"));
  EXPECT_TRUE(window.Find_Row("WiFi Profiles Updates"));
  // Silent offers are left out of the list, but they are still downloaded, as the final queue
  // shows.
  EXPECT_FALSE(window.Find_Row("silent features"));
  wimax::test::saveScreenshot(window.window(), "update_permission_selection");
  window.Details_Button();  // every package with its components
  wimax::test::saveScreenshot(window.window(), "update_permission_selection_details");

  // No answer until the user presses a button.
  bool wanted = false, needs = false, cancelled = false;
  EXPECT_FALSE(world.list->Wait_Permission_To_Download(&wanted, &needs, &cancelled));
  // The user leaves the WiFi profiles out and starts the downloads.
  auto* model = window.Get_Model();
  // Changes the check state through the model, the same path a click on the row's check box takes
  // in Qt, so the model's own logic runs.
  model->setData(model->Index_Of(window.Find_Row("WiFi Profiles Updates")), Qt::Unchecked, Qt::CheckStateRole);
  // This gives the window its final button, which the wait below is looking for. The window object
  // must stay alive, since it is still pictured and read afterwards.
  window.Close_Window();
  wimax::test::saveScreenshot(window.window(), "update_permission_selection_downloading");
  ASSERT_TRUE(world.list->Wait_Permission_To_Download(&wanted, &needs, &cancelled));
  EXPECT_FALSE(cancelled);
  world.list->Migrate_Updates_To_Download_List(true);
  // The WiFi profiles are missing because they were unchecked. The feature file is present
  // although the user saw no row for it.
  EXPECT_EQ(world.Queued(), (std::vector<Update_Technology_Type>{k_Update_General_Updates, k_Update_Firmware_Update,
                                                                 k_Update_Feature_File_Update}));
  window.Delete_Window_Structures();
}

TEST_F(Dialogs, CancellingTheAcceptDialogStoresNothingAndQueuesNothing) {
  // The offer is required, which shows that cancelling the accept dialog overrides even that; in
  // the alerts a required offer has no cancel button.
  ASSERT_TRUE(world.Offer(k_Update_General_Updates, "GeneralUpdates",
                          {Described(Component("maps", {1, 0}, 640000, true), "Coverage maps", "Coverage maps")}));
  world.controller.reveal_Accept = [](bool* skip, std::uint32_t invisible, std::uint32_t visible, bool* cancel) {
    update_content::Update_Manager_Dialog_CCS_Accept dialog;
    dialog.Set_Invisible_Update_Packages(invisible);
    dialog.Set_Visible_Update_Packages(visible);
    QTimer act;
    act.setSingleShot(true);
    // Fires inside Run_Dialog's event loop, as a click made before the dialog runs would have
    // nothing to close.
    QObject::connect(&act, &QTimer::timeout, [&] { dialog.Get_Cancel_Button()->click(); });
    act.start(0);
    const int result = dialog.Run_Dialog();
    *skip = result != update_content::Update_Manager_Dialog_CCS_Accept::kResult_Custom;
    *cancel = result == 0;
    dialog.Set_Stop_Session_Acknowledged(true);
    dialog.Delete_Window_Structures();
  };
  const auto before = Stored_Files();
  // Set to the opposite of the expected results, so the step has to write all four.
  bool granted = true, old = true, non_Modal = true, cancel = false;
  world.list->Get_Permission_To_Download_If_Needed(&granted, 0, 1, &old, &non_Modal, &cancel);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(granted);
  EXPECT_FALSE(old);
  EXPECT_FALSE(non_Modal);
  // Checked here and again after the list is emptied, so that neither the cancelling nor the
  // clean-up may leave a file behind.
  EXPECT_EQ(Stored_Files(), before);
  world.list->Empty_List();  // what the check does after a cancel
  EXPECT_TRUE(world.Queued().empty());
  EXPECT_EQ(Stored_Files(), before);
}

}  // namespace
