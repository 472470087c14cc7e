// The download progress of single transfers: the download progress window (opened with the type,
// expected size and file name, its bar fed, closed by the last report, pictured) and, for transfers
// that show in the update selection window, that window's rows with the user's full abort passed
// back to the update client.

#include <QLabel>
#include <QProgressBar>
#include <map>

#include <gtest/gtest.h>

#include "application/TarvelCMAppDelegate.h"
#include "application/tests/support/Recording_Controller_Parts.h"
#include "foundation/Clock.h"
#include "update_content/windows/NQLDownloadProgress.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"
#include "wimax/tests/support/Window_Test_Support.h"

namespace {

using application::TarvelCMAppDelegate;
using application_test::Recording_Controller_Parts;
using update_content::NQLDownloadProgress;

// The controller with its texts from a table ("#####" for a missing key, as the program answers).
class Text_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // The unit texts start with a space, which parts number from unit, as in "20,480 bytes".
  // "Feature Manager" maps to different words, so a test can tell a looked-up type from the raw
  // one.
  std::map<std::string, std::string> texts = {{"CCS_Download_Progress_Expected_Size", "Expected size: "},
                                              {" Gigabytes", " Gigabytes"},
                                              {" Megabytes", " Megabytes"},
                                              {" Kilobytes", " Kilobytes"},
                                              {" bytes", " bytes"},
                                              {"Filename : ", "Filename : "},
                                              {"Feature Manager", "Feature settings"}};
  std::string Get_Multilanguage_String(const std::string& key) override {
    auto it = texts.find(key);
    return it == texts.end() ? "#####" : it->second;
  }
};

class DownloadProgress : public ::testing::Test {
 protected:
  // Stays above loop, whose initialiser reads it: members are initialised in the order of their
  // declaration.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Recording_Controller_Parts parts;
  std::unique_ptr<Text_Controller> controller;

  void SetUp() override {
    // Comes before the controller, since Qt needs its application object before a widget can be
    // made. This is also why the controller is held by pointer and not built with the fixture.
    wimax::test::windowApp();
    controller = std::make_unique<Text_Controller>(parts, loop);
  }
  void TearDown() override {
    // The progress window is shared and outlives the fixture, so it is closed here to keep one
    // test's window from being visible in the next.
    NQLDownloadProgress::sharedWindowController().close();
    controller.reset();
  }

  // The length counts as valid and the final-call flags keep their defaults; a test that needs an
  // invalid length or a last report changes the returned item.
  static app::Update_Check_Progress_Item Report(std::uint64_t id, std::uint64_t got, std::uint64_t length, bool opening) {
    app::Update_Check_Progress_Item report;
    report.semi_Unique_Identifier = id;
    report.user_Descriptive_Download_Type = "Feature Manager";
    report.server_Filename = "FeatureManager.zip";
    report.current_Total_Bytes = got;
    report.expected_Content_Length = length;
    report.expected_Content_Length_Valid = true;
    report.needs_Window_Addition = opening;
    return report;
  }
};

