// The update selection window: its rows from the permission list (or the sample rows), the check
// boxes, the results it records in each state (start the downloads, closed after them, cancelled),
// progress reports in the rows, the confirmed and declined cancel, the automatic close and the
// application quitting; shown offscreen in each state.

// The update client's headers (through the test support) come before any Qt header.
#include "support/Update_Windows_Test_Support.h"

#include <gtest/gtest.h>

#include "app_services/tests/support/Alert_Driver.h"
#include "support/Selection_Tree_Support.h"
#include "update_content/windows/Update_Manager_Outline_Model.h"
#include "update_content/windows/Update_Manager_Window_CCS_Select.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace update_content::test {
namespace {

using Window = Update_Manager_Window_CCS_Select;

// Goes into each package row Offer adds; the technology rows get an empty details text instead.
const std::string kDetails =
    "A newer list of the networks your device may roam on, with the carriers added this year and better coverage "
    "along the border.";

// Keep each window in a local of the test body, as the tests here do. The row provider and both
// window callbacks capture this fixture, and a local is destroyed before the fixture is.
struct Select_Window : ::testing::Test {
  Select_Window() { app::testing::gui(); }
  // The provider is set on the class, not on one window, so it would outlive the test. Without
  // this reset, the next window would call a lambda whose fixture is gone, and the sample-row
  // tests would not see sample rows.
  ~Select_Window() override { Window::Set_Row_Provider(nullptr); }

