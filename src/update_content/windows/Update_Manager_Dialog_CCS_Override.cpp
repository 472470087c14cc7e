// The update client's headers come before any Qt header: Qt defines "slots" as a keyword.
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_History.h"
#include "update_client/Update_Manager_URL_Builder.h"

#include "update_content/windows/Update_Manager_Dialog_CCS_Override.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/ModalSession.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "update_content/windows/Update_Window_Frame.h"

namespace update_content {

namespace {

// Row 0 is no override, row 1 the QA server, row 2 the edition's server and row 3 the typed URL.
// The same numbers serve as button ids, as original_Selection and as the offset in the result
// code.
constexpr int kRows = 4;

sal::Registry_Eternal_Item_Management* Eternal_Registry() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  return controller ? controller->Get_Registry_Eternal_Item_Management() : nullptr;
}

update_client::Update_Manager* Manager() {
  auto* services = app::Controller_Role<app::Controller_Update_Services>();
  return services ? services->Get_Update_Manager() : nullptr;
}

}  // namespace

Update_Manager_Dialog_CCS_Override::Update_Manager_Dialog_CCS_Override() : app::NQLWindowController(nibName()) {}

std::string Update_Manager_Dialog_CCS_Override::QA_Server_URL() {
  return update_client::Update_Manager_URL_Builder::QA_CCS_Base_URL();
}

std::string Update_Manager_Dialog_CCS_Override::Edition_Server_URL() {
  // This build is the Ostrowave edition; every other edition's test answers NO here, which leads to
  // the default server.
  auto* controller = app::Controller_Role<app::Controller_CCS_Request_Services>();
  if (controller && controller->Is_Skin_Choice_Product_Ostrowave())
    return update_client::Update_Manager_URL_Builder::Edition_CCS_Base_URL();
  return update_client::Update_Manager_URL_Builder::Default_CCS_Base_URL();
}

QRadioButton* Update_Manager_Dialog_CCS_Override::Get_Row(int row) const {
  return url_Radio_Buttons ? qobject_cast<QRadioButton*>(url_Radio_Buttons->button(row)) : nullptr;
}

// With no button checked checkedId() is -1, which is raised to 0, so an unset choice counts as no
// override.
int Update_Manager_Dialog_CCS_Override::Get_Selected_Row() const {
  return url_Radio_Buttons ? std::max(0, url_Radio_Buttons->checkedId()) : 0;
}

void Update_Manager_Dialog_CCS_Override::Select_Row(int row) {
  if (QRadioButton* b = Get_Row(row)) b->setChecked(true);
}

QWidget* Update_Manager_Dialog_CCS_Override::loadWindow() {
  auto* window = new Update_Window_Frame();
  our_Window = window;
  window->setWindowTitle(QString::fromStdString(Update_Text("CCS_Override_Title", "Configuration Server")));
  auto* layout = new QVBoxLayout(window);
  auto* heading = new QLabel(
      QString::fromStdString(Update_Text("CCS_Override_Text", "Ask this configuration server for updates:")), window);
  heading->setWordWrap(true);
  layout->addWidget(heading);
  url_Radio_Buttons = new QButtonGroup(window);
  auto* grid = new QGridLayout();
  // The title of row 1 is also its data: Row_URL reads the address back from the button's text.
  // Row 2 holds a plain label until awakeFromNib replaces it with the edition's URL, so neither
  // text may be decorated or translated afterwards.
  const QString titles[kRows] = {QString::fromStdString(Update_Text("CCS_Override_None", "No override")),
                                 QString::fromStdString(QA_Server_URL()), QStringLiteral("Edition server"),
                                 QString::fromStdString(Update_Text("CCS_Override_Custom", "Other URL:"))};
  for (int row = 0; row < kRows; ++row) {
    auto* button = new QRadioButton(titles[row], window);
    url_Radio_Buttons->addButton(button, row);
    grid->addWidget(button, row, 0);
  }
  url_Override_Field = new QLineEdit(window);
  url_Override_Field->setMinimumWidth(360);
  url_Override_Field->setPlaceholderText(QStringLiteral("https://"));
  // The typed URL takes a line of its own below its row, as wide as the dialog.
  grid->addWidget(url_Override_Field, kRows, 0);
  grid->setContentsMargins(0, 0, 0, 0);
  url_Override_Field->setMinimumWidth(520);
  layout->addLayout(grid);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(new QLabel(QString::fromStdString(Update_Text("CCS_Override_Changed", "Last changed:")), window));
  url_Override_Date = new QLabel(window);
  bottom->addWidget(url_Override_Date);
  bottom->addStretch();
  close_Button = new QPushButton(QString::fromStdString(Update_Text("Button_OK", "OK")), window);
  close_Button->setDefault(true);
  bottom->addWidget(close_Button);
  layout->addLayout(bottom);
  QObject::connect(close_Button, &QPushButton::clicked, window, [this] { Close_Window(); });
  // The close box and the OK button share one conclusion, so closing the window saves the choice
  // too; this dialog has no cancel.
  window->should_Close = [this] { return windowShouldClose(); };
  window->will_Close = [this] { Window_Will_Close(); };
  window->resize(600, 240);
  awakeFromNib();
  return window;
}

