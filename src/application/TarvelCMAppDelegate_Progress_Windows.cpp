// TarvelCMAppDelegate: the software-update progress window (the update check as a whole and the
// firmware updater), its automatic close after a good end, and the user's abort.

#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "application/TarvelCMAppDelegate.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Support.h"
#include "update_content/windows/NQLProgressSoftwareUpdate.h"

namespace application {

namespace {

constexpr double kAutoclose_Delay_Timed = 18.0;
constexpr double kAutoclose_Delay_Untimed = 28800.0;

// Texts of the Mac original separate lines with CR.
QString Window_Text(const std::optional<std::string>& text) {
  QString out = QString::fromStdString(text.value_or(std::string()));
  out.replace(QChar('\r'), QChar('\n'));
  return out;
}

}  // namespace

std::optional<double> TarvelCMAppDelegate::Progress_Percentage(std::uint64_t current, std::uint64_t expected) {
  if (expected == 0) return std::nullopt;
  if (current > expected) return 100.0;
  return static_cast<double>(current) * 100.0 / static_cast<double>(expected);
}

// The user's abort: the downloader's transfer with this identifier, then every pending one, then
// everything the support engine has pending.
bool TarvelCMAppDelegate::Register_Abort_For_Primary_Download(std::uint64_t semi_Unique_Identifier) {
  parts.Abort_Update_Transfers(semi_Unique_Identifier);  // nothing without an update client
  update_client::Update_Manager* manager = parts.Get_Update_Manager();
  if (!manager) return false;
  return manager->Get_Update_Manager_Support() != nullptr || manager->Get_Update_Manager_Downloader() != nullptr;
}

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
    if (expected == 0) {
      window->setIndeterminateProgressBar(true);
      window->startAnimationProgressBar();
    }
    if (QPushButton* button = window->Get_Primary_Button()) {
      const std::string title = Get_Multilanguage_String("CCS_Progress_Cancel_Button");
      if (!title.empty() && title != "#####") button->setText(QString::fromStdString(title));
      const bool enabled = !item.Get_Disable_Primary_Button();
      if (button->isEnabled() != enabled) button->setEnabled(enabled);
    }
    if (item.Get_Position_Window_Bottom_Center_Over_Our_App())
      Position_Window_Bottom_Center_Over_Our_App(window->window(), true);
    if (main_Window && window->window()) {
      main_Window->raise();
      if (hide_Until_Completed) main_Window->activateWindow();
    }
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
  if (item.Get_User_Descriptive_Download_Type() && window->Get_Download_Item_String())
    window->Get_Download_Item_String()->setText(Window_Text(item.Get_User_Descriptive_Download_Type()));
  if (!item.Was_Final_Call_Status_Good()) {
    window->close();
    return;
  }
  window->Set_Ignore_Cancel_Close_Instead(true);
  window->setIndeterminateProgressBar(false);
  window->stopAnimationProgressBar();
  window->updateProgressBar(100.0f);
  if (QPushButton* button = window->Get_Primary_Button()) {
    const std::string title = Get_Multilanguage_String("CCS_Progress_Close_Button");
    if (!title.empty() && title != "#####") button->setText(QString::fromStdString(title));
    button->setEnabled(true);
  }
  Log_Error("CCS done. No Updates. Waiting for user to close autoclosing window", "");
  autoclose_CCS_Progress_Time = loop.clock().now();
  autoclose_CCS_Progress_Timer_Needed = true;
  if (hide_Until_Completed) window->showWindow();
}

void TarvelCMAppDelegate::Cancel_Autoclose_Software_Update_Window() {
  if (!autoclose_CCS_Progress_Timer_Needed) return;
  autoclose_CCS_Progress_Time.reset();
  autoclose_CCS_Progress_Timer_Needed = false;
}

void TarvelCMAppDelegate::Autoclose_Software_Update_Progress_Window() {
  if (!autoclose_CCS_Progress_Timer_Needed || !autoclose_CCS_Progress_Time) return;
  const double delay = Is_Product_Allowing_Timed_Auto_Window_CCS_Close() ? kAutoclose_Delay_Timed : kAutoclose_Delay_Untimed;
  const double elapsed = loop.clock().now().since(*autoclose_CCS_Progress_Time);
  if (elapsed >= 0 && elapsed < delay) return;
  autoclose_CCS_Progress_Time.reset();
  autoclose_CCS_Progress_Timer_Needed = false;
  if (update_content::NQLProgressSoftwareUpdate* window = update_content::NQLProgressSoftwareUpdate::sharedWindowControllerIfMade())
    window->close();
}

}  // namespace application