  // The permission list's rows: a PRL package; three general updates of one package set beside a
  // lone one; a mandatory firmware package.
  void Offer() {
    // Runs when a window builds its rows, so Offer has to come before Reveal. Each new window runs
    // it again and gets fresh items.
    Window::Set_Row_Provider([this](Window& w) {
      // Makes one item and shares it between the row and the items map, so a test can read the
      // item's blocked flag after the window has changed it. The pair is passed by address but is
      // a by-value parameter, so that address is good only during the call.
      auto package = [&](Update_Manager_Node_CCS_Select* parent, const std::string& title, Package_Id pair,
                         std::uint32_t service, bool mandatory, const std::string& size) {
        auto item = std::make_shared<Offered_Item>(service);
        items[title] = item;
        return w.Add_Top_Level_Node_Detailed(parent, title, size, "Ready", kDetails, mandatory, 1000, "pkg", "id",
                                             "https://dl.example/" + title, item, &pair, false);
      };
      auto* prl = w.Add_Top_Level_Node(nullptr, "PRL Updates", "", "Ready", "");
      package(prl, "Updated PRL version : 60711", {1, 0}, 19, false, "12 KBytes");
      // Three packages share the first number 7 and differ in the second, while Dialer Settings
      // has 8. That lets a test tell a choice that spreads through one package set from one that
      // spreads through the whole technology.
      auto* general = w.Add_Top_Level_Node(nullptr, "General Updates", "", "Ready", "");
      package(general, "Coverage Maps", {7, 0}, 7, false, "2.1 MBytes");
      package(general, "Background Art", {7, 1}, 7, false, "0.9 MBytes");
      package(general, "Documentation Update", {7, 2}, 7, false, "0.4 MBytes");
      package(general, "Dialer Settings", {8, 0}, 7, false, "3 KBytes");
      auto* firmware = w.Add_Top_Level_Node(nullptr, "Firmware Updates", "", "Ready", "");
      package(firmware, "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500", {3, 0}, 13, true, "8.2 MBytes");
      return true;
    });
  }
  // The default of 6 matches the packages Offer adds: one PRL, four general and one firmware.
  // Tests that show the sample rows may pass another count.
  std::unique_ptr<Window> Reveal(std::uint32_t visible = 6) {
    auto w = std::make_unique<Window>();
    // EXPECT, not ASSERT, because a fatal GoogleTest assertion returns without a value and does
    // not compile in a function that returns one.
    EXPECT_NE(w->window(), nullptr);
    // Both callbacks are replaced before the window is prepared and shown, so questions land in
    // the lists instead of waiting for a user. The answer is read at each call, so a test can
    // change it between two clicks.
    w->ask_User = [this](const std::string& message, const std::string&, const std::string&, const std::string&) {
      questions.push_back(message);
      return answer;
    };
    w->tell_User = [this](const std::string& message, const std::string&) { told.push_back(message); };
    w->Prepare_Window_To_Reveal(false, 1, visible);
    w->window()->show();
    return w;
  }
  // The row and its status are dereferenced unchecked, so the title must be one the window holds.
  std::string Status(Window& w, const std::string& title) { return *w.Find_Row(title)->keyValue("status"); }
  // Toggles the box through the model's setData with the check state role, the route a Qt item
  // view takes, so the window's own rules for refusing or spreading a change apply.
  void Click(Window& w, const std::string& title) {
    Update_Manager_Outline_Model* model = w.Get_Model();
    const QModelIndex index = model->Index_Of(w.Find_Row(title));
    // Any state other than Checked, a partial one included, counts as not ticked and is therefore
    // set to Checked.
    const bool ticked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  // Sends a progress report for one row. An http of 0 means no response yet; any other value sets
  // the result flag, the final response and the matching argument together. With 404, for example,
  // the flag is 1, the response is 404 and the row then reads "Failure = 404".
  void Report(Window& w, const std::string& title, double percentage, bool final_Call = false, bool good = false,
              std::uint32_t http = 0) {
    Update_Manager_Node_CCS_Select* row = w.Find_Row(title);
    // The set and service numbers are read back from the row itself, so the report carries the
    // same identity the row was offered with.
    Package_Id pair;
    row->Get_Package_Set_Id(&pair);
    Transfer_Result_Flags flags;
    flags.initial_HTTP_Result_Set = http ? 1 : 0;
    flags.final_HTTP_Response = http;
    w.Update_Progress_Bar_Percentage(percentage, 77, final_Call, good, 1, 2, pair, row->Get_Complete_Item()->Get_Service_ID(),
                                     http != 0, 3, 100, &flags, false);
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Windows_Controller controller;
  // Empty until a window has been built after Offer. Looking up a title that was not offered
  // inserts a null pointer, which the tests would then dereference.
  std::map<std::string, std::shared_ptr<Offered_Item>> items;
  std::vector<std::string> questions, told;
  bool answer = true;
};

// Offer is not called, so no provider is set and the window falls back to its own rows.
TEST_F(Select_Window, WithoutPermissionListTheSampleRowsShowReady) {
  auto w = Reveal(12);
  EXPECT_EQ(w->Get_Information_String()->text().toStdString(), "Found 12 Updates.");
  ASSERT_EQ(w->Get_Root().count(), 3u);
  EXPECT_EQ(w->Find_Row("Background Art")->Get_Level_For_Item(), 2u);
  EXPECT_EQ(Status(*w, "Documentation Update"), "Ready");
  // Technology rows are expanded, their children not.
  EXPECT_TRUE(w->Get_Outline_View()->isExpanded(w->Get_Model()->Index_Of(w->Find_Row("General Updates"))));
  EXPECT_FALSE(w->Get_Outline_View()->isExpanded(w->Get_Model()->Index_Of(w->Find_Row("Coverage Maps"))));
  wimax::test::saveScreenshot(w->window(), "update_select_sample_rows");
  // The first press opens all levels. The second closes them all, including the technology rows
  // that were open at the start, so it does not restore the first view.
  w->Details_Button();
  EXPECT_TRUE(w->Get_Is_Fully_Expanded());
  EXPECT_TRUE(w->Get_Outline_View()->isExpanded(w->Get_Model()->Index_Of(w->Find_Row("Coverage Maps"))));
  wimax::test::saveScreenshot(w->window(), "update_select_sample_rows_expanded");
  w->Details_Button();
  EXPECT_FALSE(w->Get_Outline_View()->isExpanded(w->Get_Model()->Index_Of(w->Find_Row("General Updates"))));
  w->Close_Window_Really();
}

TEST_F(Select_Window, StartingTheDownloadsKeepsTheWindowAndRefusesTheExcludedPackages) {
  Offer();
  auto w = Reveal();
  // The long package title is whole in its column.
  const QFontMetrics metrics(w->Get_Outline_View()->font());
  // The title's text width, 25 pixels and one indentation step must fit together in the first
  // column.
  EXPECT_LE(metrics.horizontalAdvance("Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500") + 25 +
                w->Get_Outline_View()->indentation(),
            w->Get_Outline_View()->columnWidth(0));
  Click(*w, "Background Art");  // a set member: the whole technology
  // The refused box goes back to ticked, so the second click is again an attempt to untick it. Two
  // refusals give two beeps but a single message.
  Click(*w, "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500");  // mandatory: ticked again
  Click(*w, "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500");
  EXPECT_EQ(controller.beeps, 2);
  EXPECT_EQ(told, std::vector<std::string>{"This update is required."});
  // Dialer Settings belongs to another package set than the clicked row, so its exclusion shows
  // that the choice covers all general updates. The PRL row, under another technology, is
  // untouched.
  EXPECT_TRUE(w->Find_Row("Dialer Settings")->Get_Exclude_This_Item());
  EXPECT_FALSE(w->Find_Row("Updated PRL version : 60711")->Get_Exclude_This_Item());
  wimax::test::saveScreenshot(w->window(), "update_select_excluded");

  // The first OK records the start result and leaves the window open. The exclusions now reach the
  // items as blocked, while the rows still wanted change to Waiting.
  w->Get_OK_Button()->click();
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Start_Downloads});
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_TRUE(w->Get_Downloads_Started_Already());
  EXPECT_EQ(Status(*w, "Updated PRL version : 60711"), "Waiting");
  EXPECT_EQ(Status(*w, "Coverage Maps"), "Excluded");
  EXPECT_EQ(Status(*w, "Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500"), "Waiting");
  EXPECT_TRUE(items["Coverage Maps"]->blocked);
  EXPECT_TRUE(items["Dialer Settings"]->blocked);
  EXPECT_FALSE(items["Updated PRL version : 60711"]->blocked);
  EXPECT_FALSE(items["Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500"]->blocked);
  wimax::test::saveScreenshot(w->window(), "update_select_waiting");
  w->Close_Window_Really();
}

TEST_F(Select_Window, ProgressReportsMoveTheRowsAndOkClosesAfterTheDownloads) {
  Offer();
  auto w = Reveal();
  w->Close_Window();  // start the downloads
  // During the transfers Cancel is the enabled button and OK is not; Set_Close_Window_User_Safe
  // further down swaps the two.
  w->Set_Cancel_Window_User_Safe(true);
  EXPECT_EQ(w->Get_OK_Button()->text().toStdString(), "OK");
  EXPECT_FALSE(w->Get_OK_Button()->isEnabled());
  EXPECT_TRUE(w->Get_Cancel_Button()->isEnabled());
  Report(*w, "Updated PRL version : 60711", 100, true, true);
  Report(*w, "Coverage Maps", 40);
  // This report is not final, yet its HTTP response alone is enough to mark the row as failed.
  Report(*w, "Background Art", 10, false, false, 404);
  EXPECT_EQ(Status(*w, "Updated PRL version : 60711"), "Completed");
  EXPECT_EQ(Status(*w, "Coverage Maps"), "Receiving");
  EXPECT_DOUBLE_EQ(w->Find_Row("Coverage Maps")->Get_Progress_Bar()->value, 40);
  EXPECT_EQ(Status(*w, "Background Art"), "Failure = 404");
  wimax::test::saveScreenshot(w->window(), "update_select_downloading_40");
  Report(*w, "Coverage Maps", 75);
  EXPECT_DOUBLE_EQ(w->Find_Row("Coverage Maps")->Get_Progress_Bar()->value, 75);
  wimax::test::saveScreenshot(w->window(), "update_select_downloading_75");

  Report(*w, "Coverage Maps", 100, true, true);
  w->Set_Close_Window_User_Safe(true);
  EXPECT_TRUE(w->Get_OK_Button()->isEnabled());
  EXPECT_FALSE(w->Get_Cancel_Button()->isEnabled());
  wimax::test::saveScreenshot(w->window(), "update_select_finished");
  w->Get_OK_Button()->click();
  // The exact comparison needs this to be the sole entry, with none left from the direct
  // Close_Window call that started the downloads.
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Closed_After_Downloads});
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_EQ(w->Get_Our_Window(), nullptr);
}