// Turns the stored preference into a selected row, and keeps that row and the stored URL as the
// state against which Conclude_Dialog_Close looks for changes.
void Update_Manager_Dialog_CCS_Override::awakeFromNib() {
  sal::Registry_Eternal_Item_Management* eternal = Eternal_Registry();
  if (!our_Window || !app::tarvelCMAppDelegate() || !eternal) return;
  original_Selection = 0;
  bool active = false;
  std::optional<fnd::Date> changed;
  std::optional<std::string> url;
  if (!eternal->Get_Preference_CCS_Override_Mode(&active, &changed, &url)) return;
  original_Text = url;
  url_Override_Date->setText(
      changed ? QString::fromStdString(sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(*changed, 0))
              : QString());
  // Must come before the comparisons below, because Row_URL(2) returns this button's text.
  if (QRadioButton* row2 = Get_Row(2)) row2->setText(QString::fromStdString(Edition_Server_URL()));
  int row = 0;
  // While the override is off, a remembered URL is shown in the field for reuse, but row 0 stays
  // selected.
  if (!active) {
    if (url) url_Override_Field->setText(QString::fromStdString(*url));
  } else if (!url) {
    // An active override without a URL selects the typed row with its field left empty.
    row = 3;
  } else {
    // The stored URL is matched without regard to case. Row 2 is tested last and wins if both
    // servers have the same address; a URL that matches neither goes into the field as row 3.
    if (fnd::equalsIgnoringCase(*url, Row_URL(1))) row = 1;
    if (fnd::equalsIgnoringCase(*url, Row_URL(2))) row = 2;
    if (row == 0) {
      row = 3;
      url_Override_Field->setText(QString::fromStdString(*url));
    }
  }
  Select_Row(row);
  original_Selection = static_cast<std::uint32_t>(row);
}

// Gives an empty string for row 0 and for missing widgets, which the conclusion takes as no server
// to record.
std::string Update_Manager_Dialog_CCS_Override::Row_URL(int row) const {
  if (row == 3) return url_Override_Field ? url_Override_Field->text().trimmed().toStdString() : std::string();
  if (row == 1 || row == 2) {
    QRadioButton* b = Get_Row(row);
    return b ? b->text().toStdString() : std::string();
  }
  return {};
}

void Update_Manager_Dialog_CCS_Override::Close_Window() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close();
}

