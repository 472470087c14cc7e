// The download progress window: one line per transfer with its bar, known and unknown lengths, and
// the final state of each transfer.

#include "update_client/Update_Download_Progress_Window.h"

#include <gtest/gtest.h>

#include "wimax/tests/support/Window_Test_Support.h"

namespace {

using namespace update_client;

// An expected length of 0 marks the length as not valid, which is how a case asks for a line
// without a total or a percentage.
Progress_Bar_List_Item Report(std::uint64_t id, const char* what, const char* file, std::uint64_t got, std::uint64_t expected,
                              bool final = false, bool good = true) {
  Progress_Bar_List_Item item;
  item.progress.semi_Unique_Identifier = id;
  item.progress.user_Descriptive_Download_Type = what;
  item.progress.server_Filename = file;
  item.progress.current_Total_Bytes = got;
  item.progress.expected_Content_Length = expected;
  item.progress.expected_Content_Length_Valid = expected != 0;
  item.is_Final_Call = final;
  item.is_Final_Call_Receive_Status = good;
  return item;
}

TEST(Update_Download_Progress_Window, ShowsEachTransferWithItsProgressAndOutcome) {
  wimax::test::windowApp();
  Update_Download_Progress_Window window;
  struct Case {
    Progress_Bar_List_Item report;
    const char* text;
    int value;
  };
  // The expected value runs from 0 to 1000: 512 KB of 2 MB is a quarter, so 250, and 3000 of 9000
  // is cut to 333. Without a valid length it is -1. Sizes are divided by 1024, so 3000 bytes read
  // 2.9 KB and 9000 read 8.8 KB.
  const Case cases[] = {
      {Report(1, "Software", "airdeck_update.zip", 512 * 1024, 2 * 1024 * 1024), "Software - airdeck_update.zip : 512.0 KB of 2.0 MB", 250},
      {Report(2, "PRL", "prl.bin", 100, 0), "PRL - prl.bin : 100 bytes", -1},
      {Report(3, "Firmware", "fw.bin", 3000, 9000, true, false), "Firmware - fw.bin : 2.9 KB of 8.8 KB (failed)", 333},
      {Report(1, "Software", "airdeck_update.zip", 2 * 1024 * 1024, 2 * 1024 * 1024, true, true),
       "Software - airdeck_update.zip : 2.0 MB of 2.0 MB (done)", 1000},
  };
  // One window takes the reports in order. The last one repeats id 1, so it must rewrite the first
  // transfer's line although ids 2 and 3 came in between.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window.Update_Download_Progress(c.report);
    EXPECT_EQ(window.Line_Text(c.report.progress.semi_Unique_Identifier), c.text);
    EXPECT_EQ(window.Line_Value(c.report.progress.semi_Unique_Identifier), c.value);
  }
  EXPECT_TRUE(window.window()->isVisible());
  wimax::test::saveScreenshot(window.window(), "update_download_progress_window");
}

}  // namespace