TEST_F(Select_Window, AConfirmedCancelDuringTheDownloadsAbortsWhatIsUnfinished) {
  Offer();
  auto w = Reveal();
  w->Close_Window();
  w->Set_Cancel_Window_User_Safe(true);
  // Sets up one completed, one failed and one receiving row. Dialer Settings gets no report at
  // all, so the abort is also checked on a row that never began.
  Report(*w, "Updated PRL version : 60711", 100, true, true);
  Report(*w, "Background Art", 10, false, false, 500);
  Report(*w, "Coverage Maps", 30);

  answer = false;  // declining changes nothing
  w->Get_Cancel_Button()->click();
  EXPECT_FALSE(w->Get_User_Wants_Full_Abort());
  EXPECT_EQ(Status(*w, "Coverage Maps"), "Receiving");

  answer = true;
  w->Get_Cancel_Button()->click();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_TRUE(w->Get_User_Wants_Full_Abort());
  EXPECT_EQ(Status(*w, "Coverage Maps"), "Aborted");
  EXPECT_EQ(Status(*w, "Dialer Settings"), "Aborted");
  // Rows that already ended, well or badly, keep their status; the abort overwrites just the
  // unfinished ones.
  EXPECT_EQ(Status(*w, "Updated PRL version : 60711"), "Completed");
  EXPECT_EQ(Status(*w, "Background Art"), "Failure = 500");
  EXPECT_EQ(w->Get_OK_Button()->text().toStdString(), "OK");
  EXPECT_TRUE(w->Get_OK_Button()->isEnabled());
  EXPECT_FALSE(w->Get_Cancel_Button()->isEnabled());
  EXPECT_FALSE(w->Get_Details_Button()->isEnabled());
  EXPECT_TRUE(w->window()->isVisible());
  wimax::test::saveScreenshot(w->window(), "update_select_aborted");
  w->Cancel_From_Button();  // a programmatic second cancel only logs
  EXPECT_TRUE(controller.Logged("Update_Manager_Window_CCS_Select - Cancel button hit : ignore duplicate request"));
  EXPECT_TRUE(w->window()->isVisible());
  // Accepts an empty list or a last entry from the start of the downloads, since the point is that
  // cancelling has not itself recorded a result. That comes with the OK click below.
  EXPECT_TRUE(controller.results.empty() || controller.results.back() == Window::kResult_Start_Downloads);
  w->Get_OK_Button()->click();
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Closed_After_Downloads});
  EXPECT_FALSE(w->window()->isVisible());
}

