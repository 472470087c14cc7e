// The event history window against a real permanent event log written by simulated connections:
// its rows, totals and filters equal the records written (and the records a separate reader finds
// in the file), an empty, a huge and a damaged log, the reset, the detail window and the usage page,
// each driven through the window's own controls on Qt's offscreen platform.
#include "settings_and_logs/NQLEventHistoryManagerWindowController.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <fstream>
#include <sstream>

#include "app_services/NQLAlert.h"
#include "app_services/tests/support/Alert_Driver.h"
#include "controller_api/Controller_Main_Window_Build_Answers.h"
#include "foundation/DateFormat.h"
#include "foundation/ModalSession.h"
#include "foundation/StringsTable.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/NQLEventDetailWindowController.h"
#include "settings_and_logs/NQLSettings.h"
#include "support/Recording_Controller.h"
#include "support/Settings_Window_Support.h"
#include "support/Simulated_Connections.h"
#include "support/Test_Support.h"

using namespace sal;
using sal_test::saveScreenshot;

namespace {

// This text has two jobs. open() passes it to changeIgnoreState to silence the warning, and the
// first test compares it with the alert that comes up. It must match the window's wording exactly,
// or open() would silence some other alert.
const char* kByteTotalsInfo = "The data totals shown here are estimates and may differ from the totals on your bill.";

// The controller with the main window roles, as the window reaches it for the edition and URLs;
// its texts come from the application bundle's English table.
class History_Controller : public sal_test::Recording_Controller,
                           public app::Controller_Main_Window_Services_Defaults,
                           public app::Controller_Main_Window_View_Services_Defaults {
 public:
  // The table path starts at AIRDECK_TEST_SOURCE_DIR, or at the current directory when the
  // variable is unset. A failed load is not reported here: the table stays empty and every lookup
  // then answers "#####", which shows up as failed text comparisons in the tests.
  History_Controller() {
    const char* source = std::getenv("AIRDECK_TEST_SOURCE_DIR");
    if (auto t = fnd::StringsTable::load(std::string(source ? source : ".") + "/resources/bundle/English.lproj/InfoPlist.strings"))
      table = *t;
  }
  std::string Get_Multilanguage_String(const std::string& key) override {
    const std::string* text = table.find(key);
    return text ? *text : "#####";
  }
  // Declaring the string overload of Get_Feature below would hide the base class's functions of
  // that name, so this line brings them back into scope.
  fnd::StringsTable table;
  using sal_test::Recording_Controller::Get_Feature;
  // The path is matched as a whole string. An absent path gives nullopt, which is how the usage
  // page test gets its case of a link that is not configured.
  std::optional<std::string> Get_Feature(const std::string& path) override {
    auto it = features.find(path);
    return it == features.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Keeps the address instead of launching anything and reports success, so a test can check both
  // what was opened and that nothing was.
  bool Open_URL(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  bool Is_Skin_Choice_Kestrel_Canada() override { return kestrel; }
  std::map<std::string, std::string> features;
  std::vector<std::string> opened;
  // Off unless a test sets it. It selects the edition in which the totals are recomputed for each
  // filter, and the test for that turns it on before the window is created.
  bool kestrel = false;
};

// Reads the log file with Python, apart from the window's own parser: the number of record lines
// (lines holding ";"), and the sessions, seconds and bytes of the "End" records.
struct Oracle {
  long lines = 0, sessions = 0, seconds = 0;
  double bytes = 0;
};
// Hands the path to the script as its argument and gets back one printed line of four numbers. If
// nothing is printed, the fields keep their zeros.
Oracle readWithPython(const std::string& path) {
  // Decoding as latin-1 maps each byte to one character, so binary damage cannot stop the reading.
  // num() takes the longest numeric prefix: "12junk" gives 12, "abc" gives 0 and "-50" gives -50,
  // which max() then raises to 0 for byte counts. Only the first colon splits a piece, so values
  // may hold colons themselves, and a repeated key keeps its last value.
  const std::string script = R"(
import sys
lines = sessions = seconds = 0
total = 0.0
def num(text, kind):
    text = text.strip()
    digits = ''
    for i, ch in enumerate(text):
        if ch.isdigit() or (i == 0 and ch in '+-') or (kind is float and ch == '.' and '.' not in digits):
            digits += ch
        else:
            break
    try:
        return kind(digits) if digits not in ('', '+', '-') else 0
    except ValueError:
        return 0
for raw in open(sys.argv[1], 'rb').read().decode('latin-1').split('\n'):
    if ';' not in raw:
        continue
    lines += 1
    rec = {}
    for piece in raw.split(';'):
        if ':' in piece:
            k, v = piece.split(':', 1)
            rec[k] = v
    if rec.get('messageType') == 'End':
        sessions += 1
        seconds += num(rec.get('duration', ''), int)
        total += max(0.0, num(rec.get('txbytes', ''), float)) if 'txbytes' in rec else 0.0
        total += max(0.0, num(rec.get('rxbytes', ''), float)) if 'rxbytes' in rec else 0.0
print(lines, sessions, seconds, total)
)";
  std::istringstream out(sal_test::Python(script, {path}));
  Oracle o;
  // The order of extraction must follow the order of the script's print call: lines, sessions,
  // seconds, total.
  out >> o.lines >> o.sessions >> o.seconds >> o.bytes;
  return o;
}

// Dates are built from calendar parts rather than fixed instants, because the date range test
// depends on which day a record falls on. Seconds keep the default of the components struct.
fnd::Date localDate(int y, int mo, int d, int h, int mi) {
  fnd::DateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  return fnd::dateFromComponents(c);
}

// Members are destroyed in reverse order, so the log goes first, then the controller that points
// to it, and the private directory last. Keep that order when adding members.
class EventHistory : public ::testing::Test {
 protected:
  // Preferences and silenced alerts are process-wide state, so each test points them at its own
  // directory and clears them. The directory and domain are set before the reset, so that the
  // defaults used afterwards belong to this test and not to the previous one.
  void SetUp() override {
    app::testing::gui();
    fnd::UserDefaults::setPreferencesDirectory(root.Path() + "/prefs");
    fnd::UserDefaults::setStandardDomain("com.example.event-history-test");
    fnd::UserDefaults::resetStandardUserDefaults();
    app::NQLAlert::resetIgnore();
    log = std::make_unique<Event_Text_Logs>();
    ASSERT_TRUE(log->Is_Logging_Active());
    // A plain pointer: the fixture keeps ownership. One test sets it to null to detach the log
    // without destroying it.
    controller.events = log.get();
  }
  // The window is a shared instance that can outlive a test body. Closing it here keeps it from
  // reaching into this fixture's controller and log after they are gone, and makes the next test
  // create a new one.
  void TearDown() override {
    if (NQLEventHistoryManagerWindowController* open = NQLEventHistoryManagerWindowController::existing())
      open->close();
    settle();
  }

  static void settle() {
    // Several passes are made because handling one event may post another, as closing a window
    // can.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Opens the window with the byte-totals warning silenced.
  NQLEventHistoryManagerWindowController& open() {
    // The warning must be silenced before the first call to sharedWindowController(). Otherwise
    // its alert would come up with no driver waiting to answer it.
    app::NQLAlert::changeIgnoreState("Warning", kByteTotalsInfo, 1);
    NQLEventHistoryManagerWindowController& w = NQLEventHistoryManagerWindowController::sharedWindowController();
    QApplication::processEvents();
    return w;
  }
  // Reads through the table's model, so rows scrolled out of view can be read too. The tests use
  // column 1 for the type, 2 for the description, 3 for the technology, 4 for the duration and 5
  // for the bytes. An index outside the model gives an empty string.
  std::string cell(NQLEventHistoryManagerWindowController& w, int row, int column) {
    return w.mEventTable->model()->index(row, column).data().toString().toStdString();
  }
  int rows(NQLEventHistoryManagerWindowController& w) { return w.mEventTable->model()->rowCount(); }
  std::string label(QLabel* l) { return l->text().toStdString(); }
  // Dereferences the path without a check, so call it only while the log has a main file.
  std::string logPath() { return *log->Main_File_Path(); }

  sal_test::Private_Root root;
  History_Controller controller;
  std::unique_ptr<Event_Text_Logs> log;
};

TEST_F(EventHistory, OpeningWarnsOnceAboutByteTotalsThenShowsTheWindow) {
  app::testing::Seen seen;
  // The first callback triggers the alert and the second answers it. The box is ticked before the
  // button is clicked, because the click ends the alert; the tick is what keeps the warning away
  // on the second request below.
  app::testing::runAlert(
      [] {
        NQLEventHistoryManagerWindowController::sharedWindowController();
        return 0;
      },
      [](QWidget* p) {
        app::testing::tick(p, true);
        app::testing::clickFirst(p);
      },
      seen);
  EXPECT_EQ(seen.message, "Warning");
  EXPECT_EQ(seen.info, kByteTotalsInfo);
  EXPECT_TRUE(seen.checkBox);
  // An empty second title means that the alert offers a single button, so there is nothing to
  // decline.
  EXPECT_TRUE(seen.second.empty());
  ASSERT_TRUE(sal_test::visibleWindow("NQLEventHistoryWindow"));
  // One window: asking again gives the same one, and the silenced warning stays away.
  NQLEventHistoryManagerWindowController* first = NQLEventHistoryManagerWindowController::existing();
  // This call runs without an alert driver, so it also depends on the warning having been silenced
  // by the tick above.
  EXPECT_EQ(&NQLEventHistoryManagerWindowController::sharedWindowController(), first);
  EXPECT_FALSE(app::testing::visiblePanel());
}

TEST_F(EventHistory, RowsTotalsAndFiltersFollowTheConnections) {
  sal_test::Simulated_Connections net(*log);
  // day2 is late in the evening and day3 exactly at midnight, to test both ends of the date filter
  // further down.
  const fnd::Date day1 = localDate(2026, 3, 1, 9, 0), day2 = localDate(2026, 3, 2, 23, 30), day3 = localDate(2026, 3, 4, 0, 0);
  // 1000 + 24 bytes make 1024, shown as "1.0000 KB". The connection writes two records, Start in
  // row 0 and End in row 1, and the duration and size are checked in the End row.
  net.connection("CDMA Devices", day1, 90, 1000, 24);          // 0:01:30
  // 3725 seconds are 3600 + 2 * 60 + 5, hence 1:02:05. The bytes are 1048576 + 524288 = 1572864,
  // which is 1.5 MB.
  net.connection("WiMAX", day1.adding(3600), 3725, 1 << 20, 1 << 19);  // 1:02:05
  // A failure writes a single record. After two connections of two records each it lands in row 4,
  // where the error text is checked below.
  net.failure("WiMAX", day2, -3);
  net.connection("WiMAX", day2, 20, 512, 0);
  net.connection("CDMA Devices", day3, 7200, 2000000, 3000000);
  NQLEventHistoryManagerWindowController& w = open();

  // Every record, in the order written.
  ASSERT_EQ(rows(w), static_cast<int>(net.records.size()));
  EXPECT_EQ(cell(w, 0, 1), "Start");
  EXPECT_EQ(cell(w, 1, 1), "End");
  EXPECT_EQ(cell(w, 0, 2), "Connected to profile-Home, Connected to carrier-ACME");
  EXPECT_EQ(cell(w, 0, 3), "CDMA");
  EXPECT_EQ(cell(w, 1, 4), "0:01:30");
  EXPECT_EQ(cell(w, 1, 5), "1.0000 KB");
  EXPECT_EQ(cell(w, 3, 4), "1:02:05");
  EXPECT_EQ(cell(w, 3, 5), "1.5000 MB");
  EXPECT_EQ(cell(w, 4, 2), "Connection error: -3");
  EXPECT_EQ(cell(w, 4, 3), "WiMAX");
  EXPECT_FALSE(cell(w, 0, 0).empty());

  // Totals of the connections, and the same from a separate reading of the file.
  const Oracle oracle = readWithPython(logPath());
  EXPECT_EQ(oracle.lines, static_cast<long>(net.records.size()));
  EXPECT_EQ(oracle.sessions, net.sessions);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: " + std::to_string(net.sessions));
  EXPECT_EQ(label(w.mDurationLabel), "Total Duration: " + Event_History_Records::hoursMinutesSeconds(net.seconds));
  EXPECT_EQ(label(w.mBytesLabel), "Data sent and received: " + Event_History_Records::byteString(net.bytes));
  EXPECT_EQ(net.seconds, oracle.seconds);
  // The byte sums are floating point and pass through printed text, so they are compared within
  // one byte, while the counts and seconds must agree exactly.
  EXPECT_NEAR(net.bytes, oracle.bytes, 1.0);
  EXPECT_TRUE(w.mWiMAXBox->isHidden());
  EXPECT_EQ(label(w.mLastResetLabel), "Event history log has never been reset.");
  saveScreenshot(w.window(), "event_history_connections");

  // Technology filter, chosen in the pop-up.
  auto count = [&](const std::string& technology, const std::string& type) {
    int n = 0;
    for (const auto& r : net.records)
      if ((technology.empty() || r.technology.find(technology) != std::string::npos) && (type.empty() || r.type == type)) ++n;
    return n;
  };
  w.mTechPopup->setCurrentText("CDMA");
  EXPECT_EQ(rows(w), count("CDMA", ""));
  for (int r = 0; r < rows(w); ++r) EXPECT_EQ(cell(w, r, 3), "CDMA");
  w.mTechPopup->setCurrentText("WiMAX");
  EXPECT_EQ(rows(w), count("WiMAX", ""));
  saveScreenshot(w.window(), "event_history_wimax_filter");
  // Type filter, on top of it: the pop-up titles are the types' localised texts.
  w.mTypePopup->setCurrentText("End");
  EXPECT_EQ(rows(w), count("WiMAX", "End"));
  // Index 0 lifts the technology restriction, so the Error count is taken over both technologies
  // and not over WiMAX alone.
  w.mTechPopup->setCurrentIndex(0);
  w.mTypePopup->setCurrentText("Error");
  EXPECT_EQ(rows(w), count("", "Error"));
  w.mTypePopup->setCurrentIndex(0);
  // The totals stay those of the list first loaded.
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: " + std::to_string(net.sessions));

  // Date range: the fields are enabled with the box; whole local days from the from-day to the
  // to-day (day 2's record at 23:30 stays, day 3's at midnight goes).
  EXPECT_FALSE(w.mFromDateField->isEnabled());
  w.mUseDateRange->setChecked(true);
  EXPECT_TRUE(w.mFromDateField->isEnabled());
  EXPECT_TRUE(w.mToCalendarButton->isEnabled());
  // Both ends are set to the same day, which must select that whole day and not an empty range.
  w.mFromDateField->setDate(QDate(2026, 3, 2));
  w.mToDateField->setDate(QDate(2026, 3, 2));
  // Three of the nine records qualify: the failure at 23:30 and the two of the 20 second
  // connection, which ends well before midnight.
  int onDay2 = 0;
  for (const auto& r : net.records)
    if (fnd::components(r.when).day == 2 && fnd::components(r.when).month == 3) ++onDay2;
  EXPECT_EQ(rows(w), onDay2);
  w.mToDateField->setDate(QDate(2026, 3, 4));
  // With the range widened to March 4, only the four records of March 1 stay out, leaving 9 - 4 =
  // 5 rows, the midnight connection included.
  EXPECT_EQ(rows(w), static_cast<int>(net.records.size()) - 4);
  saveScreenshot(w.window(), "event_history_date_range");
  w.mUseDateRange->setChecked(false);
  EXPECT_EQ(rows(w), static_cast<int>(net.records.size()));

  // Records logged while the window is open appear after Update.
  net.connection("WiMAX", day3, 60, 10, 10);
  // The new connection has already added two entries to net.records, but the table still holds the
  // list it loaded earlier, so it is two rows behind until Update is clicked.
  EXPECT_EQ(rows(w), static_cast<int>(net.records.size()) - 2);
  w.mUpdateButton->click();
  EXPECT_EQ(rows(w), static_cast<int>(net.records.size()));
}

TEST_F(EventHistory, TotalsFollowEveryFilterInTheEditionThatAsks) {
  controller.kestrel = true;
  sal_test::Simulated_Connections net(*log);
  net.connection("CDMA Devices", localDate(2026, 3, 1, 9, 0), 90, 1000, 0);
  net.connection("WiMAX", localDate(2026, 3, 1, 10, 0), 30, 500, 0);
  NQLEventHistoryManagerWindowController& w = open();
  EXPECT_EQ(rows(w), 4);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: 2");
  w.mTechPopup->setCurrentText("WiMAX");
  EXPECT_EQ(rows(w), 2);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: 1");
  // The two connections last 120 seconds together; only the 30 seconds of the WiMAX one may remain
  // once the filter is set.
  EXPECT_EQ(label(w.mDurationLabel), "Total Duration: 0:00:30");
}

TEST_F(EventHistory, EmptyAndMissingLogs) {
  NQLEventHistoryManagerWindowController& w = open();
  EXPECT_EQ(rows(w), 0);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: 0");
  EXPECT_EQ(label(w.mDurationLabel), "Total Duration: 0:00:00");
  EXPECT_EQ(label(w.mBytesLabel), "Data sent and received: 0 B");
  saveScreenshot(w.window(), "event_history_empty");
  // Without an event log (or without a controller) the list is empty.
  controller.events = nullptr;
  w.doUpdateClick();
  EXPECT_EQ(rows(w), 0);
  // Row 0 is already past the end of an empty list, so asking for it must give no value.
  EXPECT_FALSE(w.tableView_objectValueForTableColumn_row("technology", 0));
}

TEST_F(EventHistory, HugeLogOfAHundredThousandRecords) {
  sal_test::Simulated_Connections net(*log);
  fnd::Date when = localDate(2025, 1, 1, 0, 0);
  for (int i = 0; i < 50000; ++i) {
    // Every third connection, starting with number 0, is CDMA. Durations run from 60 to 659
    // seconds, below the 900 seconds between starts, so connections do not overlap and the log
    // stays in time order. Each one also carries different byte counts.
    net.connection(i % 3 ? "WiMAX" : "CDMA Devices", when, 60 + i % 600, 1000 + i, 2000 + i);
    when = when.adding(900);
  }
  ASSERT_EQ(net.records.size(), 100000u);
  NQLEventHistoryManagerWindowController& w = open();
  ASSERT_EQ(rows(w), 100000);
  const Oracle oracle = readWithPython(logPath());
  EXPECT_EQ(oracle.lines, 100000);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: " + std::to_string(oracle.sessions));
  EXPECT_EQ(label(w.mDurationLabel), "Total Duration: " + Event_History_Records::hoursMinutesSeconds(oracle.seconds));
  // The bytes add up to 50000 * 3000 + 2 * (0 + 1 + ... + 49999) = 2649950000, more than a signed
  // 32-bit integer can hold, so this also checks that the total is summed in a wider type.
  EXPECT_EQ(label(w.mBytesLabel), "Data sent and received: " + Event_History_Records::byteString(net.bytes));
  // The last rows are there and read right.
  w.mEventTable->scrollToBottom();
  // Connection i fills rows 2i and 2i + 1, so the last row is the End of connection 49999. Its
  // duration is 60 + 199 = 259 seconds, shown as 0:04:19.
  EXPECT_EQ(cell(w, 99999, 4), Event_History_Records::hoursMinutesSeconds(60 + 49999 % 600));
  EXPECT_EQ(cell(w, 99999, 3), "WiMAX");  // connection 49999 (49999 % 3 == 1)
  EXPECT_EQ(cell(w, 99996, 3), "CDMA");   // connection 49998
  saveScreenshot(w.window(), "event_history_huge_bottom");
  w.mTechPopup->setCurrentText("CDMA");
  // The CDMA connections are 0, 3, ... 49998, which makes 49998 / 3 + 1 = 16667 of them with two
  // records each.
  EXPECT_EQ(rows(w), 2 * 16667);
}

TEST_F(EventHistory, DamagedLogShowsWhatCanBeRead) {
  sal_test::Simulated_Connections net(*log);
  net.connection("WiMAX", localDate(2026, 3, 1, 9, 0), 90, 1000, 24);
  // Damage: a torn record, binary bytes, a record without pairs, an End without numbers, a line
  // without ";", negative and unreadable byte counts.
  log->Log("messageType:End;duration:4");
  // The length is given explicitly and must equal the number of bytes in the literal, here 8. The
  // semicolons make this a record line although its key and value are not readable text.
  log->Log(std::string("\x01\xff\xfe;\x80:\x90;", 8));
  log->Log(";;;");
  log->Log("messageType:End;");
  log->Log("no record here");
  // Three different rules meet here: "abc" counts as 0 seconds, the negative sent count as 0
  // bytes, and "12junk" as 12 bytes because the leading digits are kept.
  log->Log("messageType:End;duration:abc;txbytes:-50;rxbytes:12junk;technology:WiMAX;");
  NQLEventHistoryManagerWindowController& w = open();
  const Oracle oracle = readWithPython(logPath());
  EXPECT_EQ(rows(w), oracle.lines);
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: " + std::to_string(oracle.sessions));
  // The End records are the simulated one, the torn one, the one without numbers and the one with
  // unreadable values. Their durations are 90 + 4 + 0 + 0 = 94 seconds.
  EXPECT_EQ(oracle.sessions, 4);
  EXPECT_EQ(label(w.mDurationLabel), "Total Duration: " + Event_History_Records::hoursMinutesSeconds(oracle.seconds));
  EXPECT_EQ(label(w.mBytesLabel), "Data sent and received: " + Event_History_Records::byteString(1000 + 24 + 12));
  // Cells of rows without pairs are empty; reading every cell of every row does not fail.
  for (int r = 0; r < rows(w); ++r)
    for (int c = 0; c < 6; ++c) (void)cell(w, r, c);
  // Row 4 is the ";;;" line: two rows from the connection, then the torn and the binary record
  // come before it.
  EXPECT_EQ(cell(w, 4, 3), "");
  saveScreenshot(w.window(), "event_history_damaged");
  // Asking past the end logs the bad index and answers an empty cell.
  EXPECT_FALSE(w.tableView_objectValueForTableColumn_row("technology", 500));
  EXPECT_TRUE(controller.Logged("Invalid index for Event History / Usage Meter: 500"));
}

TEST_F(EventHistory, ResetAsksThenEmptiesTheLog) {
  sal_test::Simulated_Connections net(*log);
  net.connection("WiMAX", localDate(2026, 3, 1, 9, 0), 90, 1000, 24);
  NQLEventHistoryManagerWindowController& w = open();
  ASSERT_EQ(rows(w), 2);
  // Cancel: nothing changes.
  app::testing::Seen seen;
  // The click does not return until the alert is answered, so it has to run inside runAlert. The
  // second button is the one that declines.
  app::testing::runAlert([&] { w.mResetButton->click(); return 0; }, app::testing::clickSecond, seen);
  EXPECT_EQ(seen.message, "Reset Event History");
  EXPECT_FALSE(seen.checkBox);
  EXPECT_FALSE(seen.second.empty());
  EXPECT_EQ(rows(w), 2);
  EXPECT_FALSE(NQLSettings::getLastEventLogResetDate());
  // Confirm: the file is emptied and the reset date shown.
  app::testing::runAlert([&] { w.mResetButton->click(); return 0; }, app::testing::clickFirst, seen);
  EXPECT_EQ(rows(w), 0);
  ASSERT_TRUE(NQLSettings::getLastEventLogResetDate());
  // Compared with the stored date and not the current time, so the check does not depend on how
  // long the test takes.
  EXPECT_EQ(label(w.mLastResetLabel), "Last reset on " + fnd::dateDescription(*NQLSettings::getLastEventLogResetDate()));
  EXPECT_EQ(label(w.mSessionsLabel), "Sessions: 0");
  // The separate reader opens the file itself, which shows that the records are gone from disk and
  // not just from the table.
  EXPECT_EQ(readWithPython(logPath()).lines, 0);
  saveScreenshot(w.window(), "event_history_after_reset");
  // Later records are kept, also across a later stop and reopening of the log.
  net.connection("CDMA Devices", localDate(2026, 3, 2, 9, 0), 30, 10, 10);
  // Closing and reopening the log after the reset shows that the two new records are really in the
  // file, since the update that follows loads the list again.
  log->Stop_Logging_And_Deinitialize();
  log->Resume_Logging_And_Open_Files();
  w.doUpdateClick();
  EXPECT_EQ(rows(w), 2);
}

TEST_F(EventHistory, DoubleClickOpensTheRecordInTheDetailWindow) {
  sal_test::Simulated_Connections net(*log);
  net.connection("WiMAX", localDate(2026, 3, 1, 9, 0), 3725, 1000, 24);
  NQLEventHistoryManagerWindowController& w = open();
  std::vector<std::pair<std::string, std::string>> shown;
  // Scheduled in advance because the detail window runs modally and the call that opens it returns
  // only after it closes. DefaultAndModal lets the callback fire inside that modal run.
  fnd::RunLoop::main().performAfterDelay(
      0.0,
      [&] {
        QWidget* detail = sal_test::visibleWindow("NQLEventDetail");
        // Without a visible detail window the modal run is aborted, so the test fails on the empty
        // list instead of hanging.
        if (!detail) return (void)fnd::ModalSession::abort();
        auto* table = detail->findChild<QTableWidget*>("mTable");
        // The texts are copied out before the window is closed, because the table and its items
        // belong to it.
        for (int r = 0; r < table->rowCount(); ++r)
          shown.emplace_back(table->item(r, 0)->text().toStdString(), table->item(r, 1)->text().toStdString());
        saveScreenshot(detail, "event_detail");
        detail->close();
      },
      fnd::ModeSet::DefaultAndModal());
  // Nothing selected: nothing opens.
  w.doDisplayEventDetail();
  EXPECT_TRUE(shown.empty());
  w.mEventTable->selectRow(1);
  // The signal is emitted directly in place of a real double click, so the row has to be selected
  // beforehand. Row 1 is the End record, the one that carries a duration.
  emit w.mEventTable->doubleClicked(w.mEventTable->model()->index(1, 0));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"messageType", "End"}));
  bool sawDuration = false;
  for (const auto& [key, value] : shown)
    if (key == "duration") sawDuration = (value == "1:02:05");
  EXPECT_TRUE(sawDuration);
}

