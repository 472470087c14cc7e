// The two progress windows: one abort request per transfer, none before a transfer or without a
// controller, the software-update window's close-instead state and its fresh start for a new
// transfer; each window shown offscreen in its states.

#include <gtest/gtest.h>

#include "support/Update_Windows_Test_Support.h"
#include "update_content/windows/NQLDownloadProgress.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"
#include "update_content/windows/Update_Window_Frame.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace update_content::test {
namespace {

const char* const kLong_Name =
    "Coverage_Maps_North_America_Full_Resolution_Update_Package_2026_12_Revision_0042_With_Background_Art.zip";

struct Progress_Windows : ::testing::Test {
  Progress_Windows() { wimax::test::windowApp(); }
  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  Windows_Controller controller;
};

TEST_F(Progress_Windows, DownloadCancelSendsOneAbortForTheShownTransferOnly) {
  NQLDownloadProgress window;
  ASSERT_NE(window.window(), nullptr);
  window.doCancel();  // before any transfer
  EXPECT_TRUE(controller.aborts.empty());
  window.Initialize_Progress(41);
  window.Get_Cancel_Button()->click();
  window.Get_Cancel_Button()->click();
  EXPECT_EQ(controller.aborts, std::vector<std::uint64_t>{41});
  EXPECT_TRUE(window.Get_Abort_Issued());
  // The next transfer can be cancelled again.
  window.Initialize_Progress(42);
  EXPECT_FALSE(window.Get_Abort_Issued());
  window.doCancel();
  EXPECT_EQ(controller.aborts, (std::vector<std::uint64_t>{41, 42}));
}

TEST(Progress_Windows_Without_Controller, CancelDoesNothingAndLeavesTheFlags) {
  wimax::test::windowApp();
  NQLDownloadProgress download;
  download.window();
  download.Initialize_Progress(5);
  download.doCancel();
  EXPECT_FALSE(download.Get_Abort_Issued());
  NQLProgressSoftwareUpdate update;
  update.window();
  update.Initialize_Progress(6);
  update.doCancel();
  EXPECT_FALSE(update.Get_Abort_Issued());
}

TEST_F(Progress_Windows, DownloadWindowShowsTheTransferAsTheBarMoves) {
  NQLDownloadProgress& window = NQLDownloadProgress::sharedWindowController();
  EXPECT_EQ(&window, &NQLDownloadProgress::sharedWindowController());
  ASSERT_NE(window.window(), nullptr);
  window.Initialize_Progress(7);
  window.Get_Download_Item_String()->setText("General Updates");
  window.Get_Current_Server_Filename()->setText(kLong_Name);
  window.Get_File_Size()->setText("14.2 MBytes");
  window.Get_File_Update_Date()->setText("2026-12-01");
  for (float percent : {10.0f, 40.0f, 100.0f}) {
    window.updateProgressBar(percent);
    EXPECT_EQ(window.Get_Progress_Bar()->value(), static_cast<int>(percent * 10));
    wimax::test::saveScreenshot(window.window(), "update_download_progress_" + std::to_string(static_cast<int>(percent)));
    // The whole file name is on show: it takes more than one line and gets the height it needs.
    Update_Text_Field* name = window.Get_Current_Server_Filename();
    EXPECT_GT(name->heightForWidth(name->width()), name->fontMetrics().height());
    EXPECT_GE(name->height(), name->heightForWidth(name->width()));
  }
  window.setIndeterminateProgressBar(true);
  EXPECT_EQ(window.Get_Progress_Bar()->maximum(), 0);
  wimax::test::saveScreenshot(window.window(), "update_download_progress_unknown_size");
  window.doCancel();
  EXPECT_EQ(controller.aborts, std::vector<std::uint64_t>{7});
  window.close();
}

TEST_F(Progress_Windows, SoftwareUpdateWindowCancelsThenClosesInstead) {
  NQLProgressSoftwareUpdate& window = NQLProgressSoftwareUpdate::sharedWindowController();
  ASSERT_NE(window.window(), nullptr);
  window.Initialize_Progress(100);
  window.Get_Download_Item_String()->setText("Checking for updates");
  window.Get_Current_Server_Filename()->setText("https://ccs.airdeck.ostrowave.example/GetCCS");
  window.setIndeterminateProgressBar(true);
  window.startAnimationProgressBar();
  EXPECT_EQ(window.Get_Progress_Bar()->maximum(), 0);
  wimax::test::saveScreenshot(window.window(), "update_software_progress_checking");
  window.setIndeterminateProgressBar(false);
  window.stopAnimationProgressBar();
  window.updateProgressBar(60);
  EXPECT_EQ(window.Get_Progress_Bar()->value(), 600);
  wimax::test::saveScreenshot(window.window(), "update_software_progress_60");

  // A successful end: the controller switches the button to closing.
  window.Set_Ignore_Cancel_Close_Instead(true);
  window.updateProgressBar(100);
  window.Get_Primary_Button()->setText("Close");
  window.Get_Download_Item_String()->setText("Completed updates");
  wimax::test::saveScreenshot(window.window(), "update_software_progress_completed");
  const int cancels_Before = controller.autoclose_Cancels;
  window.Get_Primary_Button()->click();
  EXPECT_TRUE(controller.aborts.empty());
  EXPECT_EQ(controller.autoclose_Cancels, cancels_Before + 1);
  EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(Progress_Windows, SoftwareUpdateCancelSendsOneAbortAndANewTransferStartsFresh) {
  NQLProgressSoftwareUpdate& window = NQLProgressSoftwareUpdate::sharedWindowController();
  window.window()->show();
  // The earlier transfer ended while its bar was busy (a failed end closes the window as it is).
  window.setIndeterminateProgressBar(true);
  window.startAnimationProgressBar();
  window.Initialize_Progress(200);
  // An earlier window still open (waiting for its automatic close) is closed and its close dropped.
  EXPECT_FALSE(window.window()->isVisible());
  EXPECT_EQ(controller.autoclose_Cancels, 1);
  // The new transfer's bar starts empty and still, with its whole range.
  EXPECT_FALSE(window.Get_Animating());
  EXPECT_EQ(window.Get_Progress_Bar()->maximum(), kProgress_Bar_Steps);
  EXPECT_EQ(window.Get_Progress_Bar()->value(), 0);
  window.window()->show();
  window.doCancel();
  window.doCancel();
  EXPECT_EQ(controller.aborts, std::vector<std::uint64_t>{200});
  EXPECT_TRUE(window.window()->isVisible());
  window.close();
}

}  // namespace
}  // namespace update_content::test
