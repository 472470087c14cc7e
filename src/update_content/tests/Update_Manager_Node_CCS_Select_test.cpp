// The selection tree: which rows a click on a check box includes or excludes, how the final
// choices reach the permission list, and how download phases and progress reports show in a row.

#include <gtest/gtest.h>

#include "support/Selection_Tree_Support.h"
#include "update_content/Progress_Bar_List_Item.h"

namespace update_content::test {
namespace {

using Titles = std::vector<std::string>;

// Technology rows with packages: a lone PRL package with a note under it; a general-updates set of
// three packages (package 7, offsets 0 to 2) beside a lone package 8; a firmware header with one
// mandatory package.
Row Header(const std::string& title, const std::string& parent = "") {
  // The package pair and service keep Row's defaults, since a header stands for no package. An
  // empty parent puts the row at the top level.
  Row r;
  r.title = title;
  r.parent = parent;
  r.header = true;
  return r;
}

// The pair is the package number and its offset within a set. Together with the service it is what
// a progress report has to match to reach this row.
Row Package(const std::string& title, const std::string& parent, Package_Id pair, std::uint32_t service,
            bool mandatory = false) {
  Row r;
  r.title = title;
  r.parent = parent;
  r.pair = pair;
  r.service = service;
  r.mandatory = mandatory;
  return r;
}

// Parents are named by title and tests look rows up by title, so titles must be unique. The flag
// makes only "Docs" mandatory. "Dialer" shares service 7 with the set, so only the package number
// tells its reports from those for "Maps".
std::vector<Row> Offer(bool set_Member_Mandatory = false) {
  return {
      Header("PRL Updates"),
      Package("PRL 60711", "PRL Updates", {1, 0}, 19),
      Header("PRL notes", "PRL 60711"),
      Header("General Updates"),
      Package("Maps", "General Updates", {7, 0}, 7),
      Package("Art", "General Updates", {7, 1}, 7),
      Package("Docs", "General Updates", {7, 2}, 7, set_Member_Mandatory),
      Package("Dialer", "General Updates", {8, 0}, 7),
      Header("Firmware Updates"),
      Package("p2314500", "Firmware Updates", {3, 0}, 13, true),
  };
}

// The clicks are applied in the order given. The excluded titles are compared as a vector, so they
// must be listed in the order of Offer(), not in the order of the clicks.
struct Click_Case {
  const char* name;
  bool set_Member_Mandatory;
  Titles clicks;
  Titles excluded;
  int beeps;
  int alerts;
};

class Inclusion : public ::testing::TestWithParam<Click_Case> {};

// Each case builds its own tree, so beeps, alerts and exclusions start afresh. The check boxes of
// all rows are compared, not just the clicked ones, because one click can change siblings,
// children and the technology row.
TEST_P(Inclusion, ClicksLeaveTheExpectedSelection) {
  const Click_Case& c = GetParam();
  Tree tree(Offer(c.set_Member_Mandatory));
  for (const std::string& title : c.clicks) tree[title].Click_Check_Box();
  EXPECT_EQ(tree.Excluded(), c.excluded);
  EXPECT_EQ(tree.outline.beeps, c.beeps);
  EXPECT_EQ(tree.outline.alerts, c.alerts);
  // Every check box shows its row's inclusion.
  for (auto& [title, node] : tree.nodes)
    EXPECT_EQ(node->Get_Check_Box()->value, node->Get_Exclude_This_Item() ? 0 : 1) << title;
}

// Clicking "Art" {7, 1} goes up to "General Updates" and excludes everything below it, even
// "Dialer", which belongs to package 8. With "Docs" mandatory that row alone stays included, while
// its technology row is still excluded. Clicking "Art" and then "Maps" ends with nothing excluded,
// because either member toggles the whole group.
INSTANTIATE_TEST_SUITE_P(
    Table, Inclusion,
    ::testing::Values(
        Click_Case{"nothing_clicked", false, {}, {}, 0, 0},
        // Offset 0 and no sibling of package 1: the package and its own children only.
        Click_Case{"lone_package", false, {"PRL 60711"}, {"PRL 60711", "PRL notes"}, 0, 0},
        Click_Case{"lone_package_twice", false, {"PRL 60711", "PRL 60711"}, {}, 0, 0},
        // A member of a set (offset 1) takes the technology row and everything under it.
        Click_Case{"set_member", false, {"Art"}, {"General Updates", "Maps", "Art", "Docs", "Dialer"}, 0, 0},
        // Offset 0 with a sibling of the same package counts as a set member too.
        Click_Case{"set_first_member", false, {"Maps"}, {"General Updates", "Maps", "Art", "Docs", "Dialer"}, 0, 0},
        Click_Case{"set_member_with_mandatory_sibling", true, {"Art"}, {"General Updates", "Maps", "Art", "Dialer"}, 0, 0},
        Click_Case{"set_member_twice", false, {"Art", "Maps"}, {}, 0, 0},
        // The lone package 8 beside the set: offset 0 but the set's packages have another main.
        Click_Case{"lone_package_beside_a_set", false, {"Dialer"}, {"Dialer"}, 0, 0},
        // A header row without package takes its own subtree.
        Click_Case{"technology_header", true, {"General Updates"}, {"General Updates", "Maps", "Art", "Dialer"}, 0, 0},
        Click_Case{"technology_header_with_mandatory", false, {"Firmware Updates"}, {"Firmware Updates"}, 0, 0},
        // A mandatory package is ticked again: a beep every time, the alert the first time only.
        Click_Case{"mandatory_package", false, {"p2314500"}, {}, 1, 1},
        Click_Case{"mandatory_package_three_times", false, {"p2314500", "p2314500", "p2314500"}, {}, 3, 1},
        Click_Case{"two_technologies", false, {"PRL 60711", "Dialer"}, {"PRL 60711", "PRL notes", "Dialer"}, 0, 0}),
    [](const ::testing::TestParamInfo<Click_Case>& info) { return std::string(info.param.name); });

// Clicks change only the tree; the walk from the root carries the exclusions into the permission
// list. Included rows such as "Maps" and the mandatory firmware package stay unblocked.
TEST(Final_Selections, ExcludedPackagesAreRefusedInThePermissionList) {
  Tree tree(Offer());
  tree["Dialer"].Click_Check_Box();
  tree["PRL 60711"].Click_Check_Box();
  tree.root.Recursively_Set_All_Final_Selections_From_Root(&tree.root);
  EXPECT_TRUE(tree.items["Dialer"]->blocked);
  EXPECT_TRUE(tree.items["PRL 60711"]->blocked);
  EXPECT_FALSE(tree.items["Maps"]->blocked);
  EXPECT_FALSE(tree.items["p2314500"]->blocked);
}

// Both checks use the same tree, in which "Dialer" stays excluded throughout. An unblocked item
// therefore shows that the walk did nothing, not that there was nothing to refuse.
TEST(Final_Selections, NothingIsRefusedWithoutPermissionListOrFromANonRootNode) {
  Tree tree(Offer());
  tree["Dialer"].Click_Check_Box();
  // The excluded "Dialer" lies below this row, yet the walk refuses to start because the row is
  // not the root.
  tree["General Updates"].Recursively_Set_All_Final_Selections_From_Root(&tree["General Updates"]);
  EXPECT_FALSE(tree.items["Dialer"]->blocked);
  tree.outline.permission_List = false;
  tree.root.Recursively_Set_All_Final_Selections_From_Root(&tree.root);
  EXPECT_FALSE(tree.items["Dialer"]->blocked);
}

// The 0 asks for exclusion, and the last argument says whether mandatory rows are included in it.
// The first walk leaves "p2314500" ticked; the second, on the same tree, takes it too.
TEST(Inclusion_Walk, AbortWalkExcludesMandatoryRowsOnlyWhenTold) {
  Tree tree(Offer());
  tree.root.Recursively_Set_Offsprings_Inclusion_Values_From_Root(&tree.root, 0, false);
  EXPECT_FALSE(tree["p2314500"].Get_Exclude_This_Item());
  EXPECT_TRUE(tree["Maps"].Get_Exclude_This_Item());
  tree.root.Recursively_Set_Offsprings_Inclusion_Values_From_Root(&tree.root, 0, true);
  EXPECT_TRUE(tree["p2314500"].Get_Exclude_This_Item());
  EXPECT_FALSE(tree.root.Get_Exclude_This_Item());  // the root itself is never set
}

// ---- phases and progress reports

Progress_Report Report(std::uint32_t service, Package_Id pair, double percentage) {
  // Fields not set here keep the report's own defaults. Tests that need a final call or an abort
  // set those flags themselves.
  Progress_Report r;
  r.item_Service_Id = service;
  r.item_Package_Id = pair;
  r.percentage = percentage;
  return r;
}

// An ordinary report at 40 percent that also carries the failure fields. http_Set says whether an
// HTTP result was recorded at all; with 0 the code is not shown.
Progress_Report Failure(std::uint32_t service, Package_Id pair, std::uint16_t http_Set, std::uint32_t code,
                        bool user_Abort = false) {
  Progress_Report r = Report(service, pair, 40);
  r.has_Optional_Failure_Fields = true;
  r.other_Result_Flags.initial_HTTP_Result_Set = http_Set;
  r.other_Result_Flags.final_HTTP_Response = code;
  r.user_Abort = user_Abort;
  return r;
}

// Each test starts with all rows included and "Ready". Accept() sends the waiting phase through
// the whole tree, and Report_To() lets the root hunt for the row whose service and package pair
// match the report.
struct Phase_Fixture : ::testing::Test {
  Tree tree{Offer()};
  // A reference into the tree, which must therefore be declared above it.
  Update_Manager_Node_CCS_Select& maps = tree["Maps"];
  std::string Status(const std::string& title) { return *tree[title].keyValue("status"); }
  void Accept() { tree.root.Recursively_Set_All_Progressbars_From_Root(&tree.root, kDownload_Phase_Waiting); }
  void Report_To(const Progress_Report& r) { tree.root.Revise_One_Progressbar_Recursive_Hunt_From_Root(&tree.root, r); }
};

// A waiting row has an animated bar without a percentage. The first report, at 30 percent, moves
// it to receiving, stops the animation and sets the value in one step.
TEST_F(Phase_Fixture, RowsStartReadyThenWaitAndReceive) {
  EXPECT_EQ(Status("Maps"), "Ready");
  EXPECT_FALSE(maps.Get_Progress_Bar()->indeterminate);
  Accept();
  EXPECT_EQ(Status("Maps"), "Waiting");
  EXPECT_TRUE(maps.Get_Progress_Bar()->animating);
  Report_To(Report(7, {7, 0}, 30));
  EXPECT_EQ(Status("Maps"), "Receiving");
  EXPECT_EQ(maps.Get_Download_Phase(), kDownload_Phase_Receiving);
  EXPECT_DOUBLE_EQ(maps.Get_Progress_Bar()->value, 30);
  EXPECT_FALSE(maps.Get_Progress_Bar()->animating);
}

TEST_F(Phase_Fixture, ExcludedRowsShowExcludedWithAFullHiddenBar) {
  // The click comes before Accept(), so the waiting phase meets a row that is already excluded.
  tree["Dialer"].Click_Check_Box();
  Accept();
  EXPECT_EQ(Status("Dialer"), "Excluded");
  EXPECT_FALSE(tree["Dialer"].Get_Progress_Bar()->displayed_When_Stopped);
  EXPECT_DOUBLE_EQ(tree["Dialer"].Get_Progress_Bar()->value, 100.0);
  // A report for the excluded row is found but changes nothing.
  Report_To(Report(7, {8, 0}, 50));
  EXPECT_EQ(Status("Dialer"), "Excluded");
  // The phase underneath is waiting although the row shows "Excluded", and the report at 50
  // percent does not move it on.
  EXPECT_EQ(tree["Dialer"].Get_Download_Phase(), kDownload_Phase_Waiting);
}

TEST_F(Phase_Fixture, PercentagesOnlyMoveReceivingRows) {
  Accept();
  Update_Manager_Node_CCS_Select& art = tree["Art"];
  // Called directly, the percentage update ignores a row that is still waiting: the bar keeps its
  // 0.001 instead of taking 60. Only a report through the tree moves the row on.
  art.Update_Progress_Bar_Percentages(&art, art.Get_Progress_Bar(), 60);
  EXPECT_EQ(Status("Art"), "Waiting");
  EXPECT_DOUBLE_EQ(art.Get_Progress_Bar()->value, 0.001);
  // The report is not marked as a final call, yet a percentage above 100 completes the row, and
  // the bar is held at 100.0.
  Report_To(Report(7, {7, 1}, 100.5));
  EXPECT_EQ(Status("Art"), "Completed");
  EXPECT_DOUBLE_EQ(art.Get_Progress_Bar()->value, 100.0);
}

struct Failure_Case {
  std::uint16_t http_Set;
  std::uint32_t code;
  const char* status;
};

// Phase_Fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Failure_Status : public Phase_Fixture, public ::testing::WithParamInterface<Failure_Case> {};

// Whatever the text, a failed row ends in the finished phase, and its bar is hidden once stopped.
TEST_P(Failure_Status, FailureReportsShowTheirHttpCode) {
  Accept();
  Report_To(Failure(7, {7, 0}, GetParam().http_Set, GetParam().code));
  EXPECT_EQ(Status("Maps"), GetParam().status);
  EXPECT_EQ(maps.Get_Download_Phase(), kDownload_Phase_Finished);
  EXPECT_FALSE(maps.Get_Progress_Bar()->displayed_When_Stopped);
}

// With a result set, 404 and 503 appear in the text, while 200 and 302 give a plain "Failed". A
// code of 0 shows as 1. Without a result set even 404 stays out of the text.
INSTANTIATE_TEST_SUITE_P(Table, Failure_Status,
                         ::testing::Values(Failure_Case{1, 404, "Failure = 404"}, Failure_Case{1, 0, "Failure = 1"},
                                           Failure_Case{1, 302, "Failed"}, Failure_Case{1, 200, "Failed"},
                                           Failure_Case{0, 404, "Failed"}, Failure_Case{1, 503, "Failure = 503"}));

// The first failure is kept: neither the text nor the stored details move from 404 to 500.
TEST_F(Phase_Fixture, ASecondFailureReportChangesNothing) {
  Accept();
  Report_To(Failure(7, {7, 0}, 1, 404));
  Report_To(Failure(7, {7, 0}, 1, 500));
  EXPECT_EQ(Status("Maps"), "Failure = 404");
  EXPECT_EQ(maps.Get_Failure_Details().other_Result_Flags.final_HTTP_Response, 404u);
}

// Unlike a failure, a completed row is not closed to later reports: a failure arriving afterwards
// replaces "Completed".
TEST_F(Phase_Fixture, ALateFailureAfterCompletedShowsTheFailure) {
  Accept();
  Progress_Report done = Report(7, {7, 0}, 100);
  done.is_Final_Call = true;
  done.was_Final_Call_Status_Good = true;
  Report_To(done);
  EXPECT_EQ(Status("Maps"), "Completed");
  Report_To(Failure(7, {7, 0}, 1, 500));
  EXPECT_EQ(Status("Maps"), "Failure = 500");
}

TEST_F(Phase_Fixture, AFailureWithUserAbortEndsAborted) {
  Accept();
  Report_To(Report(7, {7, 0}, 10));
  // The abort flag decides the outcome here; failure reports without it end in the finished phase.
  Report_To(Failure(7, {7, 0}, 0, 0, true));
  EXPECT_EQ(maps.Get_Download_Phase(), kDownload_Phase_Aborted);
  EXPECT_EQ(Status("Maps"), "Aborted");
}

// The four rows are brought to different states first: "Maps" completed, "Art" failed, "Docs"
// receiving and "Dialer" still waiting. The abort reaches only the last two, so results already
// shown survive it.
TEST_F(Phase_Fixture, AbortingEverythingKeepsFinishedRows) {
  Accept();
  Progress_Report done = Report(7, {7, 0}, 100);
  done.is_Final_Call = true;
  done.was_Final_Call_Status_Good = true;
  Report_To(done);
  Report_To(Failure(7, {7, 1}, 1, 404));
  Report_To(Report(7, {7, 2}, 20));
  tree.root.Recursively_Set_All_Progressbars_From_Root(&tree.root, kDownload_Phase_Aborted);
  EXPECT_EQ(Status("Maps"), "Completed");
  EXPECT_EQ(Status("Art"), "Failure = 404");
  EXPECT_EQ(Status("Docs"), "Aborted");
  EXPECT_EQ(Status("Dialer"), "Aborted");
}

// Service, package number and offset must all match. Each of the three reports differs from "Maps"
// in just one of them.
TEST_F(Phase_Fixture, ReportsThatMatchNoRowChangeNothing) {
  Accept();
  Report_To(Report(5, {7, 0}, 50));   // another technology
  Report_To(Report(7, {7, 9}, 50));   // another offset
  Report_To(Report(7, {99, 0}, 50));  // another package
  EXPECT_EQ(Status("Maps"), "Waiting");
  EXPECT_EQ(Status("Art"), "Waiting");
  // A hunt from a row that is not the root changes nothing either.
  tree["General Updates"].Revise_One_Progressbar_Recursive_Hunt_From_Root(&tree["General Updates"],
                                                                           Report(7, {7, 0}, 50));
  EXPECT_EQ(Status("Maps"), "Waiting");
}

// ---- published progress steps

TEST(Progress_Bar_List_Item_Bytes, MaximumFollowsTheAnnouncedLengthOnlyWhenValid) {
  // While the length is not marked valid the maximum is the length itself and the total is
  // ignored: 1000 and 4000 give 1000. Once it is valid the larger of the two counts: 1000 and 4000
  // give 4000, 5000 and 4000 give 5000.
  struct Case {
    bool valid;
    std::uint64_t length, total, expected;
  } cases[] = {{false, 1000, 4000, 1000}, {false, 0, 4000, 0}, {true, 1000, 4000, 4000}, {true, 5000, 4000, 5000}};
  for (const Case& c : cases) {
    Progress_Record record;
    record.expected_Content_Length_Valid = c.valid;
    record.expected_Content_Length = c.length;
    record.expected_Total_Bytes = c.total;
    Progress_Bar_List_Item item;
    ASSERT_TRUE(item.initialize_Fully(record, false, false, 0));
    EXPECT_EQ(item.Get_Maximum_Expected_Bytes(), c.expected) << c.valid << " " << c.length << " " << c.total;
  }
}

TEST(Progress_Bar_List_Item_Copy, TheItemKeepsItsOwnCopyAndMissingTextsStayMissing) {
  Progress_Record record;
  record.semi_Unique_Identifier = 42;
  record.user_Descriptive_Download_Type = "PRL";
  record.item_Package_Id = {3, 1};
  Progress_Bar_List_Item item;
  item.initialize_Fully(record, true, true, 2.5f);
  // Changed after the item was filled, so the "PRL" expected below can come only from the item's
  // own copy.
  record.user_Descriptive_Download_Type = "changed";
  EXPECT_EQ(item.Get_Semi_Unique_Identifier(), 42u);
  EXPECT_EQ(item.Get_User_Descriptive_Download_Type(), std::optional<std::string>("PRL"));
  // The record never set a filename, and the item reports that as nullopt rather than as an empty
  // string.
  EXPECT_EQ(item.Get_Server_Filename(), std::nullopt);
  EXPECT_EQ(item.Get_Item_Package_Id().offset, 1u);
  EXPECT_TRUE(item.Is_Final_Call());
  EXPECT_TRUE(item.Was_Final_Call_Status_Good());
}

}  // namespace
}  // namespace update_content::test
