// TarvelCMAppDelegate: the software-update progress window (the update check as a whole and the
// firmware updater), its automatic close after a good end, the download progress window and the
// selection window's rows for single transfers, and the user's abort.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "application/TarvelCMAppDelegate.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Support.h"
#include "foundation/NumberFormat.h"
#include "update_content/windows/NQLDownloadProgress.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"

namespace application {

namespace {

// Both are compared with the elapsed time in Autoclose_Software_Update_Progress_Window. The
// untimed case closes by itself too, only 1600 times later.
constexpr double kAutoclose_Delay_Timed = 18.0;
constexpr double kAutoclose_Delay_Untimed = 28800.0;

// Texts of the Mac original separate lines with CR.
QString Window_Text(const std::optional<std::string>& text) {
  // A missing text becomes an empty one, so a label is emptied instead of keeping its earlier
  // words.
  QString out = QString::fromStdString(text.value_or(std::string()));
  out.replace(QChar('\r'), QChar('\n'));
  return out;
}

}  // namespace

// No value means that the size is unknown, which the window methods take as "leave the bar alone".
// More bytes than expected are held at the top: 150 of 100 gives 100, not 150. The product is
// formed in double, so large byte counts do not wrap and 1 of 4 gives 25 rather than 0.
std::optional<double> TarvelCMAppDelegate::Progress_Percentage(std::uint64_t current, std::uint64_t expected) {
  if (expected == 0) return std::nullopt;
  if (current > expected) return 100.0;
  return static_cast<double>(current) * 100.0 / static_cast<double>(expected);
}

// Repacks the flat report into a record and hands over the final-call flags and the total seconds
// beside it. The window methods then read sizes and states through the item's getters instead of
// from the report. The two package fields become one pair on the way.
update_content::Progress_Bar_List_Item TarvelCMAppDelegate::Progress_Window_Item(const app::Update_Check_Progress_Item& report) {
  update_content::Progress_Record record;
  record.semi_Unique_Identifier = report.semi_Unique_Identifier;
  record.server_Filename = report.server_Filename;
  record.user_Descriptive_Download_Type = report.user_Descriptive_Download_Type;
  record.current_Total_Bytes = report.current_Total_Bytes;
  record.expected_Total_Bytes = report.expected_Total_Bytes;
  record.expected_Content_Length = report.expected_Content_Length;
  record.expected_Content_Length_Valid = report.expected_Content_Length_Valid;
  record.update_Mode = report.update_Mode;
  record.needs_Window_Addition = report.needs_Window_Addition;
  record.disable_Primary_Button = report.disable_Primary_Button;
  record.position_Window_Bottom_Center_Over_Our_App = report.position_Window_Bottom_Center_Over_Our_App;
  record.hide_Window_Under_Bottom_Until_Completed = report.hide_Window_Under_Bottom_Until_Completed;
  record.disable_Separate_Progress_Dialogs = report.disable_Separate_Progress_Dialogs;
  record.item_Service_ID = report.item_Service_ID;
  record.item_Package_Id = {report.item_Package_Main, report.item_Package_Offset};
  record.item_Serial_Number = report.item_Serial_Number;
  record.item_Serial_Number_Timestamp = report.item_Serial_Number_Timestamp;
  update_content::Progress_Bar_List_Item item;
  item.initialize_Fully(record, report.is_Final_Call, report.is_Final_Call_Receive_Status, report.total_Seconds);
  return item;
}

// disable_Separate_Progress_Dialogs alone chooses the place: set, the transfer is a row in the
// selection window; clear, it uses the download progress window.
void TarvelCMAppDelegate::Update_Download_Progress_Window(const app::Update_Check_Progress_Item& report) {
  if (report.disable_Separate_Progress_Dialogs)
    Update_Download_Progress_Or_Failure_Window(report);
  else
    Update_Download_Progress_Window_Base(Progress_Window_Item(report));
}

void TarvelCMAppDelegate::Update_Download_Progress_Or_Failure_Window(const app::Update_Check_Progress_Item& report) {
  // Tested here again, so a direct call with a report meant for the separate window does nothing.
  if (!report.disable_Separate_Progress_Dialogs) return;
  const update_content::Progress_Bar_List_Item item = Progress_Window_Item(report);
  // Nothing expected yet: the row stands at 0 until a size is known.
  double percentage = Progress_Percentage(item.Get_Current_Byte_Total(), item.Get_Maximum_Expected_Bytes()).value_or(0.0);
  // A good end shows a full row even if the sizes do not add up: with 0 bytes expected the line
  // above gives 0, and this lifts it to 100.
  if (report.is_Final_Call && report.is_Final_Call_Receive_Status) percentage = 100.0;
  // A true answer from the row is handled as the user's abort of this transfer.
  if (parts.Show_CCS_User_Selection_Window_Progress(percentage, report))
    Register_Abort_For_Primary_Download(report.semi_Unique_Identifier);
}

// Picks the largest unit whose limit the count exceeds. The limits for kilobytes and megabytes lie
// at 20 units, so small sizes keep a finer unit: 20480 stays in bytes, 20481 becomes about 20
// kilobytes, and 5242880 is given as 5120 kilobytes, not 5 megabytes. Exactly 1073741824 is still
// 1024 megabytes.
std::string TarvelCMAppDelegate::Download_Progress_Size_Text(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t above;
    double divisor;
    const char* key;
  };
  // Largest unit first, because the loop below returns at the first limit that is exceeded.
  static constexpr Unit kUnits[] = {{1073741824ULL, 1073741824.0, " Gigabytes"},
                                    {20971520ULL, 1048576.0, " Megabytes"},
                                    {20480ULL, 1024.0, " Kilobytes"}};
  for (const Unit& unit : kUnits)
    if (bytes > unit.above)
      return fnd::formatGroupedDecimal(static_cast<double>(bytes) / unit.divisor) + Get_Multilanguage_String(unit.key);
  return fnd::formatGroupedDecimal(static_cast<double>(bytes)) + Get_Multilanguage_String(" bytes");
}