TEST_F(EventHistory, UsagePageOpensOnlyAWebAddressFromTheFeatureFile) {
  // The fake controller looks features up by exact text, so this must equal the path the window
  // asks for, spaces included.
  const std::string feature = "fm ::group ::feature :>id :=EventHistory ::setting :>id :=UsageLinkURL ::value";
  NQLEventHistoryManagerWindowController& w = open();
  w.mUsageButton->click();
  EXPECT_TRUE(controller.Logged("NQLEventHistoryManagerWindowController::doSelfServeUsageClick : UsageLinkURL missing in XML!"));
  controller.features[feature] = "file:///etc/passwd";
  w.mUsageButton->click();
  // Covers both clicks so far: neither the absent link nor the file address may have reached
  // Open_URL.
  EXPECT_TRUE(controller.opened.empty());
  controller.features[feature] = "https://usage.example.com/me";
  w.mUsageButton->click();
  ASSERT_EQ(controller.opened.size(), 1u);
  EXPECT_EQ(controller.opened[0], "https://usage.example.com/me");
  EXPECT_TRUE(controller.Logged(
      "NQLEventHistoryManagerWindowController::doSelfServeUsageClick : Launching URL : https://usage.example.com/me"));
}

TEST_F(EventHistory, CalendarButtonsPickTheDates) {
  NQLEventHistoryManagerWindowController& w = open();
  // The calendar buttons are enabled together with this box, and click() on a disabled button does
  // nothing, so the box must be checked first.
  w.mUseDateRange->setChecked(true);
  w.mFromCalendarButton->click();
  ASSERT_TRUE(w.mPickerWindow->isVisible());
  EXPECT_TRUE(w.mFromCalendarButton->isChecked());
  saveScreenshot(w.mPickerWindow, "event_history_date_picker");
  // Emitting the calendar's signal stands for the user picking a day. The checked From button
  // decides which field receives it.
  emit w.mDatePicker->clicked(QDate(2026, 2, 14));
  EXPECT_EQ(w.mFromDateField->date(), QDate(2026, 2, 14));
  EXPECT_EQ(fnd::components(w.fromDate()).day, 14);
  w.mPickerWindow->hide();
  // Hiding the picker must release the button too; otherwise the next picked day, the 20th below,
  // would still change the From field.
  EXPECT_FALSE(w.mFromCalendarButton->isChecked());
  // The picker now belongs to neither field.
  emit w.mDatePicker->clicked(QDate(2026, 2, 20));
  EXPECT_EQ(w.mFromDateField->date(), QDate(2026, 2, 14));
}

TEST_F(EventHistory, ClosingDropsTheWindow) {
  NQLEventHistoryManagerWindowController& w = open();
  w.window()->close();
  // After this, w may refer to a destroyed object, so the check below uses the static existing()
  // and not the reference.
  settle();
  EXPECT_FALSE(NQLEventHistoryManagerWindowController::existing());
}

}  // namespace