TEST_F(Select_Window, TheCloseBoxAsksAndADeclinedCancelKeepsEverything) {
  Offer();
  auto w = Reveal();
  answer = false;
  // QWidget::close returns false when the close event is refused, which is how the declined
  // question shows up here.
  EXPECT_FALSE(w->window()->close());
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_TRUE(controller.results.empty());
  EXPECT_FALSE(items["Coverage Maps"]->blocked);
  answer = true;
  EXPECT_TRUE(w->window()->close());
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Cancelled});
  EXPECT_EQ(questions, (std::vector<std::string>{"Skip these updates?", "Skip these updates?"}));
  // Cancelled: nothing is downloaded, mandatory packages stay in (this edition allows no declined
  // updates).
  EXPECT_TRUE(items["Coverage Maps"]->blocked);
  EXPECT_FALSE(items["Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500"]->blocked);
}

TEST_F(Select_Window, MandatoryPackagesAreRefusedOnCancelOnlyWhereTheEditionAllowsItBeforeTheDownloads) {
  Offer();
  // With this permission, a cancel before the downloads blocks the mandatory package too. The
  // second half repeats the cancel after the start, where the same permission no longer reaches it
  // but optional packages are still blocked.
  controller.declined_Allowed = true;
  auto before = Reveal();
  before->Cancel_From_Button();
  EXPECT_TRUE(items["Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500"]->blocked);
  before->Get_OK_Button()->click();

  // The next Reveal fills the map with new items, so no blocked flag from the first window can
  // reach the checks below.
  items.clear();
  auto during = Reveal();
  during->Close_Window();
  during->Set_Cancel_Window_User_Safe(true);
  during->Cancel_From_Button();
  EXPECT_FALSE(items["Sierra Wireless Compass 597 EVDO Modem , Firmware = p2314500"]->blocked);
  EXPECT_TRUE(items["Dialer Settings"]->blocked);
  during->Get_OK_Button()->click();
}