// The report that asks for the window fills the labels and shows it; later ones only move the bar.
// The final report closes the window whether the transfer went well or not, unlike the
// software-update window, which stays open after a good end.
void TarvelCMAppDelegate::Update_Download_Progress_Window_Base(const update_content::Progress_Bar_List_Item& item) {
  using update_content::NQLDownloadProgress;
  NQLDownloadProgress& window = NQLDownloadProgress::sharedWindowController();
  const std::uint64_t expected = item.Get_Maximum_Expected_Bytes();
  // 2.
  if (item.Get_Needs_Window_Addition()) {
    window.window();
    window.Initialize_Progress(item.Get_Semi_Unique_Identifier());
    std::string type;
    if (const std::optional<std::string>& what = item.Get_User_Descriptive_Download_Type()) {
      type = Get_Multilanguage_String(*what);
      // The lookup answer "#####" is treated as no text found, and the type is then shown as it
      // was reported.
      if (type == "#####") type = *what;
    }
    if (window.Get_Download_Item_String()) window.Get_Download_Item_String()->setText(Window_Text(type));
    if (window.Get_File_Size())
      window.Get_File_Size()->setText(
          QString::fromStdString(Get_Multilanguage_String("CCS_Download_Progress_Expected_Size") + Download_Progress_Size_Text(expected)));
    // Other skins get an empty text here, so the label does not keep what it held before.
    if (window.Get_File_Update_Date())
      window.Get_File_Update_Date()->setText(
          QString::fromStdString(Is_Skin_Choice_Kestrel_Canada() ? Get_Multilanguage_String("kUpdateDownloadProgressInfo") : std::string()));
    if (window.Get_Current_Server_Filename())
      window.Get_Current_Server_Filename()->setText(
          Window_Text(Get_Multilanguage_String("Filename : ") + item.Get_Server_Filename().value_or(std::string())));
    window.showWindow();
  }
  // 4.
  if (std::optional<double> percent = Progress_Percentage(item.Get_Current_Byte_Total(), expected))
    window.updateProgressBar(static_cast<float>(*percent));
  // 5.
  if (item.Is_Final_Call()) window.close();
}