TEST_F(DownloadProgress, SizesShowInTheUnitAboveWhoseLimitTheyLie) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // A limit itself still belongs to the smaller unit: 20,480 is shown in bytes, and one byte more
  // gives 20481 / 1024, rounded to 20 Kilobytes. Megabytes begin above 20 * 1024 * 1024, but
  // Gigabytes already above 1,024 Megabytes. The ULL in the last case keeps 3 * 1073741824 from
  // overflowing a 32-bit int.
  const Case cases[] = {
      {0, "0 bytes"},
      {20480, "20,480 bytes"},
      {20481, "20 Kilobytes"},
      {20971520, "20,480 Kilobytes"},
      {20971521, "20 Megabytes"},
      {1073741824, "1,024 Megabytes"},
      {1073741825, "1 Gigabytes"},
      {3 * 1073741824ULL / 2, "1.5 Gigabytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(controller->Download_Progress_Size_Text(c.bytes), c.text) << c.bytes;
}

TEST_F(DownloadProgress, ATransferOpensTheWindowFeedsItsBarAndItsLastReportClosesIt) {
  // Both rounds use the same shared window, so the second also proves that it opens again after
  // being closed.
  for (bool good : {true, false}) {
    SCOPED_TRACE(good);
    controller->Update_Download_Progress_Window(Report(11, 0, 40000, true));
    NQLDownloadProgress& window = NQLDownloadProgress::sharedWindowController();
    ASSERT_TRUE(window.window()->isVisible());
    EXPECT_EQ(window.Get_Semi_Unique_Identifier(), 11u);
    EXPECT_EQ(window.Get_Download_Item_String()->text(), "Feature settings");  // the localised type
    // 40000 lies above the 20,480 byte limit, and 40000 / 1024 = 39.0625 is shown with two
    // decimals.
    EXPECT_EQ(window.Get_File_Size()->text(), "Expected size: 39.06 Kilobytes");
    EXPECT_EQ(window.Get_Current_Server_Filename()->text(), "Filename : FeatureManager.zip");
    EXPECT_EQ(window.Get_File_Update_Date()->text(), "");  // only the Kestrel Canada edition says more
    controller->Update_Download_Progress_Window(Report(11, 10000, 40000, false));
    // 10000 of 40000 is a quarter. Multiplying the value avoids integer division and leaves the
    // bar's maximum open.
    EXPECT_EQ(window.Get_Progress_Bar()->value() * 4, window.Get_Progress_Bar()->maximum());
    if (good) wimax::test::saveScreenshot(window.window(), "download_progress_quarter");
    // The failed round stops at 12000 of 40000, so the window has to close because of the final
    // call and not because the bar is full.
    app::Update_Check_Progress_Item last = Report(11, good ? 40000 : 12000, 40000, false);
    last.is_Final_Call = true;
    last.is_Final_Call_Receive_Status = good;
    controller->Update_Download_Progress_Window(last);
    EXPECT_FALSE(window.window()->isVisible());
  }
  // A transfer with a window of its own must not be passed to the selection window as well.
  EXPECT_TRUE(parts.only({"Show_CCS_User_Selection_Window_Progress 11"}).empty());
}

TEST_F(DownloadProgress, AnUnknownTypeShowsItselfAndAnInvalidLengthIsTheExpectedSize) {
  app::Update_Check_Progress_Item report = Report(12, 500, 1000, true);
  // The text table answers "#####" for this type, and that marker must not reach the window.
  report.user_Descriptive_Download_Type = "Hotspots";  // no text of its own
  report.expected_Content_Length_Valid = false;
  report.expected_Total_Bytes = 4000;  // larger, but only a valid length lets it count
  controller->Update_Download_Progress_Window(report);
  NQLDownloadProgress& window = NQLDownloadProgress::sharedWindowController();
  EXPECT_EQ(window.Get_Download_Item_String()->text(), "Hotspots");
  EXPECT_EQ(window.Get_File_Size()->text(), "Expected size: 1,000 bytes");
  // 500 of 1,000 is half; measured against 4,000 the bar would stand at an eighth.
  EXPECT_EQ(window.Get_Progress_Bar()->value() * 2, window.Get_Progress_Bar()->maximum());
}

// Reports that disable separate progress dialogs go to the selection window's rows only; 100 for a
// good end, 0 while nothing is expected; a full abort wished there is registered for the transfer.
TEST_F(DownloadProgress, SelectionWindowTransfersNeverOpenAProgressWindow) {
  struct Case {
    std::uint64_t got, length;
    bool final, good, full_Abort;
    double percentage;
  };
  // Nothing expected gives 0 instead of a division by zero, and 1500 of 1000 is capped at 100.
  // With 10 of 1000, a good end jumps to 100 while a failed one keeps the true share, 1.
  const Case cases[] = {
      {0, 0, false, false, false, 0.0},
      {250, 1000, false, false, false, 25.0},
      {1500, 1000, false, false, false, 100.0},
      {10, 1000, true, true, false, 100.0},
      {10, 1000, true, false, false, 1.0},
      {300, 1000, false, false, true, 30.0},
  };
  NQLDownloadProgress::sharedWindowController().close();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percentage);
    // Emptied in each round, so the counts below cover a single report.
    parts.calls.clear();
    parts.selection_Percentages.clear();
    parts.selection_Full_Abort = c.full_Abort;
    // The report asks for a window to be added, so the disabling flag set next has to win over
    // that request.
    app::Update_Check_Progress_Item report = Report(21, c.got, c.length, true);
    report.disable_Separate_Progress_Dialogs = true;
    report.is_Final_Call = c.final;
    report.is_Final_Call_Receive_Status = c.good;
    controller->Update_Download_Progress_Window(report);
    ASSERT_EQ(parts.selection_Percentages.size(), 1u);
    EXPECT_DOUBLE_EQ(parts.selection_Percentages[0], c.percentage);
    EXPECT_EQ(parts.only({"Abort_Update_Transfers 21"}).size(), c.full_Abort ? 1u : 0u);
    // Whether the window is loaded is asked before window() is called, and an unloaded one counts
    // as not shown.
    const QWidget* shown = NQLDownloadProgress::sharedWindowController().isWindowLoaded()
                               ? NQLDownloadProgress::sharedWindowController().window()
                               : nullptr;
    EXPECT_FALSE(shown && shown->isVisible());
    // Null when this controller has not been made, which passes just like an unloaded or hidden
    // window.
    const update_content::NQLProgressSoftwareUpdate* software = update_content::NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
    EXPECT_FALSE(software && software->isWindowLoaded() &&
                 const_cast<update_content::NQLProgressSoftwareUpdate*>(software)->window()->isVisible());
  }
}

}  // namespace