TEST_F(Select_Window, TheAutomaticCloseComesAtItsSecondAndClosesAsCancelled) {
  auto w = Reveal();
  w->Close_Window();
  w->Set_Close_Window_User_Safe(true);
  w->Set_Window_Autoclose_Timer(180);
  EXPECT_TRUE(w->Get_Window_Is_Autoclosing_Soon());
  // The test clock is moved by hand: at 179 of 180 seconds the close is not due, and at exactly
  // 180 it is.
  app::testing::gui().clock->advance(179);
  EXPECT_FALSE(w->Needs_Autoclose_Window_Now());
  app::testing::gui().clock->advance(1);
  EXPECT_TRUE(w->Needs_Autoclose_Window_Now());
  EXPECT_TRUE(controller.Logged("Note : Needs_Autoclose_Window_Now : closing"));
  // The test closes the window itself after the check has reported it due. The result is the
  // cancelled one, although the downloads had started.
  w->Close_Window_Really();
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Cancelled});
  EXPECT_FALSE(w->window()->isVisible());
  EXPECT_FALSE(w->Get_Window_Is_Autoclosing_Soon());
}

TEST_F(Select_Window, QuittingClosesTheWindowAsCancelledOnce) {
  auto w = Reveal();
  w->Application_Will_Terminate();
  // The second notice finds the window already ended, so it adds neither a result nor its own log
  // line.
  w->Workspace_Will_Power_Off();
  EXPECT_EQ(controller.results, std::vector<std::uint32_t>{Window::kResult_Cancelled});
  EXPECT_EQ(controller.Count("Canceling Modal dialog. OS wants to quit this app"), 1);
  EXPECT_EQ(controller.Count("Canceling Modal dialog. OS wants to quit this app and power down"), 0);
}

TEST_F(Select_Window, TheTimerTickFitsTheLastColumnAfterAnExpansion) {
  auto w = Reveal();
  ASSERT_TRUE(w->Get_Update_Timer());
  EXPECT_TRUE(w->Get_Update_Timer()->isValid());
  w->Get_Outline_View()->expand(w->Get_Model()->Index_Of(w->Find_Row("Coverage Maps")));
  // Squeezes the last column to 10 pixels so that the tick has something to widen. The tick is
  // then called directly rather than waited for.
  w->Get_Outline_View()->setColumnWidth(3, 10);
  w->Awake_From_Slow_Timer_Animation();
  EXPECT_GT(w->Get_Outline_View()->columnWidth(3), 10);
  w->Close_Window_Really();
  // Closing stops the timer but keeps the object, so it can still be asked whether it is valid.
  EXPECT_FALSE(w->Get_Update_Timer()->isValid());
}

}  // namespace
}  // namespace update_content::test