// The user's abort: the downloader's transfer with this identifier, then every pending one, then
// everything the support engine has pending.
bool TarvelCMAppDelegate::Register_Abort_For_Primary_Download(std::uint64_t semi_Unique_Identifier) {
  parts.Abort_Update_Transfers(semi_Unique_Identifier);  // nothing without an update client
  update_client::Update_Manager* manager = parts.Get_Update_Manager();
  if (!manager) return false;
  // True means that there was a support engine or a downloader to take the abort, not that a
  // transfer was in fact stopped.
  return manager->Get_Update_Manager_Support() != nullptr || manager->Get_Update_Manager_Downloader() != nullptr;
}

// Called for each report of one run. The opening report makes the window and sets it up, later
// ones renew the file name and the bar, and the final one either closes the window or turns it
// into a finished window that waits for the user or the automatic close.
void TarvelCMAppDelegate::Update_Software_Update_Progress_Window(const update_content::Progress_Bar_List_Item& item) {
  using update_content::NQLProgressSoftwareUpdate;
  // 2.
  NQLProgressSoftwareUpdate* window = nullptr;
  bool opening = false;
  if (item.Get_Needs_Window_Addition()) {
    window = &NQLProgressSoftwareUpdate::sharedWindowController();
    window->window();
    window->Initialize_Progress(item.Get_Semi_Unique_Identifier());
    if (window->Get_Download_Item_String()) window->Get_Download_Item_String()->setText(Window_Text(item.Get_User_Descriptive_Download_Type()));
    opening = true;
  } else {
    // A report that does not open the window must not create it, so one that arrives with no
    // window made ends at the null test below.
    window = NQLProgressSoftwareUpdate::sharedWindowControllerIfMade();
  }
  if (!window) return;
  // 3.
  if (window->Get_Current_Server_Filename()) window->Get_Current_Server_Filename()->setText(Window_Text(item.Get_Server_Filename()));
  const std::uint64_t expected = item.Get_Maximum_Expected_Bytes();
  const bool hide_Until_Completed = item.Get_Hide_Window_Under_Bottom_Until_Completed();
  QWidget* main_Window = Get_Current_Window();
  // 4.
  if (opening) {
    // With no expected size there is no percentage to draw, so the bar runs as an animation until
    // a good final report stops it.
    if (expected == 0) {
      window->setIndeterminateProgressBar(true);
      window->startAnimationProgressBar();
    }
    if (QPushButton* button = window->Get_Primary_Button()) {
      const std::string title = Get_Multilanguage_String("CCS_Progress_Cancel_Button");
      // With no usable title the button keeps the text it has.
      if (!title.empty() && title != "#####") button->setText(QString::fromStdString(title));
      const bool enabled = !item.Get_Disable_Primary_Button();
      if (button->isEnabled() != enabled) button->setEnabled(enabled);
    }
    // Placed before it is shown, so the user does not see it jump.
    if (item.Get_Position_Window_Bottom_Center_Over_Our_App())
      Position_Window_Bottom_Center_Over_Our_App(window->window(), true);
    if (main_Window && window->window()) {
      // The progress window takes the main window's level (floating with a floating main window).
      QWidget* progress = window->window();
      const bool floating = main_Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      if (progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != floating) {
        // Has to be read before the flag changes, since afterwards the window would count as
        // hidden.
        const bool visible = progress->isVisible();
        progress->setWindowFlag(Qt::WindowStaysOnTopHint, floating);  // hides a shown window
        if (visible) progress->show();
      }
      main_Window->raise();
      if (hide_Until_Completed) main_Window->activateWindow();
    }
    // A window that is to stay hidden is not shown here; the end of this method shows it after a
    // good final report, while a bad one closes it.
    if (!hide_Until_Completed) {
      window->showWindow();
    } else if (main_Window) {
      main_Window->raise();
      main_Window->activateWindow();
    }
  }
  // 5.
  if (std::optional<double> percent = Progress_Percentage(item.Get_Current_Byte_Total(), expected))
    window->updateProgressBar(static_cast<float>(*percent));
  // 6.
  if (!item.Is_Final_Call()) return;
  // The final report may bring a closing text; without one the text from the opening stays.
  if (item.Get_User_Descriptive_Download_Type() && window->Get_Download_Item_String())
    window->Get_Download_Item_String()->setText(Window_Text(item.Get_User_Descriptive_Download_Type()));
  // After a bad end the window goes at once and the automatic close is not armed.
  if (!item.Was_Final_Call_Status_Good()) {
    window->close();
    return;
  }
  // The work is over, so the button has to close the window from now on instead of cancelling; its
  // title follows below.
  window->Set_Ignore_Cancel_Close_Instead(true);
  // The animation has to end before the bar can show a value. It is then set to 100 outright,
  // because with no expected size step 5 never moved it.
  window->setIndeterminateProgressBar(false);
  window->stopAnimationProgressBar();
  window->updateProgressBar(100.0f);
  if (QPushButton* button = window->Get_Primary_Button()) {
    const std::string title = Get_Multilanguage_String("CCS_Progress_Close_Button");
    if (!title.empty() && title != "#####") button->setText(QString::fromStdString(title));
    // Enabled in every case, as the opening report may have disabled it and the user needs it to
    // close the window.
    button->setEnabled(true);
  }
  Log_Error("CCS done. No Updates. Waiting for user to close autoclosing window", "");
  // Time and flag are set as a pair; Autoclose_Software_Update_Progress_Window does nothing unless
  // it finds both.
  autoclose_CCS_Progress_Time = loop.clock().now();
  autoclose_CCS_Progress_Timer_Needed = true;
  if (hide_Until_Completed) window->showWindow();
}