// Compares the selected row with the state kept at loading and writes only what differs. An
// unchanged row 0 does nothing, an unchanged server may only refresh the history and storage, and
// anything else also updates the registry.
void Update_Manager_Dialog_CCS_Override::Conclude_Dialog_Close() {
  if (stop_Session_Already_Triggerred) return;
  update_client::Update_Manager* manager = Manager();
  if (manager) manager->Initialize_Update_Manager_If_Needed();
  stop_Session_Already_Triggerred = true;
  int code = 1;
  sal::Registry_Eternal_Item_Management* eternal = Eternal_Registry();
  // Row 3 gives 2003, for example; the 1 set above remains when there is no radio group.
  if (url_Radio_Buttons) code = 2000 + Get_Selected_Row();
  if (url_Radio_Buttons && eternal) {
    const int row = Get_Selected_Row();
    const std::string url = Row_URL(row);
    const bool same_Row = static_cast<std::uint32_t>(row) == original_Selection;
    // Only the typed row can change its text, so rows 0 to 2 always count as the same. For row 3 a
    // change of case alone is no change, and a missing stored URL compares as empty.
    const bool same_Text = row != 3 || fnd::equalsIgnoringCase(url, original_Text.value_or(""));
    auto Enter_Into_History = [&] {
      if (!manager || url.empty()) return;
      if (auto* history = manager->Get_Update_Manager_History())
        history->Store_CCS_URL_Into_History_If_New(url, true, sal::Registry_Eternal_Item_Management::Copy_Current_Date_String());
    };
    if (same_Row && row == 0) {
      // Nothing changes.
    } else if (same_Row && same_Text) {
      // The registry stays; the history follows the chosen server when its newest record differs.
      auto* history = manager ? manager->Get_Update_Manager_History() : nullptr;
      const std::vector<std::string> records = history ? history->Read_Records() : std::vector<std::string>{};
      if (!records.empty() && !url.empty()) {
        // The front record is taken as the newest, and the part before its first comma as the URL:
        // "server,date" gives "server". A record without a comma is used whole, since substr
        // accepts npos as the length.
        const std::string newest = records.front().substr(0, records.front().find(','));
        if (!fnd::equalsIgnoringCase(newest, url)) {
          // The server in force differs from the last one recorded, so it is recorded, and the
          // storage area and cache are renewed just as for a new choice. The manager is not null
          // here, because the records came from it.
          Enter_Into_History();
          manager->Recreate_Default_User_Storage_Area();
          manager->Create_Best_Location_New_Empty_Library_Directories();
          manager->Trash_Or_Delete_CCS_Cache_File();
        }
      }
    } else {
      // Done for every changed choice, also for a return to row 0, which neither adds to the
      // history nor removes the cache file.
      if (manager) {
        manager->Recreate_Default_User_Storage_Area();
        manager->Create_Best_Location_New_Empty_Library_Directories();
      }
      // Row 0 switches the mode off without touching the stored URL, so the next loading can offer
      // it again in the field.
      eternal->Set_Preference_CCS_Override_Mode(row != 0);
      if (row != 0) {
        // An empty typed URL is not stored and not entered into the history, although the mode is
        // switched on.
        if (!url.empty()) eternal->Set_Preference_CCS_Override_Url(url);
        Enter_Into_History();
        if (manager) manager->Trash_Or_Delete_CCS_Cache_File();
      }
    }
  }
  original_Text.reset();
  // Stored before the stop call, since Run_Dialog prefers this value to the code that the modal
  // run returns.
  result = code;
  fnd::ModalSession::stop(code);
}

// Saves the choice on the first close, then refuses to close until Run_Dialog has acknowledged the
// result.
bool Update_Manager_Dialog_CCS_Override::windowShouldClose() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close();
  return stop_Session_Acknowledged;
}

// Normally the dialog is concluded by now; the check covers a close that arrives without
// windowShouldClose having run.
void Update_Manager_Dialog_CCS_Override::Window_Will_Close() {
  if (!stop_Session_Already_Triggerred) Conclude_Dialog_Close();
  our_Window = nullptr;
}

void Update_Manager_Dialog_CCS_Override::Delete_Window_Structures() {
  // Goes before close(), which asks windowShouldClose and would be refused without it.
  stop_Session_Acknowledged = true;
  if (our_Window) our_Window->close();
  our_Window = nullptr;
}

int Update_Manager_Dialog_CCS_Override::Run_Dialog() {
  QWidget* w = window();
  if (!w) {
    app::Controller_Log("Error loading Nib for document (CCS_Override)!");
    // The same code as a conclusion without a radio group, so the caller cannot tell the two apart
    // by the number.
    return 1;
  }
  // A result that exists already means the stop call has passed, so no modal run is started that
  // nothing would end.
  const int code = result ? *result : fnd::ModalSession::run(w);
  Set_Stop_Session_Acknowledged(true);
  Delete_Window_Structures();
  return result.value_or(code);
}

}  // namespace update_content