// Only disarms the automatic close; the window itself stays open.
void TarvelCMAppDelegate::Cancel_Autoclose_Software_Update_Window() {
  if (!autoclose_CCS_Progress_Timer_Needed) return;
  autoclose_CCS_Progress_Time.reset();
  autoclose_CCS_Progress_Timer_Needed = false;
}

// Meant to be called repeatedly: until the delay is over it returns without effect. With a delay
// of 18 and a start at 100, a call at 117 leaves the window open and one at 118 closes it.
void TarvelCMAppDelegate::Autoclose_Software_Update_Progress_Window() {
  if (!autoclose_CCS_Progress_Timer_Needed || !autoclose_CCS_Progress_Time) return;
  const double delay = Is_Product_Allowing_Timed_Auto_Window_CCS_Close() ? kAutoclose_Delay_Timed : kAutoclose_Delay_Untimed;
  const double elapsed = loop.clock().now().since(*autoclose_CCS_Progress_Time);
  // A negative value means that the clock was set back. The window then closes at once, as waiting
  // could otherwise last far beyond the delay.
  if (elapsed >= 0 && elapsed < delay) return;
  // Disarmed before the close, so a call that comes back here while the window closes finds
  // nothing to do.
  autoclose_CCS_Progress_Time.reset();
  autoclose_CCS_Progress_Timer_Needed = false;
  // Does not create a window merely to close it.
  if (update_content::NQLProgressSoftwareUpdate* window = update_content::NQLProgressSoftwareUpdate::sharedWindowControllerIfMade())
    window->close();
}

}  // namespace application
